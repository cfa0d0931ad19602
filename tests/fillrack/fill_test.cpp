// Rack filling: devices and panels of the schematic drawn into the views of a rack, stacked
// from the start unit, their locations written back to every block of the device.
#include "rackprobe.h"

#include <algorithm>

#include "pluginprobe.h"

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Racks/RackMethods.h"
#include "GUI/autocad_get.h"
#include "fillrack_support.h"

using namespace racks;

namespace {

BlockReference original(const std::string& tag, const std::string& name)
{
    for (const BlockReference& ref : referencesWith(tag, name)) {
        if (!isCopy(ref))
            return ref;
    }
    return {};
}

Rack rackNamed(const QString& name)
{
    Rack rack;
    rack.name = name;
    return rack;
}

// Selects the blocks at the points (picks), then ends the selection.
void selectBlocks(const std::vector<std::string>& points)
{
    for (const std::string& p : points)
        zhost::pushInput("pick " + p);
    zhost::pushInput("enter");
}

::testing::AssertionResult near(const AcGePoint3d& actual, double x, double y)
{
    if (std::abs(actual.x - x) < 1e-6 && std::abs(actual.y - y) < 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ") is not (" << x << ", " << y << ")";
}

// Rack R1, 12 units: front, side (600 mm deep) and rear views; devices DSP (one unit) and AMP
// (two units) and the patch panel PP1 (one unit).
void drawRackAndDevices()
{
    drawRack("Front", "R1", "12", "0,0");
    drawRack("Side", "R1", "12", "100,0");
    drawRack("Rear", "R1", "12", "200,0");
    placeDeviceBlock(L"DSP", L"Orbilon OB-DSP16", 400, 0, {L"OPT-AES67", L"OPT-X"}, {L"OPT-AEC"});
    placeDeviceBlock(L"AMP", L"Orbilon OB-AMP2", 450, 0);
    placePatchPanel(L"PP1", L"19", L"1", L"3\"", 500, 0);
}

class FillRackTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        zentatest::buildSampleCatalogue();
        drawRackAndDevices();
    }
};

// Base points (lower left corners) of R1's views.
const double kFrontX = -24.13;
const double kSideX = 70;
const double kRearX = 175.87;
const double kBaseY = -52.8;

} // namespace

TEST_F(FillRackTest, FrontAndSideStackTwoDevicesAndAPanel)
{
    selectBlocks({"400,0", "450,0", "500,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "FS");

    struct Expected
    {
        const char* tag;
        const char* name;
        double y;
        const char* location;
        double depth;
    };
    const Expected cases[] = {
        {"SYSNAME", "DSP", kBaseY, "R1, Unit 1, FRONT", 28},
        {"SYSNAME", "AMP", kBaseY + 4.4, "R1, Unit 2, FRONT", 40},
        {"PATCHNAME", "PP1", kBaseY + 13.2, "R1, Unit 4, FRONT", 7.62},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BlockReference> copies = copiesOf(c.tag, c.name);
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_TRUE(near(copies[0].position, kFrontX, c.y));
        EXPECT_TRUE(near(copies[1].position, kSideX, c.y));
        for (const BlockReference& copy : copies)
            EXPECT_EQ(copy.attribute("LOCATION"), c.location);
        EXPECT_EQ(original(c.tag, c.name).attribute("LOCATION"), c.location);

        // The side copy is as wide as the device is deep, its name hidden.
        const Definition side = readDefinition(copies[1].blockId);
        ASSERT_EQ(side.polylines, 1);
        EXPECT_NEAR(side.polylineVertices[2].x, c.depth, 1e-9);
        EXPECT_EQ(side.polylineLayer, "RackDeviceBorder");
        ASSERT_FALSE(side.attributes.empty());
        EXPECT_TRUE(side.attributes[0].invisible);
        const Definition front = readDefinition(copies[0].blockId);
        EXPECT_FALSE(front.attributes[0].invisible);
        EXPECT_EQ(front.attributes[0].layer, "RackDeviceSysname");
    }
    EXPECT_EQ(copiesOf("SYSNAME", "DSP")[0].block, "DSP_1");
    EXPECT_EQ(copiesOf("SYSNAME", "DSP")[1].block, "DSP_2");
}

TEST_F(FillRackTest, DeviceCopyCarriesItsAttributesInOrder)
{
    selectBlocks({"400,0", "500,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "3", "F");
    const std::vector<BlockReference> dsp = copiesOf("SYSNAME", "DSP");
    ASSERT_EQ(dsp.size(), 1u);
    EXPECT_EQ(dsp[0].tags(),
              (std::vector<std::string>{"SYSNAME", "LOCATION", "RACK", "MODEL", "IP", "USER",
                                        "POWER", "HARD OPTION 1", "HARD OPTION 2", "OPTION 1"}));
    EXPECT_EQ(dsp[0].attribute("MODEL"), "Orbilon OB-DSP16");
    EXPECT_EQ(dsp[0].attribute("USER"), "Yes");
    EXPECT_EQ(dsp[0].attribute("HARD OPTION 2"), "OPT-X");
    EXPECT_EQ(dsp[0].attribute("OPTION 1"), "OPT-AEC");
    EXPECT_EQ(dsp[0].attribute("IP"), "10.0.0.1");
    EXPECT_EQ(dsp[0].attribute("LOCATION"), "R1, Unit 3, FRONT");
    EXPECT_TRUE(near(dsp[0].position, kFrontX, kBaseY + 8.8));
    const Definition d = readDefinition(dsp[0].blockId);
    EXPECT_EQ(d.attributes[7].layer, "Comment");
    EXPECT_NEAR(d.attributes[0].alignment.x, 48.3 / 2, 1e-9);
    EXPECT_NEAR(d.attributes[0].height, 2.5, 1e-9);

    const std::vector<BlockReference> panel = copiesOf("PATCHNAME", "PP1");
    ASSERT_EQ(panel.size(), 1u);
    EXPECT_EQ(panel[0].tags(),
              (std::vector<std::string>{"PATCHNAME", "LOCATION", "RACK", "PATCHWIDTH",
                                        "PATCHHEIGHT", "PATCHDEPTH"}));
    EXPECT_EQ(panel[0].attribute("PATCHDEPTH"), "3\"");
    EXPECT_EQ(panel[0].attribute("LOCATION"), "R1, Unit 4, FRONT");
}

TEST_F(FillRackTest, ViewCodesChooseTheViewsAndTheSideLine)
{
    struct Case
    {
        const char* code;
        std::vector<double> xs; // copies in model-space order of the views
        const char* location;
    };
    const Case cases[] = {
        {"F", {kFrontX}, "R1, Unit 1, FRONT"},
        {"R", {kRearX}, "R1, Unit 1, REAR"},
        {"S", {kSideX}, "R1, Unit 1, SIDE"},
        {"FS", {kFrontX, kSideX}, "R1, Unit 1, FRONT"},
        {"RS", {kSideX + 60 - 40, kRearX}, "R1, Unit 1, REAR"},
        {"SDF", {kSideX + 60 - 40}, "R1, Unit 1, SIDE"},
        {"FR", {kFrontX, kRearX}, "R1, Unit 1, REAR"},
        {"FRS", {kFrontX, kSideX, kRearX}, "R1, Unit 1, REAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        selectBlocks({"450,0"});
        AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", c.code);
        const std::vector<BlockReference> copies = copiesOf("SYSNAME", "AMP");
        ASSERT_EQ(copies.size(), c.xs.size());
        for (size_t i = 0; i < copies.size(); ++i)
            EXPECT_TRUE(near(copies[i].position, c.xs[i], kBaseY));
        // Every block of the device ends with the location of the last view drawn.
        EXPECT_EQ(original("SYSNAME", "AMP").attribute("LOCATION"), c.location);
    }
}

TEST_F(FillRackTest, FillingAgainReplacesTheOldCopies)
{
    selectBlocks({"400,0", "450,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "FS");
    // The copy of DSP in the front view is selected this time, with AMP.
    selectBlocks({std::to_string(kFrontX) + "," + std::to_string(kBaseY), "450,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "5", "F");

    const std::vector<BlockReference> dsp = copiesOf("SYSNAME", "DSP");
    ASSERT_EQ(dsp.size(), 1u);
    EXPECT_TRUE(near(dsp[0].position, kFrontX, kBaseY + 4 * 4.4));
    EXPECT_EQ(dsp[0].attribute("LOCATION"), "R1, Unit 5, FRONT");
    const std::vector<BlockReference> amp = copiesOf("SYSNAME", "AMP");
    ASSERT_EQ(amp.size(), 1u);
    EXPECT_EQ(amp[0].attribute("LOCATION"), "R1, Unit 6, FRONT");
    EXPECT_EQ(original("SYSNAME", "DSP").attribute("LOCATION"), "R1, Unit 5, FRONT");
}

TEST_F(FillRackTest, DeviceNoViewReceivesKeepsItsCopiesAndLocation)
{
    selectBlocks({"450,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "2", "F");
    drawRack("Front", "R2", "12", "0,-200");
    for (const char* code : {"R", "S", ""}) {
        SCOPED_TRACE(code);
        selectBlocks({"450,0"});
        AutoCAD_Create::DrawFillRack(rackNamed("R2"), "1", code);
        // And a rack that is not in the drawing at all.
        selectBlocks({"450,0"});
        AutoCAD_Create::DrawFillRack(rackNamed("R9"), "1", "F");
        const std::vector<BlockReference> amp = copiesOf("SYSNAME", "AMP");
        ASSERT_EQ(amp.size(), 1u);
        EXPECT_EQ(amp[0].attribute("LOCATION"), "R1, Unit 2, FRONT");
        EXPECT_EQ(original("SYSNAME", "AMP").attribute("LOCATION"), "R1, Unit 2, FRONT");
    }
}

TEST_F(FillRackTest, RacksForeignBlocksAndRepeatedNamesAreSkipped)
{
    placeDeviceBlock(L"DSP", L"Orbilon OB-DSP16", 600, 0);
    placeBlock(L"Foreign", {{0, 0, 10, 0}}, AcGePoint3d(700, 0, 0), {});
    selectBlocks({"0,0", "700,0", "400,0", "600,0", "450,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "F");
    EXPECT_EQ(copiesOf("SYSNAME", "DSP").size(), 1u);
    const std::vector<BlockReference> amp = copiesOf("SYSNAME", "AMP");
    ASSERT_EQ(amp.size(), 1u);
    EXPECT_EQ(amp[0].attribute("LOCATION"), "R1, Unit 2, FRONT");
    EXPECT_EQ(zentatest::blockDefinitions(database()).size(), 3u + 3u + 2u);
}

TEST_F(FillRackTest, FractionalAndUnknownHeights)
{
    // 110 mm takes 3 units; a device the catalogue does not know takes none.
    zentatest::buildCatalogueFile("Testco.xml",
                                  "CREATE TABLE Full_Table (id INTEGER PRIMARY KEY, Manufacturer "
                                  "TEXT, Model TEXT, Width NUMERIC, Height NUMERIC, Depth "
                                  "NUMERIC);"
                                  "INSERT INTO Full_Table (Manufacturer, Model, Width, Height, "
                                  "Depth) VALUES ('Testco', 'T110', 110, 110, 100);");
    placeDeviceBlock(L"T", L"Testco T110", 600, 0);
    placeDeviceBlock(L"U", L"Nobody N1", 650, 0);
    selectBlocks({"600,0", "650,0", "450,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "F");
    EXPECT_EQ(copiesOf("SYSNAME", "T")[0].attribute("LOCATION"), "R1, Unit 1, FRONT");
    EXPECT_EQ(copiesOf("SYSNAME", "U")[0].attribute("LOCATION"), "R1, Unit 4, FRONT");
    EXPECT_EQ(copiesOf("SYSNAME", "AMP")[0].attribute("LOCATION"), "R1, Unit 4, FRONT");
    // A narrow device gets the small name text.
    const Definition t = readDefinition(copiesOf("SYSNAME", "T")[0].blockId);
    EXPECT_NEAR(t.attributes[0].height, 1.8, 1e-9);
}

TEST_F(FillRackTest, NameTheHostRefusesLeavesTheDrawingUnchanged)
{
    placeDeviceBlock(L"BAD\nNAME", L"Orbilon OB-DSP16", 600, 0);
    const std::string before = zhost::dumpDocument();
    selectBlocks({"600,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "FS");
    EXPECT_NE(printed().find("\nCannot create the block definition. Operation stopped.\n"),
              std::string::npos);
    EXPECT_EQ(zhost::dumpDocument(), before);
}

namespace {

// How often the refusal of a block name was printed.
int refusals(const std::string& printed)
{
    const std::string message = "\nCannot create the block definition. Operation stopped.\n";
    int count = 0;
    for (size_t at = printed.find(message); at != std::string::npos;
         at = printed.find(message, at + 1))
        ++count;
    return count;
}

// Renames every block of a device and its cable ends, as the Schemes Manager's rename does.
void rename(const std::string& tag, const std::string& name, const std::string& newName)
{
    const BlockReference block = original(tag, name);
    EquipmentListMethods::UpdateEquipmentItem(EquipmentListMethods::HandleItem(block.id), newName);
}

} // namespace

TEST_F(FillRackTest, RefusedNameOverExistingCopiesKeepsThemAndTheLocation)
{
    // Filled from unit 2, renamed to a name no block can take, filled again from unit 5.
    selectBlocks({"450,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "2", "F");
    rename("SYSNAME", "AMP", "AMP/1");
    const std::string before = zhost::dumpDocument();
    selectBlocks({"450,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "5", "F");

    EXPECT_EQ(refusals(printed()), 1);
    EXPECT_EQ(zhost::dumpDocument(), before);
    const std::vector<BlockReference> copies = copiesOf("SYSNAME", "AMP/1");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(near(copies[0].position, kFrontX, kBaseY + 4.4));
    EXPECT_EQ(copies[0].attribute("LOCATION"), "R1, Unit 2, FRONT");
    EXPECT_EQ(original("SYSNAME", "AMP/1").attribute("LOCATION"), "R1, Unit 2, FRONT");
}

TEST_F(FillRackTest, RefusedNameBesideOthersTakesNoUnitAndKeepsItsCopies)
{
    selectBlocks({"450,0", "400,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "FS");
    rename("SYSNAME", "AMP", "AMP/1");
    // The refused device first: the next one starts where it would have stood.
    selectBlocks({"450,0", "400,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "6", "FS");

    EXPECT_EQ(refusals(printed()), 2); // once per view
    const std::vector<BlockReference> amp = copiesOf("SYSNAME", "AMP/1");
    ASSERT_EQ(amp.size(), 2u);
    for (const BlockReference& copy : amp)
        EXPECT_EQ(copy.attribute("LOCATION"), "R1, Unit 1, FRONT");
    EXPECT_TRUE(near(amp[0].position, kFrontX, kBaseY));
    EXPECT_EQ(original("SYSNAME", "AMP/1").attribute("LOCATION"), "R1, Unit 1, FRONT");

    const std::vector<BlockReference> dsp = copiesOf("SYSNAME", "DSP");
    ASSERT_EQ(dsp.size(), 2u);
    EXPECT_TRUE(near(dsp[0].position, kFrontX, kBaseY + 5 * 4.4));
    for (const BlockReference& copy : dsp)
        EXPECT_EQ(copy.attribute("LOCATION"), "R1, Unit 6, FRONT");
}

TEST_F(FillRackTest, EmptySelectionDrawsNothing)
{
    const std::string before = zhost::dumpDocument();
    zhost::pushInput("escape");
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "F");
    EXPECT_NE(printed().find("\nNothing selected.\n"), std::string::npos);
    EXPECT_EQ(zhost::dumpDocument(), before);
}

// ---- Cable ends --------------------------------------------------------------------------

namespace {

// A cable-number text with the cable's report data, as the cable marking leaves it.
AcDbObjectId addCableText(const std::wstring& number, double y, const std::wstring& outEnd,
                          const std::wstring& inEnd)
{
    const AcDbObjectId id = StaticGeometry::AddMText(AcGePoint2d(800, y), AcString(number));
    XDataClass xdata;
    EXPECT_EQ(xdata.AttachXDataToObject(id, AcString(number), AcString(outEnd), AcString(inEnd),
                                        AcString(L"QORMMarkCablesReport")),
              Acad::eOk);
    return id;
}

std::string report(const AcDbObjectId& id)
{
    std::string out;
    for (const std::string& item : zentatest::xdataItems(id, L"QORMMarkCablesReport"))
        out += item + ";";
    return out;
}

} // namespace

TEST_F(FillRackTest, CableEndsOfFilledDevicesTakeTheNewLocations)
{
    const AcDbObjectId w1a = addCableText(L"W1", 0, L"DSP|XLR|1||Schematic|Orbilon OB-DSP16",
                                          L"AMP|XLR|2||Schematic|Orbilon OB-AMP2");
    const AcDbObjectId w1b = addCableText(L"W1", 10, L"DSP|XLR|1||Schematic|Orbilon OB-DSP16",
                                          L"AMP|XLR|2||Schematic|Orbilon OB-AMP2");
    const AcDbObjectId w2 =
        addCableText(L"W2", 20, L"CAM|SDI|1||Hall|Cam", L"AMP|XLR|1||Schematic|Orbilon OB-AMP2");
    const AcDbObjectId w3 =
        addCableText(L"W3", 30, L"CAM|SDI|2||Hall|Cam", L"|XLR|1||Stage|Unknown");
    const AcDbObjectId w4 = addCableText(L"W4", 40, L"CAM|SDI|3||Hall|Cam", L"REC|SDI|1||Hall|Rec");
    const std::string untouched3 = report(w3);
    const std::string untouched4 = report(w4);
    // A device without a name is filled too; it names no cable end.
    placeDeviceBlock(L"", L"Orbilon OB-DSP16", 600, 0);

    selectBlocks({"400,0", "450,0", "600,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "F");

    for (const AcDbObjectId& id : {w1a, w1b})
        EXPECT_EQ(report(id), "1001:QORMMarkCablesReport;1000:W1;"
                              "1000:DSP|XLR|1||R1, Unit 1, FRONT|Orbilon OB-DSP16;"
                              "1000:AMP|XLR|2||R1, Unit 2, FRONT|Orbilon OB-AMP2;");
    EXPECT_EQ(report(w2), "1001:QORMMarkCablesReport;1000:W2;1000:CAM|SDI|1||Hall|Cam;"
                          "1000:AMP|XLR|1||R1, Unit 2, FRONT|Orbilon OB-AMP2;");
    EXPECT_EQ(report(w3), untouched3);
    EXPECT_EQ(report(w4), untouched4);

    const QList<CableItem> cables = AutoCAD_Get::GetCableList();
    ASSERT_EQ(cables.size(), 4);
    EXPECT_EQ(cables[0].LocationOut, "R1, Unit 1, FRONT");
    EXPECT_EQ(cables[0].LocationIn, "R1, Unit 2, FRONT");
    EXPECT_EQ(cables[2].LocationIn, "Stage");
}

// ---- One fill of many devices against one fill per device ------------------------------------

namespace {

std::wstring modelOfD(int k)
{
    return k % 2 == 0 ? L"Orbilon OB-DSP16" : L"Orbilon OB-AMP2";
}

std::wstring endOf(int k, const wchar_t* port)
{
    return L"D" + std::to_wstring(k) + L"|XLR|" + port + L"||Schematic|" + modelOfD(k);
}

// Beside the fixture's drawing: devices D0 to D7 (DSP, one unit, and AMP, two units, in turn) at
// x = 600, 650, ..., each with a second schematic block 100 below; D1, D2 and D4 filled into
// the front view of rack R2 before, D4 then renamed to a name no block can take; cables chained
// from D0 to D7 and back to D0, from each device to EXT, and from D2 to itself.
void drawScene()
{
    drawRack("Front", "R2", "12", "0,-200");
    for (int k = 0; k < 8; ++k) {
        const std::wstring name = L"D" + std::to_wstring(k);
        placeDeviceBlock(name, modelOfD(k), 600 + 50 * k, 0);
        placeDeviceBlock(name, modelOfD(k), 600 + 50 * k, -100);
    }
    selectBlocks({"650,0", "700,0", "800,0"});
    AutoCAD_Create::DrawFillRack(rackNamed("R2"), "1", "F");
    EquipmentListMethods::UpdateEquipmentItem(
        EquipmentListMethods::HandleItem(original("SYSNAME", "D4").id), "D4/x");
    for (int k = 0; k < 8; ++k) {
        const std::wstring number = std::to_wstring(k);
        addCableText(L"W" + number, 10.0 * k, endOf(k, L"1"), endOf((k + 1) % 8, L"2"));
        addCableText(L"X" + number, 100 + 10.0 * k, endOf(k, L"3"), L"EXT|XLR|1||Hall|Ext");
    }
    addCableText(L"L2", 200, endOf(2, L"4"), endOf(2, L"5"));
    // A rack view the builder could not have drawn: its name holds the report data's separator.
    placeBlock(L"PipeRack",
               {{-24.13, 0, 24.13, 0},
                {24.13, 0, 24.13, -52.8},
                {24.13, -52.8, -24.13, -52.8},
                {-24.13, -52.8, -24.13, 0}},
               AcGePoint3d(0, -400, 0),
               {{L"RACKNAME", L"R|9"}, {L"RACKVIEW", L"FRONT"}, {L"SIZE", L"12"}});
}

} // namespace

TEST_F(FillRackTest, OneFillOfManyDevicesEqualsOneFillPerDevice)
{
    struct Pick
    {
        std::string at;
        int units; // the units the device takes; 0 for a name the host refuses
    };
    const Pick picks[] = {
        {"750,0", 2},                                                       // D3
        {"600,-100", 1},                                                    // D0, its second block
        {"850,0", 2},                                                       // D5
        {"800,0", 0},                                                       // D4/x
        {std::to_string(kFrontX) + "," + std::to_string(-200 + kBaseY), 2}, // D1's copy in R2
        {"900,0", 1},                                                       // D6
        {"700,0", 1},                                                       // D2
        {"950,0", 2},                                                       // D7
        {"500,0", 1},                                                       // PP1
        {"400,0", 1},                                                       // DSP
    };
    std::vector<std::string> all;
    for (const Pick& pick : picks)
        all.push_back(pick.at);
    struct Case
    {
        const char* rack;
        const char* code;
    };
    for (const Case& c : {Case{"R1", "FS"}, Case{"R|9", "F"}}) {
        SCOPED_TRACE(c.rack);
        AcApDocument* oneByOne = zhost::newDocument(L"OneByOne.dwg", true);
        drawRackAndDevices();
        drawScene();
        int start = 1;
        for (const Pick& pick : picks) {
            selectBlocks({pick.at});
            AutoCAD_Create::DrawFillRack(rackNamed(c.rack), QString::number(start), c.code);
            start += pick.units;
        }
        const std::string expected = zhost::dumpDocument(oneByOne);

        zhost::newDocument(L"Together.dwg", true);
        drawRackAndDevices();
        drawScene();
        selectBlocks(all);
        AutoCAD_Create::DrawFillRack(rackNamed(c.rack), "1", c.code);
        EXPECT_EQ(zhost::dumpDocument(), expected);
    }

    // And what that is: a cable between two filled devices shows both new places.
    zhost::setCurrentDocument(document());
    drawScene();
    selectBlocks(all);
    AutoCAD_Create::DrawFillRack(rackNamed("R1"), "1", "FS");
    const QList<CableItem> cables = AutoCAD_Get::GetCableList();
    ASSERT_GE(cables.size(), 1);
    EXPECT_EQ(cables[0].CableNumber, "W0");
    EXPECT_EQ(cables[0].LocationOut, "R1, Unit 3, FRONT");
    EXPECT_EQ(cables[0].LocationIn, "R1, Unit 6, FRONT");
    EXPECT_EQ(copiesOf("SYSNAME", "D1").size(), 2u);
    EXPECT_EQ(copiesOf("SYSNAME", "D4/x").size(), 1u);
}
