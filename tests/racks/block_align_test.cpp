// Block alignment: a chain of blocks in name order below or to the right of a reference block.
#include "rackprobe.h"

#include <limits>

#include "Classes/AutoCAD/AutoCADBlocksAlign.h"
#include "drawingbuilder.h"
#include "drawingprobe.h"

using namespace racks;

namespace {

class BlockAlignTest : public ZentaTest
{
};

// Picks the reference at its top left corner, then each block the same way, then Enter.
void selectFor(const AcGePoint3d& reference, const std::vector<AcGePoint3d>& blocks)
{
    // BlockAlign reads these inputs in the order they are pushed: the reference point first, then
    // each selection pick, then "enter" to end the selection.
    zhost::pushInput("pick " + std::to_string(reference.x) + "," + std::to_string(reference.y));
    for (const AcGePoint3d& p : blocks)
        zhost::pushInput("pick " + std::to_string(p.x) + "," + std::to_string(p.y));
    zhost::pushInput("enter");
}

} // namespace

TEST_F(BlockAlignTest, VerticalChainInNameOrder)
{
    // REF's frame runs from y = 100 down to y = 80. PJ3 is placed leftmost, so placement order and
    // pick order differ from name order.
    const AcDbObjectId ref = placeDevice(L"REF", 0, 100);
    const AcDbObjectId pj3 = placeDevice(L"PJ3", 50, 0);
    const AcDbObjectId pj1 = placeDevice(L"PJ1", 100, 0);
    const AcDbObjectId pj2 = placeDevice(L"PJ2", 150, 0);
    selectFor({0, 100, 0}, {{50, 0, 0}, {100, 0, 0}, {150, 0, 0}});
    AutoCAD_Create::BlockAlign("Vertical", 20);

    // The lowest vertical line of the reference ends at y = 80: the next insertion point is
    // 22 below it, and each block hangs 20 + 22 below the one before.
    EXPECT_EQ(positionOf(ref), AcGePoint3d(0, 100, 0));
    // The 22 is the distance 20 plus a fixed 2. pj1 sorts first: 80 − 22 = 58. pj2 comes next: 58
    // − 20 (its own height) − 20 − 2 = 16. pj3 follows: 16 − 42 = −26. Every block takes the
    // reference's x = 0.
    EXPECT_EQ(positionOf(pj1), AcGePoint3d(0, 58, 0));
    EXPECT_EQ(positionOf(pj2), AcGePoint3d(0, 16, 0));
    EXPECT_EQ(positionOf(pj3), AcGePoint3d(0, -26, 0));
}

TEST_F(BlockAlignTest, ReferenceStretchedUnequallyIsMeasuredByItsStretchedLines)
{
    const AcDbObjectId ref = placeDevice(L"REF", 0, 100);
    {
        AcDbBlockReference* stretched = nullptr;
        ASSERT_EQ(acdbOpenObject(stretched, ref, AcDb::kForWrite), Acad::eOk);
        // Scaling only y by 2 stretches the 20-high frame to 40, so the measurement has to use the
        // scaled lines rather than the unscaled definition.
        stretched->setScaleFactors(AcGeScale3d(1, 2, 1));
        stretched->close();
    }
    const AcDbObjectId next = placeDevice(L"N", 50, 0);
    selectFor({0, 100, 0}, {{50, 0, 0}});
    AutoCAD_Create::BlockAlign("Vertical", 20);
    // Twice as tall, the reference's lowest vertical line ends at y = 60.
    EXPECT_EQ(positionOf(ref), AcGePoint3d(0, 100, 0));
    // 60 − 20 − 2 = 38, and N's x moves from 50 to the reference's 0.
    EXPECT_EQ(positionOf(next), AcGePoint3d(0, 38, 0));
}

TEST_F(BlockAlignTest, HorizontalRowWithTopsInLine)
{
    // REF's frame spans x = 40 to 50, so it is 10 wide. B is placed left of A, and A sits 7
    // higher, so neither position nor height decides the order.
    const AcDbObjectId ref = placeDevice(L"REF", 40, 100);
    const AcDbObjectId b = placeDevice(L"B", 0, 0);
    const AcDbObjectId a = placeDevice(L"A", 200, 7);
    selectFor({40, 100, 0}, {{0, 0, 0}, {200, 7, 0}});
    AutoCAD_Create::BlockAlign("Horizontal", 20);

    // The reference's right line is at x = 50: the next block stands at 50 + 36.
    EXPECT_EQ(positionOf(ref), AcGePoint3d(40, 100, 0));
    // A sorts before B: 50 + 20 + 16 = 86. A's right line is then at 96, so B lands at 96 + 20 +
    // 16 = 132. Every block takes the reference's y = 100.
    EXPECT_EQ(positionOf(a), AcGePoint3d(86, 100, 0));
    EXPECT_EQ(positionOf(b), AcGePoint3d(132, 100, 0));
}

TEST_F(BlockAlignTest, TypeOtherThanVerticalAlignsHorizontally)
{
    double y = 0;
    // Only the exact string "Vertical" picks the vertical chain, so lowercase "vertical" and the
    // empty string both align horizontally. y steps by 1000 so each round's picks miss the blocks
    // of earlier rounds.
    for (const char* type : {"vertical", "", "Horizontal"}) {
        SCOPED_TRACE(type);
        y += 1000;
        placeDevice(L"REF", 0, y);
        const AcDbObjectId next = placeDevice(L"N", 0, y - 50);
        selectFor({0, y, 0}, {{0, y - 50, 0}});
        // With distance 0, N lands at the reference's right line (x = 10) plus 16, which is 26, at
        // the reference's y.
        AutoCAD_Create::BlockAlign(type, 0);
        // Distance 0 still leaves the constant gap of 16.
        EXPECT_EQ(positionOf(next), AcGePoint3d(26, y, 0));
    }
}

TEST_F(BlockAlignTest, NamesSortByCodeUnitsAndTheReferenceStays)
{
    const AcDbObjectId ref = placeDevice(L"REF", 0, 0);
    const AcDbObjectId lower = placeDevice(L"pj1", 100, 0);
    const AcDbObjectId upper = placeDevice(L"PJ2", 200, 0);
    // The reference itself is in the selection too.
    selectFor({0, 0, 0}, {{100, 0, 0}, {0, 0, 0}, {200, 0, 0}});
    // Names compare by code units, so uppercase "PJ2" precedes "pj1". The reference, though
    // selected, is neither moved nor given a slot in the chain.
    AutoCAD_Create::BlockAlign("Vertical", 0);
    EXPECT_EQ(positionOf(ref), AcGePoint3d(0, 0, 0));
    // PJ2 takes the first slot, 0 − 20 − 2 = −22, and pj1 the next, −22 − 20 − 2 = −44.
    EXPECT_EQ(positionOf(upper), AcGePoint3d(0, -22, 0));
    EXPECT_EQ(positionOf(lower), AcGePoint3d(0, -44, 0));
}

// Each infinite or NaN distance must give the same position as distance 0, that is 0 − 20 − 2 =
// −22.
TEST_F(BlockAlignTest, DistanceThatIsNotFiniteCountsAsZero)
{
    for (double distance :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(distance);
        const AcDbObjectId ref = placeDevice(L"REF", 0, 0);
        const AcDbObjectId next = placeDevice(L"N", 300, 300);
        selectFor({0, 0, 0}, {{300, 300, 0}});
        AutoCAD_Create::BlockAlign("Vertical", distance);
        EXPECT_EQ(positionOf(next), AcGePoint3d(0, -22, 0));
        // Both blocks are erased so that the next round's picks at the same points find only the
        // newly placed REF and N.
        for (AcDbObjectId id : {ref, next}) {
            AcDbEntity* entity = nullptr;
            ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForWrite), Acad::eOk);
            entity->erase();
            entity->close();
        }
    }
}

TEST_F(BlockAlignTest, BlocksWithoutLinesStayAndTheChainGoesOn)
{
    const AcDbObjectId ref = placeDevice(L"REF", 0, 0);
    // A rack copy: a polyline border only, named like a device.
    zentatest::defineBlock(L"CopyOnly", {});
    {
        // A closed 5 by 5 square, so the block has no line entities to measure.
        auto* border = new AcDbPolyline();
        border->addVertexAt(0, AcGePoint2d(0, 0));
        border->addVertexAt(1, AcGePoint2d(0, 5));
        border->addVertexAt(2, AcGePoint2d(5, 5));
        border->addVertexAt(3, AcGePoint2d(5, 0));
        border->setClosed(true);
        AcDbObjectId borderId;
        ASSERT_EQ(
            zentatest::appendOpen(zentatest::workingDatabase(), border, borderId, L"CopyOnly"),
            Acad::eOk);
        border->close();
    }
    // The SYSNAME attribute "A" sorts the copy before B and C. With nothing to measure it keeps
    // its place, and B takes the first slot at −22 directly below the reference.
    const AcDbObjectId copy =
        placeBlock(L"CopyOnly", {}, AcGePoint3d(100, 100, 0), {{L"SYSNAME", L"A"}});
    const AcDbObjectId b = placeDevice(L"B", 200, 0);
    const AcDbObjectId c = placeDevice(L"C", 300, 0);
    selectFor({0, 0, 0}, {{100, 100, 0}, {200, 0, 0}, {300, 0, 0}});
    AutoCAD_Create::BlockAlign("Vertical", 0);
    EXPECT_EQ(positionOf(ref), AcGePoint3d(0, 0, 0));
    EXPECT_EQ(positionOf(copy), AcGePoint3d(100, 100, 0));
    EXPECT_EQ(positionOf(b), AcGePoint3d(0, -22, 0));
    EXPECT_EQ(positionOf(c), AcGePoint3d(0, -44, 0));
}

TEST_F(BlockAlignTest, BlockOnALockedLayerIsSkippedAndNothingStaysOpen)
{
    placeDevice(L"REF", 0, 0);
    const AcDbObjectId a = placeDevice(L"A", 100, 0, L"Frozen");
    const AcDbObjectId b = placeDevice(L"B", 200, 0);
    // A's layer is locked after A is placed, so A cannot be moved. It keeps its place, and B, next
    // in name order, takes the slot at −22.
    zentatest::setLayerLocked(L"Frozen", true);
    selectFor({0, 0, 0}, {{100, 0, 0}, {200, 0, 0}});
    AutoCAD_Create::BlockAlign("Vertical", 0);
    EXPECT_EQ(positionOf(a), AcGePoint3d(100, 0, 0));
    EXPECT_EQ(positionOf(b), AcGePoint3d(0, -22, 0));
    // TearDown checks that no object is left open and no lock is held.
}

TEST_F(BlockAlignTest, WrongReferenceOrEmptySelectionMovesNothing)
{
    const AcDbObjectId a = placeDevice(L"A", 100, 0);
    // The pick at 500,500 hits no block, so the command stops before asking for any selection.
    zhost::pushInput({"pick 500,500"});
    AutoCAD_Create::BlockAlign("Vertical", 0);
    EXPECT_NE(printed().find("\nWrong selection. Operation stopped.\n"), std::string::npos)
        << printed();

    zhost::clearTranscript();
    // This time A is the reference. Escape ends the selection with nothing chosen, so A stays
    // where it was.
    zhost::pushInput({"pick 100,0", "escape"});
    AutoCAD_Create::BlockAlign("Vertical", 0);
    EXPECT_NE(printed().find("\nNothing selected.\n"), std::string::npos) << printed();
    EXPECT_EQ(positionOf(a), AcGePoint3d(100, 0, 0));
}

TEST_F(BlockAlignTest, FrameWidthIsTheSpanOfTheVerticalLines)
{
    // The side view of depth 600 is 60 between its side lines. The front view is 48.26, the same
    // 19 × 2.54 as the builder test's front views.
    drawRack("Side", "R1", "4", "0,0", "600");
    drawRack("Front", "R1", "4", "100,0");
    const std::vector<BlockReference> refs = blockReferences(database());
    ASSERT_EQ(refs.size(), 2u);
    // The order follows the references' order in the database: side first, then front.
    const double expected[] = {60, 48.26};
    for (size_t i = 0; i < refs.size(); ++i) {
        AcDbBlockReference* reference = nullptr;
        ASSERT_EQ(acdbOpenObject(reference, refs[i].id, AcDb::kForRead), Acad::eOk);
        EXPECT_NEAR(AutoCADBlocksAlign::GetDistanceBetweenLeftAndRightVerticalLines(reference),
                    expected[i], 1e-9);
        reference->close();
    }
    // A null reference gives a width of 0 instead of failing.
    EXPECT_EQ(AutoCADBlocksAlign::GetDistanceBetweenLeftAndRightVerticalLines(nullptr), 0);
}
