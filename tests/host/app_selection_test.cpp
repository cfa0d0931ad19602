// Selection sets: picks, windows, crossings, filters and the modes the plug-in uses.
#include "zentatest.h"

#include <deque>

#include "app_support.h"

using apptest::addBlockReference;
using apptest::addCircle;
using apptest::addLine;
using apptest::addPolyline;
using apptest::idsOf;
using apptest::TypeFilter;

namespace {

// Prompt pair handed to acedSSGet as pt1 whenever the mode holds "$"; the transcripts show the
// first string as the prompt, and the null second entry leaves the other prompt unset.
const ACHAR* const kSinglePrompts[2] = {L"\nSelect a block reference", nullptr};

// Fixture whose select helper turns each acedSSGet call into a status plus a plain id list, so
// tests compare ids directly and can then check that no selection set stays allocated.
class AppSelection : public ZentaTest
{
protected:
    // Runs acedSSGet and returns the status; ids receives the set, which is freed.
    int select(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter,
               std::vector<AcDbObjectId>& ids)
    {
        ads_name ss = {0, 0};
        const int status = acedSSGet(mode, pt1, pt2, filter, ss);
        // The vector is cleared on any other status, so a test that reuses one ids vector across
        // calls never compares against an earlier selection's result.
        ids = status == RTNORM ? idsOf(ss) : std::vector<AcDbObjectId>();
        // Only a normal status hands back a set to free; tests that check selectionSetsAllocated()
        // afterwards depend on this free, and EmptySelectionIsNotNormalAndAllocatesNothing shows
        // other statuses leave nothing behind.
        if (status == RTNORM) {
            EXPECT_EQ(acedSSFree(ss), RTNORM);
        }
        // The raw status is returned so tests can tell a selection that ended empty (RTERROR) from
        // one cancelled by Escape (RTCAN).
        return status;
    }
};

} // namespace

// From 5,0.5 both lines are within the default pick box of 1.0 (the lower 0.5 away, the upper
// passing through it), and the one added later is taken; from 1,0.9 only the lower line, 0.9 away,
// is near enough.
TEST_F(AppSelection, PickTakesTheTopMostEntityWithinThePickBox)
{
    const AcDbObjectId lower = addLine(0, 0, 10, 0);
    const AcDbObjectId upper = addLine(5, -5, 5, 5);
    std::vector<AcDbObjectId> ids;
    pushInput({"pick 5,0.5"});
    EXPECT_EQ(select(L"_+.:S:$", kSinglePrompts, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{upper});
    pushInput({"pick 1,0.9"});
    EXPECT_EQ(select(L"_+.:S:$", kSinglePrompts, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{lower});
    // Each prompt is recorded followed by the answer given to it, one line per prompt.
    EXPECT_EQ(transcript(),
              "Select a block reference pick 5,0.5\nSelect a block reference pick 1,0.9\n");
}

// The pick at 5,3 is 3 units from the line, outside the default box of 1.0, so single mode reports
// a miss and asks again, and the queued Enter ends it with RTERROR; with the box at 3.5 the same
// pick reaches the line.
TEST_F(AppSelection, PickBoxSettingDecidesWhatIsNear)
{
    const AcDbObjectId line = addLine(0, 0, 10, 0);
    std::vector<AcDbObjectId> ids;
    pushInput({"pick 5,3", "enter"});
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, nullptr, ids), RTERROR);
    EXPECT_EQ(zhost::pickBox(), 1.0);
    zhost::setPickBox(3.5);
    pushInput({"pick 5,3"});
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{line});
}

// The reference's rectangle spans 0..2 by 0..1, so a pick at 1,0.5 lies 0.5 from its top and
// bottom edges; the filter chooses among everything within the pick box, not just the topmost
// entity.
TEST_F(AppSelection, PickFollowsTheFilter)
{
    const AcDbObjectId block = addBlockReference(L"BOX", 0, 0);
    addLine(-5, 0.5, 5, 0.5); // on top, drawn across the block
    const AcDbObjectId polyline = addPolyline({AcGePoint2d(-5, 3), AcGePoint2d(5, 3)});
    std::vector<AcDbObjectId> ids;
    // TypeFilter keeps its resbuf by value and get() returns its address, so the filter object
    // must outlive every acedSSGet call that uses it.
    const TypeFilter inserts(L"INSERT");
    pushInput({"pick 1,0.5"});
    EXPECT_EQ(select(L"_+.:S:$", kSinglePrompts, nullptr, inserts.get(), ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{block});
    const TypeFilter polylines(L"LWPOLYLINE");
    pushInput({"pick 0,3"});
    EXPECT_EQ(select(L"_+.:S:$", kSinglePrompts, nullptr, polylines.get(), ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{polyline});
    pushInput({"pick 1,0.5"});
    // With only polylines allowed the nearest one is 2.5 away, and a pick-only single prompt ends
    // at the first miss instead of asking again.
    EXPECT_EQ(select(L"_+.:S:$", kSinglePrompts, nullptr, polylines.get(), ids), RTERROR);
}

TEST_F(AppSelection, WindowTakesWhatIsWhollyInsideCrossingAlsoWhatItCrosses)
{
    const AcDbObjectId longLine = addLine(0, 0, 10, 0);
    const AcDbObjectId shortLine = addLine(2, 1, 3, 1);
    const AcDbObjectId circle = addCircle(20, 0, 2);
    struct Case
    {
        const char* line;
        std::vector<AcDbObjectId> expected;
    };
    // In the last case the box 21.5..22.5 contains the circle's point 22,0, so the crossing cuts
    // the curve.
    const Case cases[] = {
        {"window 1,-1 5,2", {shortLine}},
        {"crossing 1,-1 5,2", {longLine, shortLine}},
        {"window 5,2 1,-1", {shortLine}}, // corners in any order
        {"window -1,-1 11,2", {longLine, shortLine}},
        {"crossing 17,-3 23,3", {circle}},
        {"window 18.5,-1 21.5,1", {}},
        {"crossing 18.5,-1 21.5,1", {}}, // inside the circle, touching nothing it draws
        {"crossing 21.5,-1 22.5,1", {circle}},
    };
    for (const Case& c : cases) {
        // One that finds nothing asks again, and Enter ends the selection.
        pushInput({c.line, "enter"});
        std::vector<AcDbObjectId> ids;
        const int status = select(L"_:S", nullptr, nullptr, nullptr, ids);
        // A case that finds nothing ends on the queued Enter with RTERROR; one that finds
        // something ends at once and leaves the Enter unread.
        EXPECT_EQ(status, c.expected.empty() ? RTERROR : RTNORM) << c.line;
        EXPECT_EQ(ids, c.expected) << c.line;
        // Drops that unread Enter so it cannot answer the next case's prompt.
        zhost::clearInput();
    }
}

// With "_C" the two given points form the crossing, so nothing is prompted; block a spans 0..2 by
// 0..1 and b 3..5 by 3..4, both cut by the box 1.5,0.5..3.5,3.5, while the reference at 30,30 lies
// outside.
TEST_F(AppSelection, CrossingModeUsesTheGivenPointsAndNoInput)
{
    const AcDbObjectId a = addBlockReference(L"BOX", 0, 0);
    // The line runs through the box, but the INSERT filter leaves it out.
    addLine(0, 0, 4, 4);
    const AcDbObjectId b = addBlockReference(L"BOX", 3, 3);
    addBlockReference(L"BOX", 30, 30);
    // An answer that must still be queued afterwards proves the call read no input.
    pushInput({"untouched"});
    const ads_point p1 = {1.5, 0.5, 0};
    const ads_point p2 = {3.5, 3.5, 0};
    const TypeFilter inserts(L"INSERT");
    std::vector<AcDbObjectId> ids;
    EXPECT_EQ(select(L"_C", p1, p2, inserts.get(), ids), RTNORM);
    EXPECT_EQ(ids, (std::vector<AcDbObjectId>{a, b}));
    EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"untouched"});
    EXPECT_EQ(transcript(), "");
    // Discards the unread answer so it cannot reach a later prompt.
    zhost::clearInput();
}

// Three ways to find nothing: a crossing over empty space, a pick-only miss, and Enter at the
// default prompt before anything is picked; none returns RTNORM and none leaves a set allocated.
TEST_F(AppSelection, EmptySelectionIsNotNormalAndAllocatesNothing)
{
    addLine(0, 0, 1, 0);
    std::vector<AcDbObjectId> ids;
    const ads_point p1 = {50, 50, 0};
    const ads_point p2 = {60, 60, 0};
    EXPECT_NE(select(L"_C", p1, p2, nullptr, ids), RTNORM);
    pushInput({"pick 40,40"});
    EXPECT_NE(select(L"_+.:S:$", kSinglePrompts, nullptr, nullptr, ids), RTNORM);
    pushInput({"enter"});
    // A null mode gives the interactive "Select objects: " prompt, which collects until Enter.
    EXPECT_NE(select(nullptr, nullptr, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(zhost::selectionSetsAllocated(), 0);
}

// With empty selections forced, acedSSGet reports RTNORM with a zero-length set, reads none of the
// queued input, and the set counts as allocated until acedSSFree releases it.
TEST_F(AppSelection, ForcedEmptySelectionIsNormalAndMustBeFreed)
{
    addLine(0, 0, 1, 0);
    zhost::setForceEmptySelection(true);
    pushInput({"pick 0,0"});
    ads_name ss = {0, 0};
    EXPECT_EQ(acedSSGet(L"_:S", nullptr, nullptr, nullptr, ss), RTNORM);
    Adesk::Int32 length = -1;
    EXPECT_EQ(acedSSLength(ss, &length), RTNORM);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(zhost::remainingInput().size(), 1u);
    EXPECT_EQ(zhost::selectionSetsAllocated(), 1);
    // The host also records a problem when it hands out such a set.
    EXPECT_FALSE(zentatest::hostProblems().empty());
    EXPECT_EQ(acedSSFree(ss), RTNORM);
    EXPECT_EQ(zhost::selectionSetsAllocated(), 0);
    // Turns the switch back off and drops the unread pick.
    zhost::setForceEmptySelection(false);
    zhost::clearInput();
}

// acedSSFree rejects a name holding no set, whether never filled or already freed, and length and
// name lookups on a freed name give RTERROR; none of this changes the allocation count.
TEST_F(AppSelection, FreeingANameThatHoldsNoSetIsHarmless)
{
    const ads_name never = {0, 0};
    EXPECT_NE(acedSSFree(never), RTNORM);
    addLine(0, 0, 1, 0);
    pushInput({"pick 0,0"});
    ads_name ss = {0, 0};
    ASSERT_EQ(acedSSGet(L"_:S", nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_EQ(acedSSFree(ss), RTNORM);
    EXPECT_NE(acedSSFree(ss), RTNORM); // twice
    Adesk::Int32 length = 0;
    EXPECT_EQ(acedSSLength(ss, &length), RTERROR);
    ads_name entity = {0, 0};
    EXPECT_EQ(acedSSName(ss, 0, entity), RTERROR);
    EXPECT_EQ(zhost::selectionSetsAllocated(), 0);
}

// Picks, windows and crossings add to one set; the second pick at 0.5,0 finds a already chosen and
// adds no duplicate, 100,100 misses and the prompt asks again, and the crossing 20.5..25 cuts c
// but stops short of the line at 30.
TEST_F(AppSelection, InteractiveSelectionCollectsUntilEnter)
{
    const AcDbObjectId a = addLine(0, 0, 1, 0);
    const AcDbObjectId b = addLine(10, 0, 11, 0);
    const AcDbObjectId c = addLine(20, 0, 21, 0);
    addLine(30, 0, 31, 0);
    pushInput({"pick 0.5,0", "window 9,-1 12,1", "pick 0.5,0", "pick 100,100",
               "crossing 20.5,-1 25,1", "enter"});
    std::vector<AcDbObjectId> ids;
    EXPECT_EQ(select(nullptr, nullptr, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, (std::vector<AcDbObjectId>{a, b, c}));
    // Every answer was consumed, Enter included.
    EXPECT_TRUE(zhost::remainingInput().empty());
}

// Escape throws away what was already picked: the status is RTCAN and no set stays allocated.
TEST_F(AppSelection, EscapeCancelsTheWholeSelection)
{
    addLine(0, 0, 1, 0);
    pushInput({"pick 0.5,0", "escape"});
    std::vector<AcDbObjectId> ids;
    EXPECT_EQ(select(nullptr, nullptr, nullptr, nullptr, ids), RTCAN);
    EXPECT_EQ(zhost::selectionSetsAllocated(), 0);
}

// A bare point that touches nothing starts a box, and the next point is its opposite corner;
// dragged left to right, the box 1..5 by -3..5 is a window holding only the short line, right to
// left a crossing that also cuts the long line.
TEST_F(AppSelection, ClickBesideEverythingOpensAWindowOrACrossing)
{
    const AcDbObjectId longLine = addLine(0, 0, 10, 0);
    const AcDbObjectId shortLine = addLine(2, 1, 3, 1);
    std::vector<AcDbObjectId> ids;
    pushInput({"1,5", "5,-3"}); // left to right: window
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{shortLine});
    pushInput({"5,5", "1,-3"}); // right to left: crossing
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, (std::vector<AcDbObjectId>{longLine, shortLine}));
    // The second point answers its own "Specify opposite corner: " prompt.
    EXPECT_NE(transcript().find("Specify opposite corner: 5,-3"), std::string::npos);
}

// Every kind of selection that finds nothing says "0 found" and asks again, with single
// selection too, until Enter (or, single, a selection that finds something); a single pick-only
// prompt (one object by the plug-in's own prompt) ends at a miss, its plug-in saying what
// happened.
TEST_F(AppSelection, SelectionThatFindsNothingSaysSoAndAsksAgain)
{
    // The line spans 0..10 on y 0 and the circle 18..22 by -2..2, so 5,5, 8,8 and the box
    // 30,30..40,40 all miss, while 5,0 and 20,2 lie on them.
    const AcDbObjectId line = addLine(0, 0, 10, 0);
    const AcDbObjectId circle = addCircle(20, 0, 2);
    // One scenario: the answers queued, the status and ids it ends with, how many "0 found" lines
    // it prints and which answers stay unread.
    struct Case
    {
        const char* what;
        const ACHAR* mode;
        std::vector<std::string> answers;
        int status;
        std::vector<AcDbObjectId> expected;
        // Counted from the transcript; in "two empty windows" one window comes from the typed
        // window answer and one from the clicks 30,30 and 40,40, giving 2.
        int zeroFound;
        // Single mode ends as soon as something is found, so answers after that stay queued.
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"a pick beside everything",
         nullptr,
         {"pick 5,5", "pick 5,0", "enter"},
         RTNORM,
         {line},
         1,
         {}},
        {"an empty window", nullptr, {"window 30,30 40,40", "enter"}, RTERROR, {}, 1, {}},
        {"an empty crossing, then a crossing",
         nullptr,
         {"crossing 30,30 40,40", "crossing 19,-1 21,3", "enter"},
         RTNORM,
         {circle},
         1,
         {}},
        {"a click beside everything and an empty window",
         nullptr,
         {"5,5", "8,8", "pick 20,2", "enter"},
         RTNORM,
         {circle},
         1,
         {}},
        {"single: a pick beside everything, then one on the line",
         L"_:S",
         {"pick 5,5", "pick 5,0", "pick 20,2"},
         RTNORM,
         {line},
         1,
         {"pick 20,2"}},
        {"single: two empty windows, then Enter",
         L"_:S",
         {"window 30,30 40,40", "30,30", "40,40", "enter", "pick 5,0"},
         RTERROR,
         {},
         2,
         {"pick 5,0"}},
        {"single: a click beside everything and a window round the circle",
         L"_:S",
         {"16,4", "24,-4"},
         RTNORM,
         {circle},
         0,
         {}},
        {"single pick-only: a miss ends it",
         L"_+.:S:$",
         {"pick 5,5", "pick 5,0"},
         RTERROR,
         {},
         0,
         {"pick 5,0"}},
        {"single pick-only: a click beside everything starts no window",
         L"_+.:S:$",
         {"5,5", "pick 5,0"},
         RTERROR,
         {},
         0,
         {"pick 5,0"}},
    };
    for (const Case& c : cases) {
        // Cleared per case so the count covers only this case's messages.
        zhost::clearTranscript();
        zhost::pushInput(c.answers);
        std::vector<AcDbObjectId> ids;
        EXPECT_EQ(select(c.mode, kSinglePrompts, nullptr, nullptr, ids), c.status) << c.what;
        EXPECT_EQ(ids, c.expected) << c.what;
        EXPECT_EQ(zhost::remainingInput(), c.left) << c.what;
        const std::string text = transcript();
        // Resuming one past each hit also finds a message whose leading newline is the trailing
        // one of the message before.
        int zeroFound = 0;
        for (size_t at = text.find("\n0 found\n"); at != std::string::npos;
             at = text.find("\n0 found\n", at + 1))
            ++zeroFound;
        EXPECT_EQ(zeroFound, c.zeroFound) << c.what << "\n" << text;
        // select frees any set it is given, so this checks that no failing call left a set
        // allocated.
        EXPECT_EQ(zhost::selectionSetsAllocated(), 0) << c.what;
        // Drops whatever a case left unread before the next queues its answers.
        zhost::clearInput();
    }
    // Said on its own line, and the prompt asked again after it.
    zhost::clearTranscript();
    pushInput({"pick 5,5", "enter"});
    std::vector<AcDbObjectId> ids;
    // The status is not checked here; only the transcript matters.
    select(nullptr, nullptr, nullptr, nullptr, ids);
    EXPECT_EQ(transcript(), "Select objects: pick 5,5\n0 found\nSelect objects: \n");
}

// The other corner of a window a click beside everything starts is a prompt of its own: a person
// sees the window from the first corner, the selection so far highlighted at every prompt.
TEST_F(AppSelection, ClickBesideEverythingAsksTheOtherCornerWithTheSelectionSoFar)
{
    // The first pick takes the long line; 1,5 touches nothing and opens a window to 5,-3 that adds
    // the short line; 6,6 opens another whose corner gets Enter, which drops it after "0 found";
    // 9,9 opens a third whose corner gets Escape, cancelling everything.
    const AcDbObjectId longLine = addLine(0, 0, 10, 0);
    const AcDbObjectId shortLine = addLine(2, 1, 3, 1);
    std::vector<zhost::InputRequest> asked;
    std::deque<std::string> answers = {"pick 5,0", "1,5", "5,-3", "6,6", "enter", "9,9", "escape"};
    // The provider runs each time a prompt wants input: it records the request first and only then
    // queues the next answer, so each recorded request shows the selection as it stood before that
    // answer.
    zhost::setInputProvider([&](const zhost::InputRequest& request) {
        asked.push_back(request);
        if (!answers.empty()) {
            pushInput(answers.front());
            answers.pop_front();
        }
    });
    // Unsets the provider however the test exits, since the lambda refers to this test's locals by
    // reference and must not run after they are gone.
    struct ProviderEnd
    {
        ~ProviderEnd() { zhost::setInputProvider(nullptr); }
    } providerEnd;
    std::vector<AcDbObjectId> ids;
    EXPECT_EQ(select(nullptr, nullptr, nullptr, nullptr, ids), RTCAN);
    using Kind = zhost::PromptKind;
    // What each recorded request should show: the prompt kind, the ids selected so far, whether a
    // selection box is being dragged and, for a corner prompt, its first corner.
    struct Expected
    {
        Kind kind;
        std::vector<AcDbObjectId> selected;
        bool window;
        AcGePoint3d base;
    };
    const std::vector<AcDbObjectId> one = {longLine}, both = {longLine, shortLine};
    const Expected expected[] = {
        {Kind::Selection, {}, false, {}},
        {Kind::Selection, one, false, {}},
        {Kind::Corner, one, true, AcGePoint3d(1, 5, 0)}, // left to right: a window
        {Kind::Selection, both, false, {}},
        {Kind::Corner, both, true, AcGePoint3d(6, 6, 0)}, // Enter drops it
        {Kind::Selection, both, false, {}},
        {Kind::Corner, both, true, AcGePoint3d(9, 9, 0)}, // Escape cancels the selection
    };
    // ASSERT rather than EXPECT so the indexed loop never reads past either array.
    ASSERT_EQ(asked.size(), std::size(expected));
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].kind, expected[i].kind) << i;
        EXPECT_EQ(asked[i].selected, expected[i].selected) << i;
        EXPECT_EQ(asked[i].selectionWindow, expected[i].window) << i;
        if (expected[i].window) {
            // A corner prompt carries the first corner as its base point and is flagged as a
            // selection corner.
            EXPECT_TRUE(asked[i].hasBasePoint && asked[i].selectionCorner) << i;
            EXPECT_EQ(asked[i].basePoint, expected[i].base) << i;
            EXPECT_EQ(asked[i].prompt, L"Specify opposite corner: ");
        }
    }
    EXPECT_TRUE(zhost::remainingInput().empty()) << "Escape at the corner is its answer";
    // The corner answered with Enter echoes an empty answer and is followed by "0 found".
    EXPECT_NE(transcript().find("Specify opposite corner: 5,-3\nSelect objects: 6,6\n"
                                "Specify opposite corner: \n0 found\n"),
              std::string::npos)
        << transcript();
}

// A pick-only prompt takes no window answer: it returns RTCAN and leaves that answer queued.
TEST_F(AppSelection, PickModeRefusesWindowsAndLeavesTheAnswer)
{
    addLine(0, 0, 10, 0);
    pushInput({"window -1,-1 11,1"});
    std::vector<AcDbObjectId> ids;
    EXPECT_EQ(select(L"_+.:S:$", kSinglePrompts, nullptr, nullptr, ids), RTCAN);
    EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"window -1,-1 11,1"});
    zhost::clearInput();
}

// The entity name at index 0 resolves back to the line's id; index 1 is past the end of a
// one-entity set and gives RTERROR.
TEST_F(AppSelection, EntityNamesLeadBackToTheObjects)
{
    const AcDbObjectId line = addLine(0, 0, 1, 0);
    pushInput({"pick 0,0"});
    ads_name ss = {0, 0};
    ASSERT_EQ(acedSSGet(L"_:S", nullptr, nullptr, nullptr, ss), RTNORM);
    ads_name entity = {0, 0};
    ASSERT_EQ(acedSSName(ss, 0, entity), RTNORM);
    AcDbObjectId id;
    EXPECT_EQ(acdbGetObjectId(id, entity), Acad::eOk);
    EXPECT_EQ(id, line);
    EXPECT_EQ(acedSSName(ss, 1, entity), RTERROR);
    acedSSFree(ss);
}

// Both lines lie inside the crossing, but one is invisible and one erased, so nothing is found and
// the queued Enter ends single mode with RTERROR.
TEST_F(AppSelection, InvisibleAndErasedEntitiesAreNotSelected)
{
    const AcDbObjectId hidden = addLine(0, 0, 1, 0);
    const AcDbObjectId erased = addLine(0, 2, 1, 2);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ent, hidden, AcDb::kForWrite), Acad::eOk);
    ent->setVisibility(AcDb::kInvisible);
    ent->close();
    ASSERT_EQ(acdbOpenAcDbEntity(ent, erased, AcDb::kForWrite), Acad::eOk);
    ent->erase();
    ent->close();
    std::vector<AcDbObjectId> ids;
    pushInput({"crossing -1,-1 2,3", "enter"});
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, nullptr, ids), RTERROR);
}

// The crossing -1..12 by -1..2 touches all three entities; the comma list matches LINE or INSERT
// and so drops the circle.
TEST_F(AppSelection, FilterOnLayerAndCommaLists)
{
    const AcDbObjectId line = addLine(0, 0, 1, 0);
    const AcDbObjectId block = addBlockReference(L"BOX", 3, 0);
    addCircle(10, 0, 1);
    // Built on the stack, unlike the acutBuildList filters below, so nothing needs releasing;
    // rstring points at the literal, hence the const_cast.
    resbuf types;
    types.rbnext = nullptr;
    types.restype = RTDXF0;
    types.resval.rstring = const_cast<ACHAR*>(L"LINE,INSERT");
    std::vector<AcDbObjectId> ids;
    pushInput({"crossing -1,-1 12,2"});
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, &types, ids), RTNORM);
    EXPECT_EQ(ids, (std::vector<AcDbObjectId>{line, block}));

    // Group code 8 filters on layer; the list ends with RTNONE and is released with acutRelRb
    // after use.
    resbuf* byLayer = acutBuildList(8, L"0", RTNONE);
    pushInput({"crossing -1,-1 12,2"});
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, byLayer, ids), RTNORM);
    // The entities are added with no layer set, and all three match layer "0".
    EXPECT_EQ(ids.size(), 3u);
    acutRelRb(byLayer);

    resbuf* otherLayer = acutBuildList(8, L"Elsewhere", RTNONE);
    // Enter is queued because nothing matches and single mode asks again.
    pushInput({"crossing -1,-1 12,2", "enter"});
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, otherLayer, ids), RTERROR);
    acutRelRb(otherLayer);
}

// With the current document unset, the pick finds nothing and single mode returns RTERROR.
TEST_F(AppSelection, NoWorkingDatabaseSelectsNothing)
{
    zhost::setCurrentDocument(nullptr);
    pushInput({"pick 0,0"});
    std::vector<AcDbObjectId> ids;
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, nullptr, ids), RTERROR);
    // Drops any answer left unread.
    zhost::clearInput();
}

TEST_F(AppSelection, SelectsTwiceWhileTheSpaceIsHeldOpenForWrite)
{
    // A command may hold the current space open for write across several prompts.
    const AcDbObjectId left = addLine(0, 0, 10, 0);
    const AcDbObjectId right = addLine(20, 0, 30, 0);
    AcDbBlockTableRecord* space = nullptr;
    // The current space stays open for write through all three selections and is closed only at
    // the end.
    ASSERT_EQ(acdbOpenObject(space, database()->currentSpaceId(), AcDb::kForWrite), Acad::eOk);
    std::vector<AcDbObjectId> ids;
    pushInput({"pick 5,0"});
    EXPECT_EQ(select(L"_+.:S:$", kSinglePrompts, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{left});
    // The window -1..31 by -1..1 holds both lines.
    pushInput({"window -1,-1 31,1", ""});
    EXPECT_EQ(select(nullptr, nullptr, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, (std::vector<AcDbObjectId>{left, right}));
    // Plain three-element ads_real arrays serve as the given points of a crossing.
    const ads_real a[3] = {19, -1, 0}, b[3] = {21, 1, 0};
    // The box 19..21 cuts only the right line, which spans 20..30.
    EXPECT_EQ(select(L"_C", a, b, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{right});
    // Only the test's own open space remains open, and the host logged no faults.
    EXPECT_EQ(zhost::openObjectCount(), 1);
    EXPECT_EQ(zhost::faultCount(), 0);
    space->close();
}

// A line held open for write is passed over though the crossing cuts it, and selection leaves
// nothing else open; once it is closed the same crossing takes both lines.
TEST_F(AppSelection, EntityOpenForWriteIsSkippedAndNothingElseOpens)
{
    const AcDbObjectId held = addLine(0, 0, 10, 0);
    const AcDbObjectId other = addLine(0, 2, 10, 2);
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenAcDbEntity(ent, held, AcDb::kForWrite), Acad::eOk);
    std::vector<AcDbObjectId> ids;
    pushInput({"crossing -1,-1 11,3"});
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, std::vector<AcDbObjectId>{other});
    EXPECT_EQ(zhost::openObjectCount(), 1);
    ent->close();
    pushInput({"crossing -1,-1 11,3"});
    EXPECT_EQ(select(L"_:S", nullptr, nullptr, nullptr, ids), RTNORM);
    EXPECT_EQ(ids, (std::vector<AcDbObjectId>{held, other}));
}
