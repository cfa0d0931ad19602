// The selection helpers: picks, windows, empty answers and Escape, with the exact texts they
// print and the prompts they show.
#include <gtest/gtest.h>

#include "zentatest.h"
#include "zhost.h"

#include "Classes/Attributes/CommonMethods.h"
#include "drawing_support.h"

namespace {

using Ids = std::vector<AcDbObjectId>;

// Two block references (A at 0,0 and B at 10,0, each a 4 x 4 square) and two polylines
// (P1 from 20,0 and P2 from 30,0).
class Selections : public ZentaTest
{
protected:
    // A pick at (0,2) lands inside A's square, and a pick at (10,2) lands inside B's. P1 runs from
    // (20,0) to (24,0) and up to (24,4). P2 runs from (30,0) to (34,0).
    void SetUp() override
    {
        ZentaTest::SetUp();
        const AcDbObjectId box = adraw::makeBlock(database(), L"BOX");
        a = adraw::addReference(database(), box, AcGePoint3d(0, 0, 0));
        b = adraw::addReference(database(), box, AcGePoint3d(10, 0, 0));
        p1 = adraw::addPolyline(database(),
                                {AcGePoint2d(20, 0), AcGePoint2d(24, 0), AcGePoint2d(24, 4)});
        p2 = adraw::addPolyline(database(), {AcGePoint2d(30, 0), AcGePoint2d(34, 0)});
        // The transcript is cleared after the drawing is built, so tests see only their own
        // prompts and messages.
        zhost::clearTranscript();
    }

    void TearDown() override
    {
        // The forced empty answer and any unused input are reset, so the next test does not
        // inherit them.
        zhost::setForceEmptySelection(false);
        zhost::clearInput();
        ZentaTest::TearDown();
    }

    AcDbObjectId a, b, p1, p2;
};

TEST_F(Selections, SingleBlockReferencePicked)
{
    pushInput("pick 0,2");
    EXPECT_EQ(CommonMethods::SelectSingleBlockReference(), a);
    EXPECT_EQ(printed(), "");
    // Success prints nothing, but the prompt is still shown, and the single pick uses up all the
    // input.
    EXPECT_NE(transcript().find("Select a block reference"), std::string::npos) << transcript();
    EXPECT_TRUE(zhost::remainingInput().empty());
}

struct FailedAnswer
{
    // name is also the generated test name (through the lambda below), so it must stay
    // alphanumeric.
    const char* name;
    std::vector<std::string> answers;
};

// Tests are listed by the case name, not by bytes.
void PrintTo(const FailedAnswer& c, std::ostream* os)
{
    *os << c.name;
}

class SingleBlockReferenceFails : public Selections,
                                  public ::testing::WithParamInterface<FailedAnswer>
{
};

TEST_P(SingleBlockReferenceFails, PrintsNothingSelected)
{
    zhost::pushInput(GetParam().answers);
    EXPECT_TRUE(CommonMethods::SelectSingleBlockReference().isNull());
    EXPECT_EQ(printed(), "\nNothing selected.\n");
}

// A pick at (22,0) lands on P1, not on a block. A window is refused by the single pick. With no
// input left, the helper behaves like a cancel. Every one of these gives the same message.
INSTANTIATE_TEST_SUITE_P(Answers, SingleBlockReferenceFails,
                         ::testing::Values(FailedAnswer{"Escape", {"escape"}},
                                           FailedAnswer{"Enter", {"enter"}},
                                           FailedAnswer{"PickOnPolyline", {"pick 22,0"}},
                                           FailedAnswer{"PickOnNothing", {"pick 50,50"}},
                                           FailedAnswer{"WindowNotAllowed", {"window -5,-5 40,10"}},
                                           FailedAnswer{"NoInputLeft", {}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(Selections, SingleBlockReferenceWithEmptyNormalSet)
{
    // A selection that succeeds but is empty gets its own message, different from a cancelled one.
    zhost::setForceEmptySelection(true);
    EXPECT_TRUE(CommonMethods::SelectSingleBlockReference().isNull());
    EXPECT_EQ(printed(), "\nPlease select only one BlockReference.\n");
}

TEST_F(Selections, MultipleBlockReferencesInSelectionOrder)
{
    // Picks on B, then P1, then A, with Enter ending the loop. The polyline is silently dropped,
    // and the result keeps pick order (B before A), not drawing order.
    pushInput({"pick 10,2", "pick 22,0", "pick 0,2", "enter"});
    EXPECT_EQ(CommonMethods::SelectMultipleBlockReferences(), (Ids{b, a}));
    EXPECT_EQ(printed(), "");

    pushInput({"window -5,-5 40,10", "enter"});
    // The window covers all four objects. The polylines are filtered out, and A comes before B
    // here because the window returns them in drawing order.
    EXPECT_EQ(CommonMethods::SelectMultipleBlockReferences(), (Ids{a, b}));
    EXPECT_NE(transcript().find("Select objects"), std::string::npos) << "the host's prompt";
}

TEST_F(Selections, MultipleBlockReferencesCancelledOrEmpty)
{
    for (const char* answer : {"escape", "enter"}) {
        zhost::clearTranscript();
        pushInput(answer);
        EXPECT_TRUE(CommonMethods::SelectMultipleBlockReferences().empty()) << answer;
        EXPECT_EQ(printed(), "\nNothing selected.\n") << answer;
    }
    // An empty set reported as success returns nothing, silently.
    zhost::clearTranscript();
    // Unlike the single-block helper, this one prints nothing for an empty set that succeeds.
    zhost::setForceEmptySelection(true);
    EXPECT_TRUE(CommonMethods::SelectMultipleBlockReferences().empty());
    EXPECT_EQ(printed(), "");
}

TEST_F(Selections, SinglePolylinePicked)
{
    // (24,2) lies on P1's vertical segment from (24,0) to (24,4).
    pushInput("pick 24,2");
    EXPECT_EQ(CommonMethods::SelectSinglePolyline(), (Ids{p1}));
    EXPECT_EQ(printed(), "");
    EXPECT_NE(transcript().find("Select the reference polyline"), std::string::npos);
}

TEST_F(Selections, SinglePolylineFails)
{
    // Picking block A does not count as a polyline, so it reports the same as Escape and Enter.
    for (const char* answer : {"escape", "enter", "pick 0,2"}) {
        zhost::clearTranscript();
        pushInput(answer);
        EXPECT_TRUE(CommonMethods::SelectSinglePolyline().empty()) << answer;
        EXPECT_EQ(printed(), "\nNothing selected.\n") << answer;
    }
    zhost::clearTranscript();
    zhost::setForceEmptySelection(true);
    EXPECT_TRUE(CommonMethods::SelectSinglePolyline().empty());
    EXPECT_EQ(printed(), "\nNo polylines selected.\n");
}

TEST_F(Selections, MultiplePolylinesInOneOperation)
{
    // The window from (-5,-5) to (40,10) encloses both polylines. The blocks are filtered out.
    pushInput("window -5,-5 40,10");
    EXPECT_EQ(CommonMethods::SelectMultiplePolylines(), (Ids{p1, p2}));
    EXPECT_EQ(printed(), "");
    // One operation only: the second answer is left for whoever asks next.
    pushInput({"pick 32,0", "pick 22,0"});
    EXPECT_EQ(CommonMethods::SelectMultiplePolylines(), (Ids{p2}));
    EXPECT_EQ(zhost::remainingInput(), (std::vector<std::string>{"pick 22,0"}));
}

TEST_F(Selections, MultiplePolylinesFail)
{
    pushInput("escape");
    EXPECT_TRUE(CommonMethods::SelectMultiplePolylines().empty());
    EXPECT_EQ(printed(), "\nNothing selected.\n");

    zhost::clearTranscript();
    // This window encloses no polyline, which gives the cancel message rather than "No polylines
    // selected."
    pushInput("window 1,1 2,2"); // holds nothing
    EXPECT_TRUE(CommonMethods::SelectMultiplePolylines().empty());
    EXPECT_EQ(printed(), "\nNothing selected.\n");

    zhost::clearTranscript();
    zhost::setForceEmptySelection(true);
    EXPECT_TRUE(CommonMethods::SelectMultiplePolylines().empty());
    EXPECT_EQ(printed(), "\nNo polylines selected.\n");
}

TEST_F(Selections, MultipleObjectsOfEveryKind)
{
    // The crossing window spans y -1..1 and x -1..31, so it touches A, B, P1 and P2. All four are
    // returned in drawing order, whatever their kind.
    pushInput("crossing -1,-1 31,1");
    EXPECT_EQ(CommonMethods::SelectMultipleObjects(), (Ids{a, b, p1, p2}));
    EXPECT_EQ(printed(), "");
}

TEST_F(Selections, MultipleObjectsFail)
{
    pushInput("escape");
    EXPECT_TRUE(CommonMethods::SelectMultipleObjects().empty());
    EXPECT_EQ(printed(), "\nNothing selected.\n");

    zhost::clearTranscript();
    zhost::setForceEmptySelection(true);
    EXPECT_TRUE(CommonMethods::SelectMultipleObjects().empty());
    // Each helper has its own text for an empty set that succeeds: "objects" here, "polylines" for
    // the polyline helpers, and the one-BlockReference text for the single pick.
    EXPECT_EQ(printed(), "\nNo objects selected.\n");
}

} // namespace

namespace {

// Every helper answers Escape and an empty answer (Enter) the same way.
struct HelperCase
{
    const char* name;
    // Every helper is seen as returning a list, so one parameterised test can drive them all.
    std::vector<AcDbObjectId> (*select)();
};

void PrintTo(const HelperCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<AcDbObjectId> singleBlockAsList()
{
    const AcDbObjectId id = CommonMethods::SelectSingleBlockReference();
    // A null id becomes an empty list, so the single-block helper can be checked with empty() like
    // the others.
    return id.isNull() ? std::vector<AcDbObjectId>{} : std::vector<AcDbObjectId>{id};
}

class EveryHelper : public Selections, public ::testing::WithParamInterface<HelperCase>
{
};

TEST_P(EveryHelper, EscapeAndEnterPrintNothingSelected)
{
    for (const char* answer : {"escape", "enter"}) {
        zhost::clearTranscript();
        pushInput(answer);
        EXPECT_TRUE(GetParam().select().empty()) << answer;
        EXPECT_EQ(printed(), "\nNothing selected.\n") << answer;
        // Each helper must use up exactly its one answer and leave nothing in the input.
        EXPECT_TRUE(zhost::remainingInput().empty()) << answer;
    }
}

TEST_P(EveryHelper, PickOnAMatchingObject)
{
    // Polyline helpers get a pick on P1. The block and any-object helpers get a pick inside A.
    const bool polylines = std::string(GetParam().name).find("Polyline") != std::string::npos;
    pushInput(polylines ? "pick 24,2" : "pick 0,2");
    // Only the multiple-block helper keeps asking after a pick. Without the Enter it would run out
    // of input, which counts as a cancel.
    if (std::string(GetParam().name) == "MultipleBlockReferences")
        pushInput("enter"); // selects until Enter
    EXPECT_EQ(GetParam().select(), (Ids{polylines ? p1 : a}));
    EXPECT_EQ(printed(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Helpers, EveryHelper,
    ::testing::Values(HelperCase{"SingleBlockReference", &singleBlockAsList},
                      HelperCase{"MultipleBlockReferences",
                                 &CommonMethods::SelectMultipleBlockReferences},
                      HelperCase{"SinglePolyline", &CommonMethods::SelectSinglePolyline},
                      HelperCase{"MultiplePolylines", &CommonMethods::SelectMultiplePolylines},
                      HelperCase{"MultipleObjects", &CommonMethods::SelectMultipleObjects}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

} // namespace
