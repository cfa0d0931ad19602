// The jig's drag loop.
#include "zentatest.h"

#include "arxhost.h"

namespace {

// Samples the way the plug-in's insertion jig does: controls 130, acquire a point with the
// current position as base, an unchanged point is kNoChange.
class RecordingJig : public AcEdJig
{
public:
    // The default controls are the two flags that StatusValuesAreTheHosts shows combine to 130.
    explicit RecordingJig(int controls = kAccept3dCoordinates | kNullResponseAccepted)
        : m_controls(controls)
    {
    }

    // Each sample reapplies the controls and asks for a point based at the current position, then
    // records the status. When the point is unchanged the sampler answers kNoChange, so drag does
    // not call update for that sample. Otherwise the sampler moves position and passes the status
    // on.
    DragStatus sampler() override
    {
        ++samplerCalls;
        setUserInputControls(static_cast<UserInputControls>(m_controls));
        AcGePoint3d point = position;
        const DragStatus status = acquirePoint(point, position);
        acquired.push_back(status);
        // After Enter the point stays at the base, so the sampler answers kNoChange even though
        // acquirePoint reported kNull. drag still ends with kNull, as
        // EnterEndsWithNullAndLeavesThePoint shows.
        if (point == position)
            return kNoChange;
        position = point;
        return status;
    }

    Adesk::Boolean update() override
    {
        ++updateCalls;
        return Adesk::kTrue;
    }

    // This starts at the origin, which UnchangedPointGivesNoChangeAndNoUpdate relies on.
    AcGePoint3d position;
    int samplerCalls = 0;
    int updateCalls = 0;
    // One status is recorded per sampler call, in call order.
    std::vector<DragStatus> acquired;

private:
    int m_controls;
};

} // namespace

using AppJig = ZentaTest;

TEST_F(AppJig, StatusValuesAreTheHosts)
{
    EXPECT_EQ(AcEdJig::kNormal, 0);
    EXPECT_EQ(AcEdJig::kCancel, -4);
    EXPECT_EQ(AcEdJig::kNoChange, -6);
    EXPECT_EQ(AcEdJig::kNull, -1);
    EXPECT_EQ(AcEdJig::kAccept3dCoordinates | AcEdJig::kNullResponseAccepted, 130);
}

// Each "move" line is a drag sample that changes position and is followed by update, and the plain
// point ends the drag with kNormal. That makes three samples and three updates. Only the final
// answer is echoed.
TEST_F(AppJig, AcceptedPointEndsWithNormalAfterMoves)
{
    pushInput({"move 1,1", "move 2,2", "5,6"});
    RecordingJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    EXPECT_EQ(jig.position, AcGePoint3d(5, 6, 0));
    EXPECT_EQ(jig.samplerCalls, 3);
    EXPECT_EQ(jig.updateCalls, 3);
    EXPECT_EQ(zhost::lastJigInputControls(), 130);
    EXPECT_EQ(transcript(), "5,6\n");
    EXPECT_TRUE(zhost::remainingInput().empty());
}

// Escape ends the drag at once with kCancel. Position keeps the last move, and the line after
// escape stays queued.
TEST_F(AppJig, EscapeCancelsAndKeepsTheLastPosition)
{
    pushInput({"move 1,1", "escape", "7,7"});
    RecordingJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kCancel);
    EXPECT_EQ(jig.position, AcGePoint3d(1, 1, 0));
    EXPECT_EQ(jig.acquired.back(), AcEdJig::kCancel);
    EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"7,7"});
    EXPECT_EQ(transcript(), "*Cancel*\n");
}

TEST_F(AppJig, EnterEndsWithNullAndLeavesThePoint)
{
    pushInput({"move 3,4", "enter"});
    RecordingJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kNull);
    EXPECT_EQ(jig.position, AcGePoint3d(3, 4, 0));
    EXPECT_EQ(jig.acquired.back(), AcEdJig::kNull);
    // The unchanged point made the sampler answer kNoChange: no update for the Enter sample.
    EXPECT_EQ(jig.updateCalls, 1);
}

// Without kNullResponseAccepted, Enter is refused with a message and the jig samples again, taking
// 2,2.
TEST_F(AppJig, EnterIsRefusedWithoutNullResponseAccepted)
{
    pushInput({"enter", "2,2"});
    RecordingJig jig(AcEdJig::kAccept3dCoordinates);
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    EXPECT_EQ(jig.position, AcGePoint3d(2, 2, 0));
    EXPECT_NE(transcript().find("Point or option keyword required."), std::string::npos);
}

// "move 0,0" and "0,0" both equal the starting origin, so both samples answer kNoChange and update
// never runs.
TEST_F(AppJig, UnchangedPointGivesNoChangeAndNoUpdate)
{
    pushInput({"move 0,0", "0,0"});
    RecordingJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal); // the accepted sample decides, not the sampler
    EXPECT_EQ(jig.samplerCalls, 2);
    EXPECT_EQ(jig.updateCalls, 0);
    EXPECT_EQ(jig.position, AcGePoint3d::kOrigin);
}

// Without kAccept3dCoordinates a typed z is dropped, so "1,2,3" gives 1,2,0.
TEST_F(AppJig, TypedZIsKeptWithAccept3dCoordinates)
{
    pushInput({"1,2,3"});
    RecordingJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    EXPECT_DOUBLE_EQ(jig.position.z, 3.0);

    pushInput({"1,2,3"});
    RecordingJig flat(AcEdJig::kNullResponseAccepted);
    EXPECT_EQ(flat.drag(), AcEdJig::kNormal);
    EXPECT_EQ(flat.position, AcGePoint3d(1, 2, 0));
}

// With no input the first sample cancels the drag, so the sampler runs only once.
TEST_F(AppJig, ExhaustedInputCancels)
{
    RecordingJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kCancel);
    EXPECT_EQ(jig.samplerCalls, 1);
}

// A window answer is no point for the jig: it stays queued and the drag cancels.
TEST_F(AppJig, AnswerThatIsNoDragSampleStaysAndCancels)
{
    pushInput({"window 0,0 1,1"});
    RecordingJig jig;
    EXPECT_EQ(jig.drag(), AcEdJig::kCancel);
    EXPECT_EQ(zhost::remainingInput(), std::vector<std::string>{"window 0,0 1,1"});
}

// Outside drag, acquirePoint answers kCancel and leaves the point as it was.
TEST_F(AppJig, AcquirePointOutsideADragCancels)
{
    RecordingJig jig;
    AcGePoint3d p(9, 9, 9);
    EXPECT_EQ(jig.acquirePoint(p), AcEdJig::kCancel);
    EXPECT_EQ(p, AcGePoint3d(9, 9, 9));
}

// The display prompt is echoed without its leading newline, followed by the answer.
TEST_F(AppJig, PromptIsEchoedWithTheAnswer)
{
    pushInput({"4,5"});
    RecordingJig jig;
    jig.setDispPrompt(L"\nInsertion point: ");
    EXPECT_EQ(jig.drag(), AcEdJig::kNormal);
    EXPECT_EQ(transcript(), "Insertion point: 4,5\n");
}
