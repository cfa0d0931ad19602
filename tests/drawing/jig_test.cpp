// The insertion jig: accepted, cancelled and empty-response drags, for both forms.
#include <gtest/gtest.h>

#include "zentatest.h"
#include "zhost.h"

#include "Classes/Jigs/Jigs.h"
#include "drawing_support.h"

namespace {

// Each test gets a fresh DEV_1 block with one SYSNAME tag. Answers are queued on the host's input
// before a drag. TearDown drops any answers left unread so they cannot reach the next test.
class InsertionJig : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        block = adraw::makeBlock(database(), L"DEV_1", {L"SYSNAME"});
    }
    void TearDown() override
    {
        zhost::clearInput();
        ZentaTest::TearDown();
    }

    // Every test starts with an empty model space, so this count is the number of references
    // inserted.
    size_t references() const { return adraw::modelSpaceIds(database()).size(); }

    AcDbObjectId block;
};

// Counts the host's update callbacks.
class CountingJig : public DeviceJig
{
public:
    using DeviceJig::DeviceJig;
    // Counts each update call the host makes during the drag.
    Adesk::Boolean update() override
    {
        ++updates;
        return DeviceJig::update();
    }
    int updates = 0;
};

TEST_F(InsertionJig, AcceptedDragAppendsOpenReference)
{
    // One sample move, then a typed point that accepts the drag.
    pushInput({"move 3,3", "10,20"});
    AcDbBlockReference* ref = DeviceJig::InsertBlockWithJig(block);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(ref->isWriteEnabled());
    EXPECT_FALSE(ref->objectId().isNull());
    EXPECT_TRUE(ref->position().isEqualTo(AcGePoint3d(10, 20, 0)));
    EXPECT_EQ(ref->blockTableRecord(), block);
    // Pins the exact input-control value the jig hands to the host for its point prompt.
    EXPECT_EQ(zhost::lastJigInputControls(), 130);
    const AcDbObjectId id = ref->objectId();
    ref->close();
    EXPECT_EQ(adraw::modelSpaceIds(database()), std::vector<AcDbObjectId>{id});
}

TEST_F(InsertionJig, TwoArgumentFormReportsThePoint)
{
    AcGePoint3d point(7, 7, 7);
    pushInput({"move 1,1", "1,2,3"});
    AcDbBlockReference* ref = DeviceJig::InsertBlockWithJig(block, point);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(point.isEqualTo(AcGePoint3d(1, 2, 3))) << "typed Z is kept";
    EXPECT_TRUE(ref->position().isEqualTo(AcGePoint3d(1, 2, 3)));
    ref->close();
}

struct EndCase
{
    const char* name;
    std::vector<std::string> answers;
};

// Tests are listed by the case name, not by bytes.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class InsertionJigEnds : public InsertionJig, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(InsertionJigEnds, NothingIsInsertedAndPointIsUntouched)
{
    const int liveBefore = zhost::liveNonResidentCount();
    // The answers are pushed again for the second form, because the first drag consumes them.
    zhost::pushInput(GetParam().answers);
    EXPECT_EQ(DeviceJig::InsertBlockWithJig(block), nullptr);

    AcGePoint3d point(7, 8, 9);
    zhost::pushInput(GetParam().answers);
    EXPECT_EQ(DeviceJig::InsertBlockWithJig(block, point), nullptr);
    EXPECT_TRUE(point.isEqualTo(AcGePoint3d(7, 8, 9)));

    EXPECT_EQ(references(), 0u);
    EXPECT_EQ(zhost::liveNonResidentCount(), liveBefore) << "the dragged reference is released";
    EXPECT_EQ(printed(), "") << "no message on any path";
}

// Escape or Enter after a move, Enter at once, and an empty queue must all end the drag without a
// point.
INSTANTIATE_TEST_SUITE_P(Answers, InsertionJigEnds,
                         ::testing::Values(EndCase{"Escape", {"move 4,4", "escape"}},
                                           EndCase{"Enter", {"move 4,4", "enter"}},
                                           EndCase{"ImmediateEnter", {"enter"}},
                                           EndCase{"NoInput", {}}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(InsertionJig, SecondInsertGivesIndependentReference)
{
    // A bare point accepts at once, with no move before it.
    pushInput("5,5");
    AcDbBlockReference* first = DeviceJig::InsertBlockWithJig(block);
    ASSERT_NE(first, nullptr);
    const AcDbObjectId firstId = first->objectId();
    first->close();
    pushInput("15,5");
    AcDbBlockReference* second = DeviceJig::InsertBlockWithJig(block);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->objectId(), firstId);
    const AcDbObjectId secondId = second->objectId();
    second->close();
    EXPECT_EQ(adraw::modelSpaceIds(database()), (std::vector<AcDbObjectId>{firstId, secondId}));
}

TEST_F(InsertionJig, NullBlockIdRunsNoDrag)
{
    AcGePoint3d point(1, 1, 1);
    pushInput("5,5");
    // A null block id ends before any drag: the queued point stays unread and the caller's point
    // is untouched.
    EXPECT_EQ(DeviceJig::InsertBlockWithJig(AcDbObjectId(), point), nullptr);
    EXPECT_TRUE(point.isEqualTo(AcGePoint3d(1, 1, 1)));
    EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"5,5"}) << "no input taken";

    DeviceJig jig{AcDbObjectId()};
    AcGePoint3d out(9, 9, 9);
    // doIt on a jig with a null block still resets its out point to the origin, and returns
    // kCancel with no entity.
    EXPECT_EQ(jig.doIt(out), AcEdJig::kCancel);
    EXPECT_TRUE(out.isEqualTo(AcGePoint3d::kOrigin));
    EXPECT_EQ(jig.getEntity(), nullptr);
}

TEST_F(InsertionJig, UnmovedSampleChangesNothing)
{
    CountingJig jig(block);
    EXPECT_EQ(jig.getEntity(), jig.entity());
    // The first sample, 0,0, matches the starting position. The repeated 2,3 matches the moved
    // position. So only one of the three samples calls update.
    pushInput({"move 0,0", "move 2,3", "move 2,3", "2,3"});
    AcGePoint3d out;
    EXPECT_EQ(jig.doIt(out), AcEdJig::kNormal);
    EXPECT_EQ(jig.updates, 1) << "only the first move to 2,3 changes the position";
    EXPECT_TRUE(out.isEqualTo(AcGePoint3d(2, 3, 0)));
    auto* ref = AcDbBlockReference::cast(jig.getEntity());
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(ref->position().isEqualTo(AcGePoint3d(2, 3, 0)));
    EXPECT_TRUE(ref->objectId().isNull()) << "doIt appends nothing";
}

TEST_F(InsertionJig, FailedAppendAfterAcceptanceDiscardsReference)
{
    // Model space held open for write by someone else cannot be opened by the jig.
    AcDbBlockTableRecord* space = nullptr;
    AcDbBlockTable* table = nullptr;
    database()->getBlockTable(table, AcDb::kForRead);
    // This test holds model space open for write, so the jig's append after the accepted point
    // fails.
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();

    // An unchanged live count shows that the reference built for the drag was deleted after the
    // failed append.
    const int liveBefore = zhost::liveNonResidentCount();
    AcGePoint3d point(7, 7, 7);
    pushInput("4,6");
    EXPECT_EQ(DeviceJig::InsertBlockWithJig(block, point), nullptr);
    EXPECT_TRUE(point.isEqualTo(AcGePoint3d(4, 6, 0))) << "accepted: the point is reported";
    EXPECT_EQ(zhost::liveNonResidentCount(), liveBefore);
    EXPECT_EQ(zhost::openObjectCount(), 1) << "only the test's own model space is open";
    space->close();
    EXPECT_EQ(references(), 0u);
}

TEST_F(InsertionJig, NoWorkingDatabaseAfterAcceptance)
{
    AcApDocument* doc = document();
    // With no current document there is no working database to append to. The document is put back
    // right after the call.
    zhost::setCurrentDocument(nullptr);
    pushInput("4,6");
    EXPECT_EQ(DeviceJig::InsertBlockWithJig(block), nullptr);
    zhost::setCurrentDocument(doc);
    EXPECT_EQ(references(), 0u);
}

} // namespace
