// Cable-end labels on polylines that leave or enter a reference block: orientation (reversal
// read back from the vertices), top-to-bottom numbering, label places, the report data, the
// duplicate refusal and the nearest program block.
#include "Classes/AutoCAD/CreateLabel.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "GUI/autocad_create.h"
#include "labels_support.h"
#include "zhost_dxf.h"

#include <QDir>
#include <QFile>

#include <array>
#include <ostream>
#include <string>
#include <vector>

using namespace labels;

namespace {

// A camera CAM1 at (0, 0): its box spans x -22..22, y -20..5.5, outputs end at x 22. Decoders
// DEC1 at (200, 0) and DEC2 at (200, -40): boxes from x 178, inputs end at x 178.
class Labels : public ZentaTest
{
protected:
    // DEC1 and DEC2 get "Booth" as their last argument, and the cable list reports it as
    // LocationIn. CAM1 is given none, so its "Hall" comes from the placement helper or the
    // catalogue, not from this fixture.
    void SetUp() override
    {
        ZentaTest::SetUp();
        zentatest::buildSampleCatalogue();
        zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM1", 0, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC1", 200, 0, {}, {}, "Booth");
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC2", 200, -40, {}, {}, "Booth");
    }

    // Picks the reference block at a stub, then the polylines by one crossing window.
    void answer(double pickX, double pickY)
    {
        // The pick has to land on a reference block. The crossing window spans x 60..70 and y
        // -60..5, so it cuts every cable these tests draw between the devices, including the
        // slanted one and the one ending at y 5.5. Each run consumes these two answers, so a test
        // that runs twice must call this twice.
        pushInput({"pick " + point(pickX, pickY), "crossing 60,-60 70,5"});
    }
};

// The prefix "C", start "1" and suffix "/A" give "C01/A", so a one-digit start is padded to two
// digits. The labels sit 5 right of the start and 2 above it (27,-4 for the start 22,-6). At the
// far end they sit 13 left of x 178 and 2 above the end: 165,-4 for DEC1 and 165,-44 for DEC2 at y
// -46.
TEST_F(Labels, OutSideLabelsCablesLeavingTheReferenceBlock)
{
    // The lower cable is added first, yet it gets C02: numbering follows the start height at the
    // reference (-6 above -10), not creation order.
    const AcDbObjectId low = addCable(22, -10, 178, -46);
    const AcDbObjectId top = addCable(22, -6, 178, -6);
    answer(19, -6);
    AutoCAD_Create::CreateLabel("C", "1", "/A", "OUT", true);

    // Routes that already leave the reference keep their vertices exactly as drawn.
    EXPECT_EQ(zentatest::polylineOf(top).points(), (std::vector<std::string>{"22,-6", "178,-6"}));
    EXPECT_EQ(zentatest::polylineOf(low).points(), (std::vector<std::string>{"22,-10", "178,-46"}));
    EXPECT_EQ(labelTexts(database()), (std::vector<std::string>{"C01/A@27,-4", "C01/A@165,-4",
                                                                "C02/A@27,-8", "C02/A@165,-44"}));
    const QList<CableItem> list = cableList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].CableNumber, "C01/A");
    EXPECT_EQ(list[0].SysnameOut, "CAM1");
    EXPECT_EQ(list[0].LocationOut, "Hall");
    EXPECT_EQ(list[0].SysnameIn, "DEC1");
    EXPECT_EQ(list[0].LocationIn, "Booth");
    EXPECT_EQ(list[1].SysnameIn, "DEC2");
    EXPECT_NE(printed().find("Number of polylines selected: 2\n"), std::string::npos);
}

// Both routes are drawn from the decoders back to CAM1. After the run their vertex order is
// reversed, and the labels equal those of the previous test, so each route is turned before it is
// numbered and labelled.
TEST_F(Labels, CablesDrawnTowardsTheReferenceAreReversedFirst)
{
    const AcDbObjectId top = addCable(178, -6, 22, -6);
    const AcDbObjectId low = addPolyline({{178, -46}, {100, -46}, {100, -10}, {22, -10}});
    answer(19, -6);
    AutoCAD_Create::CreateLabel("C", "1", "/A", "OUT", true);

    EXPECT_EQ(zentatest::polylineOf(top).points(), (std::vector<std::string>{"22,-6", "178,-6"}));
    EXPECT_EQ(zentatest::polylineOf(low).points(),
              (std::vector<std::string>{"22,-10", "100,-10", "100,-46", "178,-46"}));
    EXPECT_EQ(labelTexts(database()), (std::vector<std::string>{"C01/A@27,-4", "C01/A@165,-4",
                                                                "C02/A@27,-8", "C02/A@165,-44"}));
    // The out side follows the reversed direction, not the vertex the cable was first drawn from.
    EXPECT_EQ(cableList()[0].SysnameOut, "CAM1");
}

// Only the routes drawn towards the reference are turned, whichever comes first.
TEST_F(Labels, OnlyRoutesDrawnTowardsTheReferenceAreReversed)
{
    // An empty suffix adds nothing after the number. Only the route at y -10, which starts at
    // DEC1, is turned; the one at y -6 already leaves CAM1 and keeps its order.
    const AcDbObjectId top = addCable(22, -6, 178, -6);
    const AcDbObjectId low = addCable(178, -10, 22, -10);
    answer(19, -6);
    AutoCAD_Create::CreateLabel("C", "1", "", "OUT", true);

    EXPECT_EQ(zentatest::polylineOf(top).points(), (std::vector<std::string>{"22,-6", "178,-6"}));
    EXPECT_EQ(zentatest::polylineOf(low).points(), (std::vector<std::string>{"22,-10", "178,-10"}));
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"C01", "C02"}));
}

// Routes that leave the reference at one height are numbered in the order they were selected,
// whichever that is.
TEST_F(Labels, RoutesLeavingAtOneHeightAreNumberedInSelectionOrderToDec2First)
{
    // Both cables start at the same point 22,-6, so height cannot order them. The one added first
    // gets C01 here and in the next test, whichever decoder it reaches. Both start labels land on
    // the same place, 27,-4.
    addCable(22, -6, 178, -46);
    addCable(22, -6, 178, -6);
    answer(19, -6);
    AutoCAD_Create::CreateLabel("C", "1", "", "OUT", false);
    EXPECT_EQ(labelTexts(database()),
              (std::vector<std::string>{"C01@27,-4", "C01@165,-44", "C02@27,-4", "C02@165,-4"}));
}

TEST_F(Labels, RoutesLeavingAtOneHeightAreNumberedInSelectionOrderToDec1First)
{
    addCable(22, -6, 178, -6);
    addCable(22, -6, 178, -46);
    answer(19, -6);
    AutoCAD_Create::CreateLabel("C", "1", "", "OUT", false);
    EXPECT_EQ(labelTexts(database()),
              (std::vector<std::string>{"C01@27,-4", "C01@165,-4", "C02@27,-4", "C02@165,-44"}));
}

// The pick 181,-6 hits DEC1, whose box begins at x 178, so DEC1 is the reference block. With side
// "IN" each route must end there: the one drawn from DEC1 towards CAM1 is reversed, and the one
// already arriving stays. An empty prefix and start "7" give "07" and "08".
TEST_F(Labels, InSideWantsTheEndAtTheReferenceBlock)
{
    // DEC1 is the reference; one cable arrives at it, one is drawn away from it.
    const AcDbObjectId arriving = addCable(22, -6, 178, -6);
    const AcDbObjectId leaving = addCable(178, -2, 22, -2);
    answer(181, -6);
    AutoCAD_Create::CreateLabel("", "7", "", "IN", false);
    EXPECT_EQ(zentatest::polylineOf(arriving).points(),
              (std::vector<std::string>{"22,-6", "178,-6"}));
    EXPECT_EQ(zentatest::polylineOf(leaving).points(),
              (std::vector<std::string>{"22,-2", "178,-2"}));
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"07", "08"}));
    EXPECT_EQ(cableList()[0].SysnameOut, "CAM1");
    EXPECT_EQ(cableList()[0].SysnameIn, "DEC1");
}

// The route starts at (20,-6) inside CAM1's box and meets the box edge x 22 at y -6 + 2·(4/10) =
// -5.2. That point is √(4 + 0.64) ≈ 2.15 from the start. Although the route starts inside the
// block, it comes back reversed, so leaving at the start height matters, not only being near it.
TEST_F(Labels, SlantedFirstSegmentIsReversed)
{
    // Starts inside the block's box and leaves it at a slant: the crossing lies at another
    // height than the start, though only 2.15 away.
    const AcDbObjectId slanted = addPolyline({{20, -6}, {30, -2}, {178, -2}});
    answer(19, -6);
    AutoCAD_Create::CreateLabel("", "1", "", "OUT", false);
    EXPECT_EQ(zentatest::polylineOf(slanted).points(),
              (std::vector<std::string>{"178,-2", "30,-2", "20,-6"}));
}

// The numbers a run gives its cables, top to bottom, all picked at CAM1's output stub.
struct NumberCase
{
    const char* name;
    // Each entry is passed to addCable, in this order, as the start and end of a two-vertex route.
    std::vector<std::array<double, 4>> cables; // start x, y, end x, y
    const char* prefix;
    const char* start;
    const char* suffix;
    // The last argument of CreateLabel. When true, the run looks for an existing text with the
    // same number.
    bool checkDuplicates;
    // Compared as a whole against cableNumbers(), so a number that was skipped must not appear.
    std::vector<std::string> numbers;
};

// gtest finds this overload by argument lookup and prints a failing case by its name instead of by
// its raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

// The Labels fixture supplies the three placed devices and answer(). The parameter supplies the
// routes and the expected numbers.
class LabelNumbers : public Labels, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(LabelNumbers, CablesAreNumberedFromTheStart)
{
    const NumberCase& c = GetParam();
    // Each std::array of four doubles unpacks into one route's start and end.
    for (const auto& [x1, y1, x2, y2] : c.cables)
        addCable(x1, y1, x2, y2);
    answer(19, -6);
    AutoCAD_Create::CreateLabel(c.prefix, c.start, c.suffix, "OUT", c.checkDuplicates);
    EXPECT_EQ(cableNumbers(), c.numbers);
}

// "99" gives "99" then "100": two digits is a minimum, never a width that cuts longer numbers.
// "abc" is not a number and counts from zero, giving "00" and "01". In the last case the middle
// route ends at y 5.5, the top edge of DEC1's box. It gets no label, but number 02 is still
// consumed, so the bottom route gets 03.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelNumbers,
    ::testing::Values(
        NumberCase{"NumbersArePaddedAndNeverCut",
                   {{22, -2, 178, -2}, {22, -6, 178, -6}},
                   "",
                   "99",
                   "",
                   true,
                   {"99", "100"}},
        NumberCase{"StartThatIsNoNumberCountsFromZero",
                   {{22, -2, 178, -2}, {22, -6, 178, -6}},
                   "",
                   "abc",
                   "",
                   true,
                   {"00", "01"}},
        NumberCase{"WithoutTheCheckEveryCableIsLabelled",
                   {{22, -2, 178, -2}, {22, -4, 178, -4}, {22, -6, 178, -6}},
                   "C",
                   "1",
                   "",
                   false,
                   {"C01", "C02", "C03"}},
        // The middle cable ends on the top of DEC1's box: no label, but its number is used.
        NumberCase{"EndOnTheEdgeHeightOfEveryBlockGetsNoLabelButUsesItsNumber",
                   {{22, -2, 178, -2}, {22, -6, 178, 5.5}, {22, -10, 178, -10}},
                   "",
                   "1",
                   "",
                   false,
                   {"01", "03"}}),
    zentatest::CaseName());

TEST_F(Labels, DuplicateNumberStopsTheRun)
{
    // An earlier cable text "C03" with report data under the same application name the runs write.
    // The duplicate check looks for this.
    const AcDbObjectId old = StaticGeometry::AddMText(AcGePoint2d(0, 100), AcString(L"C03"));
    XDataClass xdata;
    xdata.AttachXDataToObject(old, AcString(L"C03"), AcString(L"A|B|C||D|E"),
                              AcString(L"F|G|H||I|J"), AcString(L"QORMMarkCablesReport"));
    for (double y : {-2.0, -4.0, -6.0, -8.0, -10.0})
        addCable(22, y, 178, y);
    answer(19, -6);
    // Armed before the run because the box is modal and would otherwise block it. answered proves
    // the box actually appeared.
    auto box = zentatest::clickInNextModal(
        "OK", "Duplicate element", "The cable number C03 already exists. Operation stopped");
    AutoCAD_Create::CreateLabel("C", "1", "", "OUT", true);
    EXPECT_TRUE(box->answered);
    // The five routes would take C01 to C05. The run labels C01 and C02, then meets the existing
    // C03 and stops. The labels already drawn stay, and the old C03 is listed first.
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"C03", "C01", "C02"}));
}

// A prefix that puts the report data over the host's 16,383 bytes, in ASCII and in three-byte
// characters: the cable is refused whole, with a box, and nothing is labelled.
TEST_F(Labels, ACableWhoseDataTheHostRefusesIsNotLabelled)
{
    addCable(22, -2, 178, -2);
    addCable(22, -6, 178, -6);
    // 16,300 ASCII 'C' bytes, and 5,450 characters of three bytes each in UTF-8, that is 16,350
    // bytes. Either prefix, together with the number "01" and the other report items, goes over
    // the host's limit.
    for (const QString& prefix : {QString(16300, QChar(u'C')), QString(5450, QChar(0x20AC))}) {
        // The first pass leaves the drawing unchanged, so the second pass starts from the same two
        // routes and needs fresh answers.
        answer(19, -6);
        const QString message =
            "The drawing cannot take the data of cable " + prefix + "01. Nothing was drawn.";
        auto box = zentatest::clickInNextModal("OK", "Error", message);
        AutoCAD_Create::CreateLabel(prefix, "1", "", "OUT", true);
        EXPECT_TRUE(box->answered);
        EXPECT_EQ(box->text, message);
        EXPECT_TRUE(labelTexts(database()).empty());
        EXPECT_TRUE(cableNumbers().empty());
    }
}

// A refused label turns no route: the routes drawn towards the reference stay as they were, and
// the drawing saved after equals the drawing saved before.
TEST_F(Labels, ARefusedLabelLeavesTheRoutesAsTheyWere)
{
    // This route runs towards CAM1. A successful run would reverse it, so its unchanged order
    // shows that the refusal came before any turning.
    const AcDbObjectId towards = addCable(178, -6, 22, -6);
    addCable(22, -2, 178, -2);
    const QString folder = QDir::tempPath();
    // Saves the drawing to the temp folder and returns the file's bytes. Comparing whole files
    // covers every entity, vertex order and data item at once.
    const auto saved = [&](const char* name) {
        std::string error;
        const std::string path = (folder + "/" + name).toStdString();
        EXPECT_TRUE(zhost::saveDxf(database(), path, &error)) << error;
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray before = saved("before.dxf");
    answer(19, -6);
    const QString prefix(16300, QChar(u'C'));
    // Only the end of the message is given here, unlike the full text checked in the previous
    // test.
    auto box = zentatest::clickInNextModal("OK", "Error", "Nothing was drawn.");
    AutoCAD_Create::CreateLabel(prefix, "1", "", "OUT", true);
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(zentatest::polylineOf(towards).points(),
              (std::vector<std::string>{"178,-6", "22,-6"}));
    EXPECT_TRUE(saved("after.dxf") == before);
}

TEST_F(Labels, ForeignBlocksAreNeverEndBlocks)
{
    // A plain block nearer to the cable's end than DEC1.
    zentatest::defineBlock(L"FOREIGN",
                           {{-5, -5, 5, -5}, {5, -5, 5, 5}, {5, 5, -5, 5}, {-5, 5, -5, -5}});
    // The square spans x 145..155 and y -11..-1, centred at (150,-6), so the cable at y -6 runs
    // straight through it. The block is defined by the test and carries no device data.
    auto* foreign =
        new AcDbBlockReference(AcGePoint3d(150, -6, 0), zentatest::blockId(database(), "FOREIGN"));
    zentatest::appendToModelSpace(foreign);
    foreign->close();
    addCable(22, -6, 178, -6);
    answer(19, -6);
    AutoCAD_Create::CreateLabel("", "1", "", "OUT", false);
    ASSERT_EQ(cableList().size(), 1);
    // The end block is still DEC1: the plain block is not taken as an end, even though the cable
    // runs through it.
    EXPECT_EQ(cableList()[0].SysnameIn, "DEC1");
}

// Runs that stop before any cable is labelled: what they say, and no text drawn.
struct StopCase
{
    const char* name;
    // When false, no route exists, so the crossing window selects nothing.
    bool withCable;
    // Pushed one answer per line in order. A run that stops early leaves the later answers unused.
    std::vector<std::string> input;
    // Searched for as a substring of everything the run printed.
    const char* message;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class LabelRunStops : public Labels, public ::testing::WithParamInterface<StopCase>
{
};

// Whichever way the run stops, no multiline text may exist afterwards, and the printed output must
// contain the stated reason.
TEST_P(LabelRunStops, SaysWhyAndChangesNothing)
{
    const StopCase& c = GetParam();
    if (c.withCable)
        addCable(22, -6, 178, -6);
    for (const std::string& line : c.input)
        pushInput(line);
    AutoCAD_Create::CreateLabel("", "1", "", "OUT", true);
    EXPECT_NE(printed().find(c.message), std::string::npos) << printed();
    EXPECT_TRUE(zentatest::mtexts(database()).empty());
}

// "pick 60,60" is far above every device, so the reference pick fails and the run stops before
// asking for polylines.
INSTANTIATE_TEST_SUITE_P(Cases, LabelRunStops,
                         ::testing::Values(StopCase{"NoPolylineSelectedChangesNothing",
                                                    false,
                                                    {"pick 19,-6", "crossing 60,-60 70,5"},
                                                    "Number of polylines selected: 0\n"},
                                           StopCase{"WrongReferencePickStops",
                                                    true,
                                                    {"pick 60,60"},
                                                    "\nWrong selection. Operation stopped.\n"}),
                         zentatest::CaseName());

// Each vertex holds its own bulge and widths, which describe the segment that starts at that
// vertex. "expected" is that data after reversal.
struct ReverseCase
{
    const char* name;
    std::vector<Vertex> vertices;
    bool closed;
    std::vector<Vertex> expected;
};

class Reverse : public ZentaTest, public ::testing::WithParamInterface<ReverseCase>
{
};

// The polyline is opened for read and handed to the reversal. The result is read back through a
// separate look after close, so it checks what was stored, not what is in memory.
TEST_P(Reverse, SegmentsKeepTheirShape)
{
    const ReverseCase& c = GetParam();
    const AcDbObjectId id = addPolyline(c.vertices, c.closed);
    AcDbPolyline* line = nullptr;
    ASSERT_EQ(acdbOpenObject(line, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(CreateLabel::ReversePolylineDirection(line), Acad::eOk);
    line->close();
    const zentatest::PolylineLook look = zentatest::polylineOf(id);
    ASSERT_EQ(look.vertices.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(look.vertices[i].x, c.expected[i].x);
        EXPECT_DOUBLE_EQ(look.vertices[i].y, c.expected[i].y);
        EXPECT_DOUBLE_EQ(look.vertices[i].bulge, c.expected[i].bulge);
        EXPECT_DOUBLE_EQ(look.vertices[i].startWidth, c.expected[i].startWidth);
        EXPECT_DOUBLE_EQ(look.vertices[i].endWidth, c.expected[i].endWidth);
    }
    EXPECT_EQ(look.closed, c.closed);
}

// ArcAndTaper: the first segment (bulge 0.5, widths 1→2) is walked backwards, so it moves to the
// new second vertex with bulge -0.5 and widths 2→1. The old last vertex's data (0, 3, 3), which no
// segment of an open line uses, ends on the new last vertex. ClosedKeepsItsClosingSegment: the
// closing segment (1, widths 4→5) becomes the new closing segment from (0,0) with -1 and widths
// 5→4.
INSTANTIATE_TEST_SUITE_P(
    Polylines, Reverse,
    ::testing::Values(ReverseCase{"ArcAndTaper",
                                  {{0, 0, 0.5, 1, 2}, {10, 0, 0, 0, 0}, {10, 10, 0, 3, 3}},
                                  false,
                                  {{10, 10, 0, 0, 0}, {10, 0, -0.5, 2, 1}, {0, 0, 0, 3, 3}}},
                      ReverseCase{"ClosedKeepsItsClosingSegment",
                                  {{0, 0, 0, 0, 0}, {10, 0, 0.25, 0, 0}, {10, 10, 1, 4, 5}},
                                  true,
                                  {{10, 10, -0.25, 0, 0}, {10, 0, 0, 0, 0}, {0, 0, -1, 5, 4}}},
                      ReverseCase{"TwoVertices", {{1, 2}, {3, 4}}, false, {{3, 4}, {1, 2}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(ReverseNull, NullPolylineIsRefused)
{
    // A null pointer is refused with an error code instead of being dereferenced.
    EXPECT_EQ(CreateLabel::ReversePolylineDirection(nullptr), Acad::eNullObjectPointer);
}

} // namespace
