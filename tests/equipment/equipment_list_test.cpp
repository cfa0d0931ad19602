// The equipment list read from the drawing: block kinds, options, numbering and order,
// panel connector counts, assignment rows, and the catalogue look-ups made on the way.
#include <iostream>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "GUI/autocad_get.h"
#include "SampleCatalogue.h"
#include "equipment_support.h"
#include "zentatest.h"

using namespace eqdraw;

namespace {

// Fixture for the command-level list: list() turns the rows of AutoCAD_Get::GetEquipmentList()
// into the pipe-joined texts that the expectations compare, field by field in row order.
class EquipmentListTest : public ZentaTest
{
protected:
    // Builds the sample catalogue under the home folder and ends the test with the builder's error
    // text if that fails; tests that skip this call run with no catalogue folder, which
    // DeviceRowTest asserts before it reads.
    void withSampleCatalogue()
    {
        QString error;
        ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
    }
    static std::vector<std::string> list() { return rowTexts(AutoCAD_Get::GetEquipmentList()); }
};

// Every kind of block, rack copies, a block of another program and objects with assignments.
TEST_F(EquipmentListTest, EveryBlockKindReadsIntoTheNumberedSortedList)
{
    withSampleCatalogue();

    // The free-standing AMP1; its rack copy further down has the same name and model, and only
    // this one's Stage location and IP reach the list.
    device(L"AMP1", L"Orbilon OB-AMP2",
           {{L"LOCATION", L"Stage"}, {L"IP", L"10.0.0.7"}, {L"POWER", L"350"}});
    const AcDbObjectId dsp = device(L"DSP1", L"Altrivox AX-D55",
                                    {{L"LOCATION", L"Lobby"},
                                     {L"IP", L"10.0.0.5"},
                                     {L"POWER", L"188"},
                                     {L"OPTION 1", L"OPT-WALLMOUNT"},
                                     {L"HARD OPTION 1", L"OPT-SDI"},
                                     {L"OPTION 2", L"OPT-WARRANTY5"}});
    // SW1 sits only in rack R1, so its row keeps the rack location text and ends in "in rack";
    // POWER "45,5" is kept as written, comma included.
    device(
        L"SW1", L"Altrivox AX-SW84",
        {{L"LOCATION", L"R1, Unit 3, FRONT"}, {L"IP", L""}, {L"POWER", L"45,5"}, {L"RACK", L"R1"}});
    // The rack copy of AMP1: same name and model, listed once (the free-standing one).
    device(L"AMP1", L"Orbilon OB-AMP2",
           {{L"LOCATION", L"R1, Unit 5, FRONT"},
            {L"IP", L"10.0.0.7"},
            {L"POWER", L"350"},
            {L"RACK", L"R1"}});
    // A model the catalogue does not know still gives a row: "Description", "not_found" for power
    // and IP, and sizes 0 0 0, but the drawing's own LOCATION is kept.
    device(L"X1", L"Ghost Z9", {{L"LOCATION", L"Attic"}});
    // Width, height and depth appear as 19|1|100, taken from PATCHWIDTH, PATCHHEIGHT and
    // PATCHDEPTH; the description is built from QUANTITY, PATCHDEPTH and TYPE.
    insertBlock(L"PatchPanel", 0, 50,
                {{L"PATCHNAME", L"PP1"},
                 {L"QUANTITY", L"24"},
                 {L"LOCATION", L"Room 2"},
                 {L"TYPE", L"RJ45"},
                 {L"PATCHHEIGHT", L"1"},
                 {L"PATCHWIDTH", L"19"},
                 {L"PATCHDEPTH", L"100"}});
    // The in-rack copy shares the name PP1 and carries no TYPE, and the expected list has no
    // second PP1 row.
    insertBlock(L"PatchPanelInRack", 0, 60,
                {{L"PATCHNAME", L"PP1"}, {L"LOCATION", L"R1, Unit 10, FRONT"}, {L"RACK", L"R1"}});
    const Tags term{{L"LOCATION", L"Room 2"}, {L"FULL DESCRIPTION", L"12 x BNC"},
                    {L"TYPE", L"BNC"},        {L"TERMHEIGHT", L"2"},
                    {L"TERMWIDTH", L"19"},    {L"TERMDEPTH", L"80"}};
    // TP1's tags are its name followed by the shared terminal tags.
    Tags tp1{{L"TERMNAME", L"TP1"}};
    tp1.insert(tp1.end(), term.begin(), term.end());
    insertBlock(L"TermPanel", 0, 70, tp1);
    // name.substr(2) takes the digit, so TP2 reads "Room 2" and TP3 reads "Room 3".
    for (const std::wstring name : {L"TP2", L"TP3"})
        insertBlock(L"TermPanel", 0, 80,
                    {{L"TERMNAME", name},
                     {L"LOCATION", L"Room " + name.substr(2)},
                     {L"FULL DESCRIPTION", L"24 x RJ45"},
                     {L"TYPE", L"RJ45"},
                     {L"TERMHEIGHT", L"1"},
                     {L"TERMWIDTH", L"19"},
                     {L"TERMDEPTH", L"60"}});
    // Rack copies of TP1 (front and side) carry no TYPE: neither listed nor counted.
    for (const std::wstring view : {L"FRONT", L"SIDE"})
        insertBlock(
            L"TermPanelRack", 0, 90,
            {{L"TERMNAME", L"TP1"}, {L"LOCATION", L"R1, Unit 12, " + view}, {L"RACK", L"R1"}});
    // Three views of one rack give a single Rack row, with width and height from the FRONT view:
    // 48.26 shows as width 482.6 (483 in the size field), and 42 units give a height of 184.8.
    rackView(L"R1", L"FRONT", L"42", L"800", 48.26);
    rackView(L"R1", L"REAR", L"42", L"800", 48.26);
    rackView(L"R1", L"SIDE", L"42", L"800", 80.0);
    // A block with none of the tags the reader classifies by, so it is left out of the list
    // entirely.
    insertBlock(L"TitleBlock", 500, 0, {{L"TITLE", L"Sheet 1"}, {L"LOCATION", L"Office"}});

    const Assignment bracket = assignment("Mounting", "Altrivox AX-D55 Wall bracket", "1");
    // "HDMI cable 3 m" comes 4 here and 2 on the next line, merged into one Cabling row of 6; the
    // bracket is also noted on the device DSP1 and merges into one Mounting row of 2.
    setAssignments(line(0, 200), {assignment("Cabling", "HDMI cable 3 m", "4"), bracket});
    setAssignments(line(0, 210), {assignment("Cabling", "HDMI cable 3 m", "2"),
                                  assignment("Labels", "Cable labels (set)", "2")});
    setAssignments(dsp, {bracket});

    // Block rows come sorted by name (AMP1, DSP1, PP1, R1, SW1, TP1 to TP3, X1), each device's
    // hard options before its soft ones as .1, .2 and so on. Panel Connector rows follow by type,
    // with RJ45 counted 2 for TP2 and TP3. The merged assignment rows come last.
    const std::vector<std::string> expected{
        "00001.0|Device|AMP1|Orbilon|OB-AMP2|Two channel "
        "amplifier|1|350|Stage|10.0.0.7|483|88|400|",
        "00002.0|Device|DSP1|Altrivox|AX-D55|55 inch display|1|188|Lobby|10.0.0.5|1232|710|60|",
        "00002.1|Hard Option||Altrivox|OPT-SDI|SDI input card||||||||",
        "00002.2|Soft Option||Altrivox|OPT-WALLMOUNT|Wall mount bracket||||||||",
        "00002.3|Soft Option||Altrivox|OPT-WARRANTY5|Extended warranty, 5 years||||||||",
        "00003.0|Patch Panel|PP1||Patch Panel, Size is 24, Depth is 100, Connectors: RJ45||1||Room "
        "2||19|1|100|",
        "00004.0|Rack|R1||Rack, width 482.6, 42 units, depth 800||1||||483|184.8|800|",
        "00005.0|Device|SW1|Altrivox|AX-SW84|8x4 matrix switcher|1|45,5|R1, Unit 3, "
        "FRONT||483|44|300|in rack",
        "00006.0|Termination Panel|TP1||Term Panel with connectors:12 x BNC, depth is 80||1||Room "
        "2||19|2|80|",
        "00007.0|Termination Panel|TP2||Term Panel with connectors:24 x RJ45, depth is 60||1||Room "
        "2||19|1|60|",
        "00008.0|Termination Panel|TP3||Term Panel with connectors:24 x RJ45, depth is 60||1||Room "
        "3||19|1|60|",
        "00009.0|Device|X1|Ghost|Z9|Description|1|not_found|Attic|not_found|0|0|0|",
        "00010.0|Panel Connector|||BNC||1|||||||",
        "00011.0|Panel Connector|||RJ45||2|||||||",
        "00012.0|Mounting||Altrivox|AX-D55|Wall bracket|2|||||||",
        "00013.0|Labels||||Cable labels (set)|2|||||||",
        "00014.0|Cabling||||HDMI cable 3 m|6|||||||",
    };
    EXPECT_EQ(list(), expected);
}

// One device block per case, no catalogue folder at all: descriptions "Description", sizes 0.
struct OptionCase
{
    // Used both as the printed parameter and, through the generator below, as the test name, so it
    // must be a valid and unique identifier.
    const char* name;
    // Appended after SYSNAME D1 on a block named "Dev".
    Tags tags;
    std::vector<std::string> rows;
};

// Makes gtest print a failing parameter as its case name instead of the raw bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceRowTest : public EquipmentListTest, public ::testing::WithParamInterface<OptionCase>
{
};

TEST_P(DeviceRowTest, ReadsModelAndOptions)
{
    // Every case expects "Description" and zero sizes, which hold only while no catalogue folder
    // exists.
    ASSERT_FALSE(
        QFileInfo::exists(QDir::homePath() + "/Library/Application Support/ZENTA/Databases"));
    Tags tags{{L"SYSNAME", L"D1"}};
    tags.insert(tags.end(), GetParam().tags.begin(), GetParam().tags.end());
    insertBlock(L"Dev", 0, 0, tags);
    EXPECT_EQ(list(), GetParam().rows);
}

// The cases show that a gap after OPTION 1 drops OPTION 3, that "OPTION 12" is still read as an
// option, and that an empty LOCATION gives an empty field while a missing one gives "not_found". A
// blank MODEL empties the manufacturer, while a missing MODEL reads "not_found" there.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceRowTest,
    ::testing::Values(
        OptionCase{"HardOptionsComeBeforeSoftOptions",
                   {{L"MODEL", L"Acme X1"},
                    {L"OPTION 1", L"S1"},
                    {L"OPTION 2", L"S2"},
                    {L"OPTION 3", L"S3"},
                    {L"HARD OPTION 1", L"H1"}},
                   {"00001.0|Device|D1|Acme|X1|Description|1|not_found|not_found|not_found|0|0|0|",
                    "00001.1|Hard Option||Acme|H1|Description||||||||",
                    "00001.2|Soft Option||Acme|S1|Description||||||||",
                    "00001.3|Soft Option||Acme|S2|Description||||||||",
                    "00001.4|Soft Option||Acme|S3|Description||||||||"}},
        OptionCase{"AGapInTheOptionNumbersEndsTheOptions",
                   {{L"MODEL", L"Acme X1"}, {L"OPTION 1", L"S1"}, {L"OPTION 3", L"S3"}},
                   {"00001.0|Device|D1|Acme|X1|Description|1|not_found|not_found|not_found|0|0|0|",
                    "00001.1|Soft Option||Acme|S1|Description||||||||"}},
        OptionCase{"OptionTagsMatchByPrefix",
                   {{L"MODEL", L"Acme X1"}, {L"OPTION 12", L"S12"}},
                   {"00001.0|Device|D1|Acme|X1|Description|1|not_found|not_found|not_found|0|0|0|",
                    "00001.1|Soft Option||Acme|S12|Description||||||||"}},
        OptionCase{"ModelWordsJoinWithSingleBlanks",
                   {{L"MODEL", L"  Acme   X    100  "},
                    {L"LOCATION", L""},
                    {L"IP", L"1.2.3.4"},
                    {L"POWER", L"5"}},
                   {"00001.0|Device|D1|Acme|X 100|Description|1|5||1.2.3.4|0|0|0|"}},
        OptionCase{"BlankModelGivesNoManufacturer",
                   {{L"MODEL", L"   "}},
                   {"00001.0|Device|D1|||Description|1|not_found|not_found|not_found|0|0|0|"}},
        OptionCase{"MissingModelReadsNotFound",
                   {{L"RACK", L"R1"}},
                   {"00001.0|Device|D1|not_found||Description|1|not_found|not_found|not_found|0|0|"
                    "0|in rack"}}),
    [](const ::testing::TestParamInfo<OptionCase>& paramInfo) {
        return std::string(paramInfo.param.name);
    });

// Rows sort case-sensitively (B1, CAM1, CAM1, a1). The second CAM1 of model C1 is dropped, so the
// first one's unset LOCATION stands, while CAM1 of model C2 gets a row of its own.
TEST_F(EquipmentListTest, SameNameAndModelListOnceAnotherModelTwice)
{
    device(L"CAM1", L"Acme C1", {}, 0, 0);
    device(L"CAM1", L"Acme C1", {{L"LOCATION", L"second"}}, 50, 0);
    device(L"CAM1", L"Acme C2", {}, 100, 0);
    device(L"a1", L"Acme C1", {}, 150, 0);
    device(L"B1", L"Acme C1", {}, 200, 0);
    EXPECT_EQ(list(),
              (std::vector<std::string>{
                  "00001.0|Device|B1|Acme|C1|Description|1|not_found|not_found|not_found|0|0|0|",
                  "00002.0|Device|CAM1|Acme|C1|Description|1|not_found|not_found|not_found|0|0|0|",
                  "00003.0|Device|CAM1|Acme|C2|Description|1|not_found|not_found|not_found|0|0|0|",
                  "00004.0|Device|a1|Acme|C1|Description|1|not_found|not_found|not_found|0|0|0|",
              }));
}

TEST_F(EquipmentListTest, RackWidthNeedsExactlyTwoVerticalLines)
{
    // The last argument is the number of vertical lines. Only 2 give a width, 482.6 shown as 483;
    // with 1 or 3 it is 0. Height is 4.4 per unit (42 gives 184.8, 12 gives 52.8), and "x" units
    // give 0.
    rackView(L"R1", L"FRONT", L"42", L"600", 48.26, {}, 2);
    rackView(L"R2", L"FRONT", L"12", L"600", 48.26, {}, 1);
    rackView(L"R3", L"FRONT", L"x", L"600", 48.26, {}, 3);
    EXPECT_EQ(list(),
              (std::vector<std::string>{
                  "00001.0|Rack|R1||Rack, width 482.6, 42 units, depth 600||1||||483|184.8|600|",
                  "00002.0|Rack|R2||Rack, width 0, 12 units, depth 600||1||||0|52.8|600|",
                  "00003.0|Rack|R3||Rack, width 0, x units, depth 600||1||||0|0|600|",
              }));
}

TEST_F(EquipmentListTest, PanelConnectorsAreCountedPerTypeInTextOrder)
{
    // Three RJ45 panels at different heights, all listed by name, with RJ45 counted 3.
    for (int i = 0; i < 3; ++i)
        insertBlock(L"Term", 0, 10.0 * i,
                    {{L"TERMNAME", L"T" + std::to_wstring(i)}, {L"TYPE", L"RJ45"}});
    insertBlock(L"Term", 0, 40, {{L"TERMNAME", L"T9"}, {L"TYPE", L"BNC"}, {L"RACK", L"R1"}});
    const QList<EquipmentItem> rows = AutoCAD_Get::GetEquipmentList();
    ASSERT_EQ(rows.size(), 5); // the in-rack T9 is counted, not listed
    // BNC comes before RJ45 because connector rows are ordered by type text.
    EXPECT_EQ(rowText(rows[3]), "00004.0|Panel Connector|||BNC||1|||||||");
    EXPECT_EQ(rowText(rows[4]), "00005.0|Panel Connector|||RJ45||3|||||||");
}

TEST_F(EquipmentListTest, AssignmentsAloneAreNumberedFromOneAndMerged)
{
    withSampleCatalogue();
    // Both lines note the bracket, and the list holds a single Mounting row for it.
    const Assignment bracket = assignment("Mounting", "Altrivox AX-D55 Wall bracket", "7");
    setAssignments(line(0, 0), {bracket, assignment("Cabling", "Tray", "2")});
    // The two "Tray" entries, under Cabling and under Spare, end up as one Cabling row of 5: the
    // "x" quantity adds nothing to 2 + 3.
    setAssignments(line(0, 10),
                   {bracket, assignment("Cabling", "Tray", "x"), assignment("Spare", "Tray", "3")});
    EXPECT_EQ(list(), (std::vector<std::string>{
                          "00001.0|Mounting||Altrivox|AX-D55|Wall bracket|2|||||||",
                          "00002.0|Cabling||||Tray|5|||||||",
                      }));
}

// Catalogue look-ups for unknown manufacturers, including one written with a parent-folder part,
// must only read: the Databases folder listing stays the same and no escape.xml appears one folder
// up.
TEST_F(EquipmentListTest, LookUpsCreateNoCatalogueFiles)
{
    withSampleCatalogue();
    const QDir folder(QDir::homePath() + "/Library/Application Support/ZENTA/Databases");
    const QStringList before = folder.entryList(QDir::Files, QDir::Name);
    device(L"G1", L"Ghost Z9");
    device(L"G2", L"../escape Z9");
    insertBlock(L"Dev", 0, 0, {{L"SYSNAME", L"G3"}}); // MODEL missing: manufacturer "not_found"
    const QList<EquipmentItem> rows = AutoCAD_Get::GetEquipmentList();
    EXPECT_EQ(rows.size(), 3);
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), before);
    EXPECT_FALSE(
        QFileInfo::exists(QDir::homePath() + "/Library/Application Support/ZENTA/escape.xml"));
}

TEST_F(EquipmentListTest, MissingCatalogueFolderListsTheDrawing)
{
    // With no catalogue at all the build neither throws nor drops the device or its option; both
    // read "Description".
    device(L"DSP1", L"Altrivox AX-D55", {{L"OPTION 1", L"OPT-WALLMOUNT"}});
    QList<EquipmentItem> rows;
    EXPECT_NO_THROW(rows = AutoCAD_Get::GetEquipmentList());
    EXPECT_EQ(rowTexts(rows),
              (std::vector<std::string>{
                  "00001.0|Device|DSP1|Altrivox|AX-D55|Description|1|not_found|not_found|not_found|"
                  "0|0|0|",
                  "00001.1|Soft Option||Altrivox|OPT-WALLMOUNT|Description||||||||"}));
}

TEST_F(EquipmentListTest, NoDocumentGivesAnEmptyList)
{
    device(L"DSP1", L"Altrivox AX-D55");
    // With no current document the list is empty, and collecting references fails with a code
    // other than eOk and clears the id vector it was handed.
    zhost::setCurrentDocument(nullptr);
    EXPECT_TRUE(AutoCAD_Get::GetEquipmentList().isEmpty());
    std::vector<AcDbObjectId> ids{AcDbObjectId()};
    EXPECT_EQ(EquipmentListMethods::GetAllBlockReferences(ids, nullptr), 124);
    EXPECT_TRUE(ids.empty());
    // The document is set back so that later steps of the fixture have a drawing again.
    zhost::setCurrentDocument(document());
}

TEST_F(EquipmentListTest, CollectsBlockReferencesInOrderSkippingOthersAndErased)
{
    // Model space order is a, a line, the tagless "Other" block, then c, which is erased next.
    const AcDbObjectId a = device(L"A", L"Acme A");
    line(0, 0);
    const AcDbObjectId b = insertBlock(L"Other", 0, 0, {});
    const AcDbObjectId c = device(L"C", L"Acme C");
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, c, AcDb::kForWrite), Acad::eOk);
    entity->erase();
    entity->close();

    std::vector<AcDbObjectId> ids;
    EXPECT_EQ(EquipmentListMethods::GetAllBlockReferences(ids, nullptr), Acad::eOk);
    // Only block references count, the tagless one included: the line and the erased device are
    // left out, and drawing order is kept.
    EXPECT_EQ(ids, (std::vector<AcDbObjectId>{a, b}));

    // A given record is walked directly and stays open for its caller.
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead), Acad::eOk);
    table->close();
    // The record opened for read is walked as given, and closing it is left to the test.
    EXPECT_EQ(EquipmentListMethods::GetAllBlockReferences(ids, space), Acad::eOk);
    EXPECT_EQ(ids, (std::vector<AcDbObjectId>{a, b}));
    EXPECT_TRUE(space->isReadEnabled());
    space->close();
}

TEST_F(EquipmentListTest, HandleItemClassifiesByTagPriority)
{
    // A block carrying both PATCHNAME and SYSNAME is classified as a Device named S.
    const AcDbObjectId both =
        insertBlock(L"Both", 0, 0, {{L"PATCHNAME", L"P"}, {L"SYSNAME", L"S"}});
    const AcDbObjectId other = insertBlock(L"Other", 0, 0, {{L"NAME", L"x"}});
    const AcDbObjectId plain = line(0, 0);
    const AcDbObjectId side = rackView(L"R1", L"SIDE", L"10", L"600", 60);
    const AcDbObjectId lowerSide = rackView(L"R2", L"side", L"10", L"600", 60);

    EXPECT_EQ(EquipmentListMethods::HandleItem(both).Type, "Device");
    EXPECT_EQ(EquipmentListMethods::HandleItem(both).Sysname, "S");
    // A block with none of the known name tags reads Type "not_zenta"; a line and a null id give a
    // row with every field empty.
    EXPECT_EQ(rowText(EquipmentListMethods::HandleItem(other)), "|not_zenta||||||||||||");
    EXPECT_EQ(rowText(EquipmentListMethods::HandleItem(plain)), "|||||||||||||");
    EXPECT_EQ(rowText(EquipmentListMethods::HandleItem(AcDbObjectId())), "|||||||||||||");
    // View matching is case-sensitive: "SIDE" gives "Rack Side", while "side" falls back to
    // "Rack".
    EXPECT_EQ(EquipmentListMethods::HandleItem(side).Type, "Rack Side");
    EXPECT_EQ(EquipmentListMethods::HandleItem(lowerSide).Type, "Rack");
}

// Storing assignments and building the list, also the build that makes the library's tables,
// print nothing: the normal path has no debug output.
TEST_F(EquipmentListTest, AssignmentWritesAndListBuildsPrintNothing)
{
    // The catalogue is built before capture starts, so only assignment writes and list builds are
    // checked.
    withSampleCatalogue();
    // Flushing first keeps earlier buffered output out of the capture; the flushes before reading
    // make sure everything written so far is caught.
    std::cout.flush();
    std::cerr.flush();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const AcDbObjectId id = device(L"CAM1", L"Acme C1", {{L"LOCATION", L"Stage"}});
    setAssignments(id, {assignment("Mounts", "Wall mount", "1")});
    const std::vector<std::string> first = list();
    const std::vector<std::string> second = list();
    std::cout.flush();
    std::cerr.flush();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    // Two rows: the device CAM1 and the merged "Mounts" assignment. The second build must give the
    // same rows as the first.
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second, first);
}

} // namespace
