// Free placement: one picked device dragged as a rectangle and dropped inside a rack view (at
// the unit under the drop, with a copy in the side view) or anywhere else.
#include "cableprobe.h"
#include "rackprobe.h"

#include <algorithm>

#include "pluginprobe.h"

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Racks/RackMethods.h"
#include "GUI/autocad_get.h"
#include "fillrack_support.h"

using namespace racks;

namespace {

std::string point(double x, double y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

::testing::AssertionResult near(const AcGePoint3d& actual, double x, double y)
{
    // Compares x and y only, within 1e-6, and reports both points on failure so a mismatch shows
    // the actual position.
    if (std::abs(actual.x - x) < 1e-6 && std::abs(actual.y - y) < 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ") is not (" << x << ", " << y << ")";
}

// Lower-left corners of R1's three views. Rear is 200 - 24.13, and side is 100 - 30 for a view 60
// wide. The views are 12 units of 4.4, so they run from y = -52.8 up to 0.
const double kFrontX = -24.13;
const double kSideX = 70;
const double kRearX = 175.87;
const double kBaseY = -52.8;

class DrawFreeTest : public ZentaTest
{
protected:
    // Three views of the same 12-unit rack R1, then the two-unit AMP at 450,0 and the two-unit
    // patch panel PP2 at 500,0. Every test picks these by those points.
    void SetUp() override
    {
        ZentaTest::SetUp();
        zentatest::buildSampleCatalogue();
        drawRack("Front", "R1", "12", "0,0");
        drawRack("Side", "R1", "12", "100,0");
        drawRack("Rear", "R1", "12", "200,0");
        placeDeviceBlock(L"AMP", L"Orbilon OB-AMP2", 450, 0);
        placePatchPanel(L"PP2", L"19", L"2", L"", 500, 0);
    }

    // Picks the block at `pick`, drops the rectangle at `drop`.
    void drawFree(const std::string& pick, const std::string& drop)
    {
        // DrawFree takes both inputs in order: the pick that chooses the block, then the drop
        // point or "escape".
        zhost::pushInput({"pick " + pick, drop});
        RackMethods::DrawFree();
    }
};

} // namespace

TEST_F(DrawFreeTest, RectangleHasTheDeviceSize)
{
    struct Case
    {
        const char* pick;
        const char* block;
        double w;
        double h;
    };
    // Width and height are the rectangle's far corner, vertex 2: 48.3 by 8.8 for AMP and 48.26 by
    // 8.8 for the 19" two-unit panel. Each call defines its own numbered temporary block.
    const Case cases[] = {{"450,0", "drawfree_temp_rectangle_1", 48.3, 8.8},
                          {"500,0", "drawfree_temp_rectangle_2", 48.26, 8.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick);
        const std::string before = zhost::dumpDocument();
        drawFree(c.pick, "escape");
        // Escape at the drop prompt cancels the command after the rectangle was already defined.
        EXPECT_NE(printed().find("\nOperation has been cancelled."), std::string::npos);
        const Definition d = readDefinition(zentatest::blockId(database(), c.block));
        ASSERT_EQ(d.polylines, 1);
        ASSERT_EQ(d.polylineVertices.size(), 4u);
        EXPECT_NEAR(d.polylineVertices[2].x, c.w, 1e-9);
        EXPECT_NEAR(d.polylineVertices[2].y, c.h, 1e-9);
    }
    // Nothing was erased or drawn in model space.
    EXPECT_TRUE(copiesOf("SYSNAME", "AMP").empty());
    // The only block of AMP is still the schematic one, with its location untouched.
    EXPECT_EQ(referencesWith("SYSNAME", "AMP")[0].attribute("LOCATION"), "Schematic");
}

TEST_F(DrawFreeTest, DropInAFrontViewTakesTheUnitUnderThePoint)
{
    struct Case
    {
        double above;
        int unit;
    };
    // Offsets from the base line. With 4.4 per unit, they show the drop taking the nearest unit
    // boundary: 2.2 is exactly half a unit and goes to unit 2, 2.1 stays at unit 1, and 4.5 is
    // just past unit 2's base.
    for (const Case& c : {Case{4.5, 2}, Case{2.2, 2}, Case{2.1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.above);
        drawFree("450,0", point(kFrontX + 1, kBaseY + c.above));
        const std::vector<BlockReference> copies = copiesOf("SYSNAME", "AMP");
        ASSERT_EQ(copies.size(), 2u);
        const std::string location = "R1, Unit " + std::to_string(c.unit) + ", FRONT";
        // The front copy stands at the exact drop point, not snapped to the unit.
        EXPECT_TRUE(near(copies[0].position, kFrontX + 1, kBaseY + c.above));
        // The side copy stands at the same unit against the front line.
        EXPECT_TRUE(near(copies[1].position, kSideX, kBaseY + (c.unit - 1) * 4.4));
        for (const BlockReference& ref : referencesWith("SYSNAME", "AMP"))
            EXPECT_EQ(ref.attribute("LOCATION"), location);
        const Definition side = readDefinition(copies[1].blockId);
        // The side copy is 40 wide, AMP's depth, not its 48.3 front width.
        EXPECT_NEAR(side.polylineVertices[2].x, 40, 1e-9);
    }
    // The dragged rectangles left the drawing; their definitions stay.
    for (const BlockReference& ref : blockReferences(database()))
        EXPECT_EQ(ref.block.find("drawfree_temp_rectangle"), std::string::npos);
}

TEST_F(DrawFreeTest, DropInARearViewCopiesAgainstTheRearLine)
{
    // 9 / 4.4 is about 2.05, which rounds to 2 units above the base, so the drop lands on unit 3.
    drawFree("450,0", point(kRearX, kBaseY + 9));
    const std::vector<BlockReference> copies = copiesOf("SYSNAME", "AMP");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(near(copies[0].position, kRearX, kBaseY + 9));
    // The side copy stands against the rear line: 70 + 60 - 40 = 90. It snaps to unit 3's base, 2
    // × 4.4 = 8.8 above the base line.
    EXPECT_TRUE(near(copies[1].position, kSideX + 60 - 40, kBaseY + 8.8));
    EXPECT_EQ(copies[0].attribute("LOCATION"), "R1, Unit 3, REAR");
    EXPECT_EQ(copies[1].attribute("LOCATION"), "R1, Unit 3, REAR");
}

TEST_F(DrawFreeTest, DropInTheSideViewMakesOneVisibleCopy)
{
    // 20 / 4.4 is about 4.55, which rounds to 5, giving unit 6. A drop in the side view gives no
    // front or rear copy.
    drawFree("450,0", point(kSideX + 5, kBaseY + 20));
    const std::vector<BlockReference> copies = copiesOf("SYSNAME", "AMP");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].attribute("LOCATION"), "R1, Unit 6, SIDE");
    const Definition d = readDefinition(copies[0].blockId);
    EXPECT_NEAR(d.polylineVertices[2].x, 40, 1e-9);
    // Unlike the side copy made beside a front or rear drop, this copy shows its name.
    EXPECT_FALSE(d.attributes[0].invisible);
}

TEST_F(DrawFreeTest, DropsOutsideTheUnitsArePlacedOutsideEveryRack)
{
    struct Case
    {
        const char* name;
        double x;
        double y;
    };
    // Points outside the 12 units: below the base line, 4 above the top edge at y = 0, and far
    // from every view.
    const Case cases[] = {
        {"on the caption", 0, kBaseY - 3.5}, {"on the name", 0, 4}, {"outside", 300, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawFree("450,0", point(c.x, c.y));
        const std::vector<BlockReference> copies = copiesOf("SYSNAME", "AMP");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_TRUE(near(copies[0].position, c.x, c.y));
        for (const BlockReference& ref : referencesWith("SYSNAME", "AMP"))
            EXPECT_EQ(ref.attribute("LOCATION"), "");
        const Definition d = readDefinition(copies[0].blockId);
        // Off the rack, the copy keeps the front width, 48.3.
        EXPECT_NEAR(d.polylineVertices[2].x, 48.3, 1e-9);
    }
}

// A rack's size is read as the FillRack window reads it: a whole number of units from 1 to 999.
// A drop on a rack without one lands outside every rack.
TEST_F(DrawFreeTest, ARackWithoutAWholeSizeTakesNoDrop)
{
    struct Case
    {
        const wchar_t* size;
        const char* location;
    };
    // Only sizes written as whole numbers from 1 to 999 let the drop at 9 above the base reach
    // unit 3. "12.5", "1000" and "3e1" leave the location empty.
    const Case cases[] = {{L"12", "R1, Unit 3, FRONT"},
                          {L"999", "R1, Unit 3, FRONT"},
                          {L"12.5", ""},
                          {L"1000", ""},
                          {L"3e1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.size).toStdString());
        // The size is written on every view of R1, so no view keeps a valid size.
        for (const BlockReference& view : referencesWith("RACKNAME", "R1")) {
            AcDbBlockReference* reference = nullptr;
            ASSERT_EQ(acdbOpenObject(reference, view.id, AcDb::kForWrite), Acad::eOk);
            StaticGeometry::SetAttributeValue(reference, L"SIZE", c.size);
            reference->close();
        }
        drawFree("450,0", point(kFrontX + 1, kBaseY + 9));
        for (const BlockReference& ref : referencesWith("SYSNAME", "AMP"))
            EXPECT_EQ(ref.attribute("LOCATION"), c.location);
    }
}

TEST_F(DrawFreeTest, MovingAnExistingCopyLeavesOneCopyAndItsSideCopy)
{
    // The first drop makes a front copy and a side copy. The second drop picks that front copy at
    // its own base point.
    drawFree("450,0", point(kFrontX, kBaseY));
    ASSERT_EQ(copiesOf("SYSNAME", "AMP").size(), 2u);
    // 22 / 4.4 = 5 units up, giving unit 6. The count stays at two, so the old pair is replaced
    // rather than added to.
    drawFree(point(kFrontX, kBaseY), point(kFrontX, kBaseY + 22));
    const std::vector<BlockReference> copies = copiesOf("SYSNAME", "AMP");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].attribute("LOCATION"), "R1, Unit 6, FRONT");
    EXPECT_TRUE(near(copies[1].position, kSideX, kBaseY + 22));
}

TEST_F(DrawFreeTest, RackWithoutSideViewGetsOnlyTheDroppedCopy)
{
    drawRack("Front", "R2", "12", "0,-200");
    // R2 has only a front view, so no side copy is made. The drop at R2's base is unit 1.
    drawFree("500,0", point(kFrontX, -200 + kBaseY));
    const std::vector<BlockReference> copies = copiesOf("PATCHNAME", "PP2");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].attribute("LOCATION"), "R2, Unit 1, FRONT");
    EXPECT_EQ(copies[0].attribute("PATCHHEIGHT"), "2");
}

TEST_F(DrawFreeTest, PickThatIsNoDeviceEndsSilently)
{
    const std::string before = zhost::dumpDocument();
    // 0,0 hits R1's front view, which is not a device. The command ends before asking for the
    // drop, so "10,10" stays queued.
    zhost::pushInput({"pick 0,0", "10,10"});
    RackMethods::DrawFree();
    EXPECT_EQ(zhost::dumpDocument(), before);
    EXPECT_EQ(zhost::remainingInput(), (std::vector<std::string>{"10,10"}));
    zhost::clearInput();
    // An empty pick leaves the document as it was.
    zhost::pushInput({"pick 900,900"});
    RackMethods::DrawFree();
    EXPECT_EQ(zhost::dumpDocument(), before);
}

TEST_F(DrawFreeTest, RefusedNameStopsWithOneMessageAndChangesNothing)
{
    // A device placed before, then renamed to a name no block can take; a cable names it.
    drawFree("450,0", point(kFrontX, kBaseY + 4.4));
    // Renaming reaches the original and both copies, which is why three blocks named AMP/1 are
    // expected below.
    EquipmentListMethods::UpdateEquipmentItem(
        EquipmentListMethods::HandleItem(referencesWith("SYSNAME", "AMP")[0].id), "AMP/1");
    const AcDbObjectId text = zentatest::addCableText(L"W1", 800, 0, L"W1", L"CAM|SDI|1||Hall|Cam",
                                                      L"AMP/1|XLR|1||R1, Unit 2, FRONT|Orbilon");
    const std::vector<BlockReference> before = referencesWith("SYSNAME", "AMP/1");
    ASSERT_EQ(before.size(), 3u);
    const std::string reportBefore = zentatest::xdataItems(text, L"QORMMarkCablesReport").at(2);

    // One drop inside the rack and one outside it. Each must print the refusal exactly once and
    // change no block, location or cable report.
    for (const std::string& drop : {point(kFrontX, kBaseY + 22), point(300, 300)}) {
        SCOPED_TRACE(drop);
        zhost::clearTranscript();
        drawFree("450,0", drop);
        const std::string out = printed();
        const std::string message = "\nCannot create the block definition. Operation stopped.\n";
        const size_t first = out.find(message);
        EXPECT_NE(first, std::string::npos);
        // The search restarts one past the first hit, so any second copy of the message fails the
        // test.
        EXPECT_EQ(out.find(message, first + 1), std::string::npos) << out;

        const std::vector<BlockReference> after = referencesWith("SYSNAME", "AMP/1");
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            // Same object ids in the same order, so nothing was erased and redrawn.
            EXPECT_EQ(after[i].id, before[i].id);
            EXPECT_EQ(after[i].attribute("LOCATION"), "R1, Unit 2, FRONT");
        }
        EXPECT_EQ(zentatest::xdataItems(text, L"QORMMarkCablesReport").at(2), reportBefore);
    }
}

TEST_F(DrawFreeTest, CableEndsFollowTheDevice)
{
    zentatest::addCableText(L"W1", 800, 0, L"W1", L"CAM|SDI|1||Hall|Cam",
                            L"AMP|XLR|1||Schematic|Orbilon OB-AMP2");
    // 4.4 above the base is unit 2. The cable's in end follows the device, and its out end, not a
    // device block, keeps "Hall".
    drawFree("450,0", point(kFrontX, kBaseY + 4.4));
    QList<CableItem> cables = AutoCAD_Get::GetCableList();
    ASSERT_EQ(cables.size(), 1);
    EXPECT_EQ(cables[0].LocationIn, "R1, Unit 2, FRONT");
    EXPECT_EQ(cables[0].LocationOut, "Hall");

    // Dropped outside every rack, the end loses its location as the blocks do.
    drawFree("450,0", point(300, 300));
    cables = AutoCAD_Get::GetCableList();
    ASSERT_EQ(cables.size(), 1);
    EXPECT_EQ(cables[0].LocationIn, "");
}
