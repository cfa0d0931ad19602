// The interactive host in this process: prompts of running commands answered with the mouse in
// the drawing view and with the keyboard on the command line.
#include "zentatest.h"

#include <dlfcn.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <deque>
#include <memory>

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "deviceplacement.h"
#include "drawingprobe.h"
#include "drawingview.h"
#include "entityprobe.h"
#include "hostprocess.h"
#include "hostview_support.h"
#include "interactive.h"
#include "mainwindow.h"
#include "modalanswer.h"
#include "pluginprobe.h"
#include "referencejig.h"
#include "zhost_dxf.h"

// Declared with C linkage so InteractivePlugin can call the plug-in's entry point directly:
// kInitAppMsg in SetUp, kUnloadAppMsg in TearDown.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

using namespace hostview;

namespace {

// Every test command is registered under this one group, so TearDown can remove all six by name
// with a single removeGroup and none stays registered into the next test.
const ACHAR* const kGroup = L"HVTEST";

// What the test commands saw.
struct Seen
{
    // Return code of the last ads call a command made. cornerCommand writes it twice, so after
    // HVCORNER it holds the corner's status whenever the first point was RTNORM.
    int status = 0;
    // First point given: HVPOINT's answer, or the first corner of HVCORNER.
    AcGePoint3d point;
    // Set only once the first corner came back RTNORM; otherwise it keeps its default from the
    // last reset.
    AcGePoint3d corner;
    // Object ids in the order acedSSName returned them; entities whose id could not be found are
    // left out.
    std::vector<AcDbObjectId> selected;
    std::wstring text;
    // Runs of HVCOUNT since the last reset. It shows Enter or a right click repeating the last
    // command, and whether typed-ahead commands ran.
    int count = 0;
    // Starts as kOther so a test can tell a drag that never ended from kNormal (placed) or
    // kCancel.
    AcEdJig::DragStatus dragStatus = AcEdJig::kOther;
    // Null unless the drag returned kNormal and the released reference was appended.
    AcDbObjectId placed;
    // Tests set this before HVJIG; an empty prompt makes the host show its own instruction.
    std::wstring jigPrompt = L"\nInsertion point: ";
    // Tests vary this to see which prompt texts the host treats as selection corners, which are
    // not snapped.
    std::wstring pointPrompt = L"\nPick a point: ";
};

// A single function-local instance, shared by the argument-less command functions and the tests.
// Because it outlives each test, SetUp and every case loop reset it by assigning a fresh Seen().
Seen& seen()
{
    static Seen s;
    return s;
}

// HVPOINT: one point prompt with no base point, so no rubber band is drawn from an earlier point.
void pointCommand()
{
    // Zeroed so a cancelled or empty answer leaves the origin, not stale stack values, in
    // seen().point.
    ads_point p = {0, 0, 0};
    seen().status = acedGetPoint(nullptr, seen().pointPrompt.c_str(), p);
    // Stored whatever the status; tests check status before trusting the point.
    seen().point = AcGePoint3d(p[0], p[1], p[2]);
}

// A first corner and the second, as MarkCables picks the connectors of one side.
void cornerCommand()
{
    // HVCORNER: a first point, then a corner prompt based on it, the two prompts MarkCables uses
    // for one side.
    ads_point first = {0, 0, 0}, second = {0, 0, 0};
    seen().status = acedGetPoint(nullptr, L"\nFirst corner: ", first);
    // A cancelled or empty first point ends here and never asks for the corner.
    if (seen().status != RTNORM)
        return;
    seen().point = AcGePoint3d(first[0], first[1], first[2]);
    // The first point is the base, so the host draws a rectangle from it and reports
    // PromptKind::Corner with hasBasePoint and selectionCorner set.
    seen().status = acedGetCorner(first, L"\nOther corner: ", second);
    seen().corner = AcGePoint3d(second[0], second[1], second[2]);
}

// HVSELECT: an interactive selection with no mode string or points. It ends on Enter, so tests
// queue picks or windows, then an Enter.
void selectCommand()
{
    ads_name set = {0, 0};
    seen().status = acedSSGet(nullptr, nullptr, nullptr, nullptr, set);
    // On RTNONE or RTCAN there is no set to read or free.
    if (seen().status != RTNORM)
        return;
    Adesk::Int32 length = 0;
    acedSSLength(set, &length);
    // A name that cannot be read or mapped to an id is skipped silently, so selected can hold
    // fewer entries than length.
    for (Adesk::Int32 i = 0; i < length; ++i) {
        ads_name entity = {0, 0};
        AcDbObjectId id;
        if (acedSSName(set, i, entity) == RTNORM && acdbGetObjectId(id, entity) == Acad::eOk)
            seen().selected.push_back(id);
    }
    // Freed once every id has been copied out, since the ids stay valid without the set.
    acedSSFree(set);
}

// HVSTRING: a text prompt. The nonzero first argument lets spaces into the answer, so "Cable 12"
// arrives as one line ended only by Enter.
void stringCommand()
{
    // 64 characters, the same size passed to acedGetString as its limit.
    ACHAR buffer[64];
    seen().status = acedGetString(1, L"\nCable name: ", buffer, 64);
    seen().text = buffer;
}

// HVCOUNT asks nothing, so it never reaches onWaiting. It checks running by name, repeating, and
// commands typed ahead.
void countCommand()
{
    ++seen().count;
}

// Returns the HVBLOCK definition, creating it only when the working database lacks it. Repeated
// calls in one drawing give the same id, and a new document gets its own copy.
AcDbObjectId jigBlock()
{
    AcDbBlockTable* table = nullptr;
    AcDbObjectId id;
    // Opened for read just to look the name up, and closed again before addBlock can add a record.
    if (workingDb()->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
        // getAt leaves id null when the name is absent, which the check below relies on.
        table->getAt(L"HVBLOCK", id);
        table->close();
    }
    if (!id.isNull())
        return id;
    // Only reached for a drawing without the block, for example right after zhost::newDocument().
    id = addBlock(L"HVBLOCK");
    // A 2 x 1 rectangle from the insertion point.
    append(line(0, 0, 2, 0), L"HVBLOCK");
    // The corners are (0,0), (2,0), (2,1) and (0,1). Tests look one unit right of the insertion
    // point, at (1,0), for a pixel on the bottom edge, and snap to (2,1), e.g. (42,31) for an
    // insertion at (40,30).
    append(line(2, 0, 2, 1), L"HVBLOCK");
    append(line(2, 1, 0, 1), L"HVBLOCK");
    append(line(0, 1, 0, 0), L"HVBLOCK");
    return id;
}

// HVJIG. It is also called straight from a button outside any session command, to drag from a
// modeless window.
void jigCommand()
{
    // The jig drags a reference to HVBLOCK, created on the first drag.
    ReferenceJig jig(jigBlock());
    // The pointer stays valid for the drag because seen() is not reassigned while a command runs.
    jig.setDispPrompt(seen().jigPrompt.c_str());
    // Blocks while the host delivers cursor samples and answers: kNormal after a click, kCancel
    // after Escape or a closing window.
    seen().dragStatus = jig.drag();
    // Only a placed drag hands its entity to the database; on cancel placed stays null, which the
    // Escape and closing tests check.
    if (seen().dragStatus == AcEdJig::kNormal)
        seen().placed = append(jig.release());
}

// World to view pixels, rounded by toPoint. At 8 pixels a unit rounding moves a point by at most
// half a pixel, 0.0625 units, so tests compare clicked points with 0.1 and world targets with 0.2.
QPoint pixelOf(const DrawingView* view, double x, double y)
{
    return view->toView(QPointF(x, y)).toPoint();
}

// Where keys typed now go.
QWidget* focused()
{
    // Null when no widget of the application has the focus; typeAsAPerson asserts on that before
    // each key.
    return QApplication::focusWidget();
}

// Types as a person does: each key goes to the widget that has the focus then.
void typeAsAPerson(const QString& text)
{
    // One character at a time, because a key can move the focus: a character typed in the view
    // goes to the command line, so the next one must be sent wherever the focus is then. The
    // ASSERT returns only from this helper.
    for (const QChar c : text) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClicks(focused(), QString(c));
    }
}

// The centres of model space's circles ("x,y"), in model-space order.
std::vector<std::string> circleCentres()
{
    // Points are written by zentatest::pointText, the same form the tests build their expected
    // strings with.
    std::vector<std::string> centres;
    zhost::forEachReadableEntity(
        zhost::blockRecordId(workingDb(), L"*Model_Space"),
        [&](AcDbObjectId, const AcDbEntity* entity) {
            // Anything but a circle is ignored, so this lists the temporary connector markers
            // MarkCables draws as circles.
            if (const auto* circle = AcDbCircle::cast(entity))
                centres.push_back(zentatest::pointText(circle->center().x, circle->center().y));
        });
    return centres;
}

// Pixels of the snap marker's colour within a few pixels of the world point.
int markerPixelsAt(DrawingView* view, double x, double y)
{
    // The grab paints the view first, so the shot includes the snap marker of the last hover.
    const QImage shot = view->grab().toImage();
    const QPointF at = view->toView(QPointF(x, y));
    // A 19 by 19 box starting 9 pixels left and up of the point's pixel is centred on it (9 + 1 +
    // 9). A pixel counts when its colour is within 40 of the marker colour.
    return countPixels(shot, QRectF(at - QPointF(9, 9), QSizeF(19, 19)), [](const QColor& c) {
        return sameColor(c, DrawingView::snapMarkerColor(), 40);
    });
}

} // namespace

// Each test gets a fresh main window, a session on it and the six test commands. Prompts are
// answered by steps queued with then(), from the event loop the command waits in.
class InteractiveView : public ZentaTest
{
protected:
    // Order matters: commands before the window, the window before the sink that writes into it,
    // and the session before the hook that calls back into it.
    void SetUp() override
    {
        ZentaTest::SetUp();
        // seen() is static, so a value left by the previous test is cleared here.
        seen() = Seen();
        auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
        // A fatal failure here returns from SetUp, and gtest then skips the test body.
        ASSERT_NE(stack, nullptr);
        // Global and local names are the same, so a command is found by either; names typed in any
        // case reach it, as the tests show.
        stack->addCommand(kGroup, L"HVPOINT", L"HVPOINT", ACRX_CMD_MODAL, &pointCommand);
        stack->addCommand(kGroup, L"HVSELECT", L"HVSELECT", ACRX_CMD_MODAL, &selectCommand);
        stack->addCommand(kGroup, L"HVCORNER", L"HVCORNER", ACRX_CMD_MODAL, &cornerCommand);
        stack->addCommand(kGroup, L"HVSTRING", L"HVSTRING", ACRX_CMD_MODAL, &stringCommand);
        stack->addCommand(kGroup, L"HVCOUNT", L"HVCOUNT", ACRX_CMD_MODAL, &countCommand);
        stack->addCommand(kGroup, L"HVJIG", L"HVJIG", ACRX_CMD_MODAL, &jigCommand);

        window = std::make_unique<HostMainWindow>();
        // Text the host prints goes to the window's transcript. The sink captures this, so
        // TearDown clears it before the window is destroyed.
        zhost::setCommandLineSink([this](const std::string& text) {
            window->appendCommandLine(QString::fromStdString(text));
        });
        session = std::make_unique<InteractiveSession>(*window);
        // Every prompt that waits is routed through onWaiting, which hands it the next queued
        // step.
        session->setWaitingHook([this](const zhost::InputRequest& request) { onWaiting(request); });
        // A fixed size keeps the view's pixel size, and so every pixelOf result, the same from run
        // to run.
        window->resize(1000, 760);
        window->show();
        // Lets the show and layout take effect, so the view has its final size before setView
        // centres (50,40) in it.
        QApplication::processEvents();
        // 8 pixels a unit, (50,40) in the middle.
        view()->setView(QPointF(50, 40), 8.0);
    }

    // Teardown runs in reverse order. The session goes first, and the check after it expects no
    // input provider left behind by it.
    void TearDown() override
    {
        session.reset();
        EXPECT_FALSE(zhost::hasInputProvider());
        // Cleared before window.reset(), since the sink's lambda writes into the window.
        zhost::setCommandLineSink(nullptr);
        window.reset();
        // The cast can yield null, in which case there is no group to remove.
        if (auto* stack =
                AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS")))
            stack->removeGroup(kGroup);
        ZentaTest::TearDown();
    }

    // Valid only while window exists, i.e. between SetUp and TearDown.
    DrawingView* view() const { return window->drawingView(); }
    CommandInput* input() const { return window->commandInput(); }

    // Each prompt that waits takes the next step, delivered from the waiting event loop as a
    // person's input would be. With no step left the prompt is cancelled, so nothing hangs.
    using Step = std::function<void(const zhost::InputRequest&)>;
    // Steps form a queue: the first waiting prompt takes the first step, the next prompt the next,
    // whichever command asks.
    void then(Step step) { steps.push_back(std::move(step)); }

    // Called by the session each time a command waits for input.
    void onWaiting(const zhost::InputRequest& request)
    {
        // Every request is kept, planned or not, so tests can count the prompts a command made.
        requests.push_back(request);
        // No step left: the prompt is counted as unplanned and cancelled, so a command asking more
        // than the test expected ends instead of hanging. Tests then assert unplannedPrompts is 0.
        if (steps.empty()) {
            ++unplannedPrompts;
            // Sent from a zero-delay timer, so the Escape arrives from the waiting event loop and
            // not inside the hook.
            QTimer::singleShot(0, [this] { session->answer("escape"); });
            return;
        }
        // Copied out before pop_front, since the front reference dies with the pop.
        Step step = steps.front();
        steps.pop_front();
        // The request is copied because the timer runs after this hook has returned.
        const zhost::InputRequest copy = request;
        // A zero-delay timer runs the step once the command's waiting loop processes events, as a
        // person's click or key would arrive.
        QTimer::singleShot(0, [step, copy] { step(copy); });
    }

    // A cursor move in the view without a button.
    void hover(const QPoint& at) { QTest::mouseMove(view(), at); }

    // Owns the main window; recreated for each test in SetUp.
    std::unique_ptr<HostMainWindow> window;
    std::unique_ptr<InteractiveSession> session;
    // Steps not yet taken; whatever is left when a test ends goes with the fixture.
    std::deque<Step> steps;
    // Every request seen, in order, including unplanned ones.
    std::vector<zhost::InputRequest> requests;
    // Prompts that found no step and were cancelled.
    int unplannedPrompts = 0;
};

// A click in the view answers a point prompt with the world point under it, and the prompt label
// and transcript follow.
TEST_F(InteractiveView, ClickAnswersAPointPromptWithItsWorldPoint)
{
    // At 8 pixels a unit the click pixel can be up to half a pixel, 0.0625 units, from (12.5,
    // 30.25).
    const QPoint click = pixelOf(view(), 12.5, 30.25);
    QString promptShown;
    // Runs while HVPOINT waits. It reads the label then, before the click ends the command and
    // resets it.
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Point);
        promptShown = window->promptLabel()->text();
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, click);
    });
    session->runLine(QStringLiteral("hvpoint")); // names are not case-sensitive
    EXPECT_EQ(unplannedPrompts, 0);
    // The label shows the prompt without its leading newline and trailing space.
    EXPECT_EQ(promptShown, QStringLiteral("Pick a point:"));
    ASSERT_EQ(seen().status, RTNORM);
    // The world point of the pixel actually clicked, compared with 0.1 to allow for rounding.
    const QPointF expected = view()->toWorld(QPointF(click));
    EXPECT_NEAR(seen().point.x, expected.x(), 0.1);
    EXPECT_NEAR(seen().point.y, expected.y(), 0.1);
    EXPECT_NEAR(seen().point.x, 12.5, 0.2);
    EXPECT_NEAR(seen().point.y, 30.25, 0.2);
    // Once the command has ended the label is back to the idle prompt.
    EXPECT_EQ(window->promptLabel()->text(), QStringLiteral("Command:"));
    // The transcript echoes the typed command, then the prompt on the following line.
    EXPECT_NE(zhost::transcript().find("Command: hvpoint\nPick a point: "), std::string::npos)
        << zhost::transcript();
    EXPECT_TRUE(window->transcriptView()->toPlainText().contains(QStringLiteral("Pick a point: ")));
}

// Each answer to a point prompt with the status it gives: a typed point RTNORM, Enter or a right
// click RTNONE, Escape RTCAN, from the view or the command line alike.
TEST_F(InteractiveView, TypedPointEnterAndEscape)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
        int status;
    };
    // Each case runs HVPOINT anew with one step, so the status belongs to that case alone.
    const Case cases[] = {
        {"typed point",
         [this] {
             QTest::keyClicks(input(), QStringLiteral("3,4"));
             QTest::keyClick(input(), Qt::Key_Return);
         },
         RTNORM},
        {"Enter on the command line", [this] { QTest::keyClick(input(), Qt::Key_Return); }, RTNONE},
        {"Enter in the view", [this] { QTest::keyClick(view(), Qt::Key_Return); }, RTNONE},
        {"right click in the view", [this] { QTest::mouseClick(view(), Qt::RightButton); }, RTNONE},
        {"Escape in the view", [this] { QTest::keyClick(view(), Qt::Key_Escape); }, RTCAN},
        {"Escape on the command line", [this] { QTest::keyClick(input(), Qt::Key_Escape); }, RTCAN},
    };
    for (const Case& c : cases) {
        // Reset so each case's status and point are its own.
        seen() = Seen();
        // Copied so the step owns its action and does not refer back into the case table.
        const std::function<void()> act = c.act;
        then([act](const zhost::InputRequest&) { act(); });
        session->runLine(QStringLiteral("HVPOINT"));
        EXPECT_EQ(seen().status, c.status) << c.what;
        // Whatever the answer, the session no longer waits once runLine returns.
        EXPECT_FALSE(session->isWaiting()) << c.what;
    }
    EXPECT_EQ(unplannedPrompts, 0);
    // The typed answer is echoed after the prompt; a cancel is written as *Cancel*.
    EXPECT_NE(zhost::transcript().find("Pick a point: 3,4\n"), std::string::npos)
        << zhost::transcript();
    EXPECT_NE(zhost::transcript().find("Pick a point: *Cancel*\n"), std::string::npos);
}

// A drag from left to right selects the window it spans, from right to left a crossing, each with
// its own look of rectangle.
TEST_F(InteractiveView, DragLeftToRightSelectsAWindowAndRightToLeftACrossing)
{
    // From (20,20) to (30,20), wholly inside the rectangle (15,15) to (40,30).
    const AcDbObjectId inside = append(line(20, 20, 30, 20));
    // Reaches x 60, so only a crossing catches it; the circle at (80,60) lies outside both.
    const AcDbObjectId crossing = append(line(25, 25, 60, 25));
    append(new AcDbCircle(AcGePoint3d(80, 60, 0), AcGeVector3d::kZAxis, 2.0));

    struct Case
    {
        const char* what;
        QPointF from, to;
        std::vector<AcDbObjectId> expected;
        bool dashed;
    };
    // The same two corners in both directions: the window selects only inside, the crossing inside
    // and crossing.
    const Case cases[] = {
        {"window", QPointF(15, 15), QPointF(40, 30), {inside}, false},
        {"crossing", QPointF(40, 30), QPointF(15, 15), {inside, crossing}, true},
    };
    for (const Case& c : cases) {
        seen() = Seen();
        const QPoint from = pixelOf(view(), c.from.x(), c.from.y());
        const QPoint to = pixelOf(view(), c.to.x(), c.to.y());
        // Starts at -1 so a step that never ran fails the checks below.
        double solidShare = -1.0;
        then([&](const zhost::InputRequest& request) {
            EXPECT_EQ(request.kind, zhost::PromptKind::Selection);
            QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, from);
            // A move between press and release makes it a drag, not a click.
            QTest::mouseMove(view(), (from + to) / 2);
            QTest::mouseMove(view(), to);
            // The rectangle follows the cursor: its top edge (world y = 30) in the band colour.
            const QImage shot = view()->grab().toImage();
            // The window's and the crossing's pen colours as the view draws them: blue for a
            // window, green for a crossing.
            const QColor pen = c.dashed ? QColor(30, 160, 60) : QColor(30, 90, 220);
            // Pixel y grows downwards, so the smaller pixel y is the higher world y, 30. At 8
            // pixels a unit, with y 40 in the middle, that row lies 80 pixels above the middle.
            const int top = std::min(from.y(), to.y());
            // Six pixels are left off each end, so only the edge between the corners is counted.
            const int left = std::min(from.x(), to.x()) + 6, right = std::max(from.x(), to.x()) - 6;
            int inPen = 0;
            for (int x = left; x <= right; ++x)
                inPen += sameColor(shot.pixelColor(x, top), pen, 20) ? 1 : 0;
            // The share of that edge in the pen colour: a solid edge is above 0.97, a dashed one
            // between 0.3 and 0.9.
            solidShare = static_cast<double>(inPen) / (right - left + 1);
            QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, to);
        });
        // The selection prompt comes back after the window, and Enter ends it.
        then([this](const zhost::InputRequest&) { QTest::keyClick(view(), Qt::Key_Return); });
        session->runLine(QStringLiteral("HVSELECT"));
        ASSERT_EQ(seen().status, RTNORM) << c.what;
        // Both sorted, since the order of the selection set is not part of what is checked.
        std::vector<AcDbObjectId> got = seen().selected, want = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
        if (c.dashed) {
            EXPECT_GT(solidShare, 0.3) << c.what;
            EXPECT_LT(solidShare, 0.9) << c.what << ": a crossing's rectangle is dashed";
        } else {
            EXPECT_GT(solidShare, 0.97) << c.what << ": a window's rectangle is solid";
        }
    }
    // The corners as the clicked pixels tell them.
    const std::string low = view()->pointText(view()->toWorld(QPointF(pixelOf(view(), 15, 15))));
    const std::string high = view()->pointText(view()->toWorld(QPointF(pixelOf(view(), 40, 30))));
    // A window's corners are echoed in the order dragged, low then high; the crossing's high then
    // low.
    EXPECT_NE(zhost::transcript().find("Select objects: window " + low + " " + high + "\n"),
              std::string::npos)
        << zhost::transcript();
    EXPECT_NE(zhost::transcript().find("Select objects: crossing " + high + " " + low + "\n"),
              std::string::npos);
    EXPECT_EQ(unplannedPrompts, 0);
}

// A click within the pick box selects the entity under it, and a typed point picks what a click
// there would.
TEST_F(InteractiveView, ClickPicksTheEntityUnderTheCursor)
{
    const AcDbObjectId target = append(line(20, 20, 30, 20));
    append(line(20, 22, 30, 22)); // two units away: 16 pixels, outside the pick box
    then([this](const zhost::InputRequest&) {
        // y 20.1 is 0.8 pixels from the target and 15.2 pixels from the other line.
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 25, 20.1));
    });
    then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
    session->runLine(QStringLiteral("hvselect"));
    ASSERT_EQ(seen().status, RTNORM);
    // Only the target, not the line two units up.
    EXPECT_EQ(seen().selected, std::vector<AcDbObjectId>{target});
    // The pick is echoed with the world point of the clicked pixel.
    const std::string at = view()->pointText(view()->toWorld(QPointF(pixelOf(view(), 25, 20.1))));
    EXPECT_NE(zhost::transcript().find("Select objects: pick " + at + "\n"), std::string::npos)
        << zhost::transcript();

    // A typed point picks what a click there would: within the pick box's few pixels (2 and 6
    // pixels off the line at 8 pixels a unit).
    for (const auto& [typed, picked] : std::vector<std::pair<QString, bool>>{
             {QStringLiteral("25,20.25"), true}, {QStringLiteral("25,20.75"), false}}) {
        // Reset so each typed point's selection is counted alone.
        seen() = Seen();
        then([this, typed = typed](const zhost::InputRequest&) {
            QTest::keyClicks(input(), typed);
            QTest::keyClick(input(), Qt::Key_Return);
        });
        then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
        // Set before each run, so the typed points are judged with the same pick box. 20.25 lies 2
        // pixels off the line and 20.75 lies 6.
        zhost::setPickBox(1.0); // as a script leaves it
        session->runLine(QStringLiteral("hvselect"));
        // One entity for the near point, none for the far one.
        EXPECT_EQ(seen().selected.size(), picked ? 1u : 0u) << typed.toStdString();
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

// A dragged block reference follows each hover and is drawn where the cursor is; a click places it
// there.
TEST_F(InteractiveView, JigFollowsTheCursorAndAClickPlacesIt)
{
    // Other entities in the drawing, so the drag is seen over a drawing that is not empty.
    append(new AcDbCircle(AcGePoint3d(60, 50, 0), AcGeVector3d::kZAxis, 8.0));
    append(line(0, 0, 100, 0, 1));
    const QPoint p1 = pixelOf(view(), 10, 10), p2 = pixelOf(view(), 30, 20),
                 p3 = pixelOf(view(), 45, 35);
    std::vector<QPointF> dragged; // the dragged reference's position at each prompt
    bool drawnAtCursor = false;
    // Each drag prompt carries the entity being dragged. The ASSERT returns only from this lambda,
    // leaving the step to run on.
    const auto record = [&dragged](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Drag);
        const auto* reference = AcDbBlockReference::cast(request.dragEntity);
        ASSERT_NE(reference, nullptr);
        dragged.push_back(QPointF(reference->position().x, reference->position().y));
    };
    // The first prompt records the starting position. The hover is a sample that makes the jig ask
    // again, so the second prompt sees p1.
    then([&](const zhost::InputRequest& r) {
        record(r);
        hover(p1);
    });
    // At the second prompt the reference stands at p1's world point.
    then([&](const zhost::InputRequest& r) {
        record(r);
        // The reference is drawn where the cursor is: its bottom edge runs 2 units right of it.
        const QImage shot = view()->grab().toImage();
        // One unit right of the insertion point lies on the rectangle's bottom edge from (0,0) to
        // (2,0), so it must be black within a pixel.
        drawnAtCursor =
            colorNear(shot, view()->toView(QPointF(dragged.back().x() + 1.0, dragged.back().y())),
                      QColor(0, 0, 0), 1);
        hover(p2);
        // The whole window while the block is dragged, for a person to look at.
        const QString dir = QStringLiteral(ZENTA_BINARY_DIR) + QStringLiteral("/test-output");
        QDir().mkpath(dir);
        // A picture of the whole window during the drag, saved under the build directory.
        window->grab().save(dir + QStringLiteral("/hostview-interactive.png"));
    });
    // The third prompt sees p2; the click at p3 answers with a point, so the drag ends kNormal.
    then([&](const zhost::InputRequest& r) {
        record(r);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, p3);
    });
    session->runLine(QStringLiteral("HVJIG"));
    EXPECT_EQ(unplannedPrompts, 0);
    // Three prompts: the start, after p1 and after p2. The first position is not checked against a
    // cursor.
    ASSERT_EQ(dragged.size(), 3u);
    const QPointF w1 = view()->toWorld(QPointF(p1)), w2 = view()->toWorld(QPointF(p2)),
                  w3 = view()->toWorld(QPointF(p3));
    // The reference followed each hover, to within rounding of the hovered pixel.
    EXPECT_NEAR(dragged[1].x(), w1.x(), 0.1);
    EXPECT_NEAR(dragged[1].y(), w1.y(), 0.1);
    EXPECT_NEAR(dragged[2].x(), w2.x(), 0.1);
    EXPECT_NEAR(dragged[2].y(), w2.y(), 0.1);
    EXPECT_TRUE(drawnAtCursor);
    ASSERT_EQ(seen().dragStatus, AcEdJig::kNormal);
    AcDbBlockReference* placed = nullptr;
    // Opened for read to check where it landed, then closed.
    ASSERT_EQ(acdbOpenObject(placed, seen().placed, AcDb::kForRead), Acad::eOk);
    EXPECT_NEAR(placed->position().x, w3.x(), 0.1);
    EXPECT_NEAR(placed->position().y, w3.y(), 0.1);
    placed->close();
    // Cursor moves are samples, not answers written on the command line.
    EXPECT_EQ(zhost::transcript().find("move"), std::string::npos) << zhost::transcript();
}

// Escape during a drag cancels it: no reference is appended and the status is kCancel.
TEST_F(InteractiveView, EscapeCancelsTheJig)
{
    // The hover makes the jig ask again, and Escape answers that second prompt.
    then([this](const zhost::InputRequest&) { hover(pixelOf(view(), 10, 10)); });
    then([this](const zhost::InputRequest&) { QTest::keyClick(view(), Qt::Key_Escape); });
    session->runLine(QStringLiteral("HVJIG"));
    EXPECT_EQ(seen().dragStatus, AcEdJig::kCancel);
    EXPECT_TRUE(seen().placed.isNull());
}

// Typed names run commands in any case; Enter on an empty line repeats the last; unknown names are
// reported; keys typed in the view land on the command line.
TEST_F(InteractiveView, CommandLineRunsCommandsByName)
{
    QTest::keyClicks(input(), QStringLiteral("hvCount"));
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(seen().count, 1);
    // The line is cleared once the command has run.
    EXPECT_TRUE(input()->text().isEmpty());
    // Enter on an empty line repeats the last command.
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_EQ(seen().count, 2);
    // An unknown name runs nothing and is reported in the transcript and in its view.
    QTest::keyClicks(input(), QStringLiteral("nosuchcommand"));
    QTest::keyClick(input(), Qt::Key_Return);
    EXPECT_NE(zhost::transcript().find("Command: hvCount\n"), std::string::npos)
        << zhost::transcript();
    EXPECT_NE(zhost::transcript().find("Unknown command \"nosuchcommand\"."), std::string::npos);
    EXPECT_TRUE(
        window->transcriptView()->toPlainText().contains(QStringLiteral("Unknown command")));
    // Text typed in the view goes to the command line.
    view()->setFocus();
    QTest::keyClicks(view(), QStringLiteral("hv"));
    // Only the text went to the command line, not a run; without Enter nothing executes.
    EXPECT_EQ(input()->text(), QStringLiteral("hv"));
}

// Only the typed line answers a text prompt; a click in the view does not.
TEST_F(InteractiveView, StringPromptTakesTheTypedLine)
{
    then([this](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::String);
        QTest::mouseClick(view(), Qt::LeftButton); // clicks do not answer a text prompt
        QTest::keyClicks(input(), QStringLiteral("Cable 12"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    session->runLine(QStringLiteral("HVSTRING"));
    EXPECT_EQ(seen().status, RTNORM);
    // The whole line, the space included, since HVSTRING lets spaces into its answer.
    EXPECT_EQ(seen().text, L"Cable 12");
}

// The host's own actions: save writes DXF, png writes a picture, and open loads a file as a new
// current document.
TEST_F(InteractiveView, HostActionsSaveAndShowTheDrawing)
{
    append(line(0, 0, 10, 10));
    const QString dxf = tempDir() + QStringLiteral("/typed.dxf");
    const QString png = tempDir() + QStringLiteral("/typed.png");
    // After save the current document takes the file's absolute path as its name.
    session->runLine(QStringLiteral("save ") + dxf);
    session->runLine(QStringLiteral("png ") + png);
    EXPECT_TRUE(QFile::exists(dxf)) << zhost::transcript();
    EXPECT_TRUE(QFile::exists(png)) << zhost::transcript();
    EXPECT_EQ(QString::fromStdWString(zhost::currentDocument()->fileName()),
              QFileInfo(dxf).absoluteFilePath());
    // Opening the saved file makes a new current document, not the fixture's.
    session->runLine(QStringLiteral("open ") + dxf);
    EXPECT_NE(zhost::transcript().find("Opened "), std::string::npos) << zhost::transcript();
    EXPECT_NE(zhost::currentDocument(), document());
}

// Home and the zoom extents action fit the drawing, the wheel zooms about the cursor, and the
// middle button pans.
TEST_F(InteractiveView, ZoomPanAndExtents)
{
    append(line(100, 100, 300, 200));
    // Home fits the drawing: both ends inside the view, the width mostly used.
    view()->setFocus();
    // Home needs the focus in the view.
    QTest::keyClick(view(), Qt::Key_Home);
    const QPointF a = view()->toView(QPointF(100, 100)), b = view()->toView(QPointF(300, 200));
    EXPECT_TRUE(QRectF(view()->rect()).contains(a));
    EXPECT_TRUE(QRectF(view()->rect()).contains(b));
    // The 200-unit wide line takes more than 80 percent of the view's width after fitting.
    EXPECT_GT(b.x() - a.x(), view()->width() * 0.8);

    // The wheel zooms about the cursor: the world point under it stays there.
    const QPointF cursor(200, 150);
    const QPointF under = view()->toWorld(cursor);
    const double scale = view()->scale();
    // A 120 delta upwards is one notch, which zooms in.
    QWheelEvent wheel(cursor, view()->mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view(), &wheel);
    EXPECT_GT(view()->scale(), scale);
    const QPointF after = view()->toView(under);
    // The world point that was under the cursor is still under it, to within 1e-6 pixels.
    EXPECT_NEAR(after.x(), cursor.x(), 1e-6);
    EXPECT_NEAR(after.y(), cursor.y(), 1e-6);

    // The middle button drags the drawing along.
    const QPointF before = view()->toView(QPointF(200, 150));
    // Pressed at (300,300) and released at (350,320): the drawing moves the same 50 by 20 pixels.
    QTest::mousePress(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(300, 300));
    QTest::mouseMove(view(), QPoint(350, 320));
    QTest::mouseRelease(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(350, 320));
    const QPointF moved = view()->toView(QPointF(200, 150));
    EXPECT_NEAR(moved.x() - before.x(), 50.0, 1e-6);
    EXPECT_NEAR(moved.y() - before.y(), 20.0, 1e-6);

    // The tool bar's action fits the drawing again.
    window->zoomExtentsAction()->trigger();
    EXPECT_TRUE(QRectF(view()->rect()).contains(view()->toView(QPointF(300, 200))));
    EXPECT_TRUE(QRectF(view()->rect()).contains(view()->toView(QPointF(100, 100))));
}

// Prompts, rubber bands and drag samples are drawn over the picture already rendered; only changes
// to the drawing, or zooms, need a new render.
TEST_F(InteractiveView, PromptsAndDragSamplesDrawOverThePictureAlreadyMade)
{
    append(line(20, 20, 30, 20));
    // Renders the drawing with the line first, so the count below starts after it.
    view()->grab();
    const long before = view()->renders();
    // What the screen shows at each prompt, and the renders it took.
    std::vector<long> renders;
    // Grabs what the screen shows at this moment and records the renders made since before.
    const auto shown = [&] {
        view()->grab();
        renders.push_back(view()->renders() - before);
    };
    // PLINE's first prompt: a hover, then the typed point 0,0.
    then([&](const zhost::InputRequest&) {
        hover(pixelOf(view(), 10, 10));
        shown();
        QTest::keyClicks(input(), QStringLiteral("0,0"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    then([&](const zhost::InputRequest&) {
        // Near (20,20), where the line ends, so a marker is shown.
        hover(pixelOf(view(), 19, 21)); // the snap marker shows
        shown();
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 19, 21));
    });
    // Third prompt, after two vertices: Enter ends PLINE.
    then([&](const zhost::InputRequest&) {
        shown();
        QTest::keyClick(input(), Qt::Key_Return);
    });
    session->runLine(QStringLiteral("PLINE"));
    // A dragged block follows three cursor moves, then a click places it.
    for (int i = 0; i < 4; ++i)
        then([&, i](const zhost::InputRequest& request) {
            EXPECT_EQ(request.kind, zhost::PromptKind::Drag);
            shown();
            const QPoint at = pixelOf(view(), 40 + 5 * i, 30);
            if (i < 3)
                QTest::mouseMove(view(), at);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, at);
        });
    session->runLine(QStringLiteral("HVJIG"));
    // PLINE's three prompts need no render. The polyline it added is rendered once before the
    // first drag prompt, and nothing more is rendered during the drag.
    EXPECT_EQ(renders, (std::vector<long>{0, 0, 0, 1, 1, 1, 1}))
        << "one render for the polyline drawn, none for prompts, moves and samples";
    EXPECT_EQ(unplannedPrompts, 0);
    // The placed block brings a second render once it is shown.
    view()->grab();
    EXPECT_EQ(view()->renders() - before, 2) << "and one for the block placed";

    // Wheel notches that come before the next paint are joined into one render.
    const long beforeZoom = view()->renders();
    const double scale = view()->scale();
    const QPointF cursor(200, 150);
    // Three notches sent before any paint.
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(cursor, view()->mapToGlobal(cursor), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &wheel);
    }
    view()->grab();
    // Each notch multiplies the scale by 1.2, so three give 1.728 times the scale.
    EXPECT_NEAR(view()->scale(), scale * 1.2 * 1.2 * 1.2, scale * 1e-9);
    // The three zooms are shown with one render.
    EXPECT_EQ(view()->renders() - beforeZoom, 1);
}

// Each way of changing the view leads to exactly one render on the next grab, with the line where
// the new view puts it; a drawing command shows its result on its own.
TEST_F(InteractiveView, EveryViewChangeShowsTheDrawingAnew)
{
    append(line(20, 20, 30, 20));
    view()->grab();
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // Captured by reference only in the wheel case, which runs inside this scope.
    const QPointF cursor(300, 200);
    const Case cases[] = {
        {"Home", [this] { QTest::keyClick(view(), Qt::Key_Home); }},
        {"Page Up", [this] { QTest::keyClick(view(), Qt::Key_PageUp); }},
        {"arrow key", [this] { QTest::keyClick(view(), Qt::Key_Left); }},
        {"middle drag",
         [this] {
             QTest::mousePress(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(300, 300));
             QTest::mouseMove(view(), QPoint(340, 310));
             QTest::mouseRelease(view(), Qt::MiddleButton, Qt::NoModifier, QPoint(340, 310));
         }},
        {"wheel",
         [&] {
             // A negative delta is a notch the other way, zooming out.
             QWheelEvent wheel(cursor, view()->mapToGlobal(cursor), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(view(), &wheel);
         }},
        {"Zoom Extents", [this] { window->zoomExtentsAction()->trigger(); }},
    };
    // The key cases need the focus in the view.
    view()->setFocus();
    for (const Case& c : cases) {
        const long before = view()->renders();
        c.change();
        const QImage shot = view()->grab().toImage();
        // One render per change, counted from just before it.
        EXPECT_EQ(view()->renders() - before, 1) << c.what;
        // The line where the view now shows it.
        EXPECT_TRUE(colorNear(shot, view()->toView(QPointF(25, 20)), QColor(0, 0, 0), 1)) << c.what;
    }

    // A command that draws shows its drawing by itself, without a cursor move.
    const long before = view()->renders();
    // PLINE from (22,24) to (28,24), typed, then Enter.
    then([this](const zhost::InputRequest&) {
        QTest::keyClicks(input(), QStringLiteral("22,24"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    then([this](const zhost::InputRequest&) {
        QTest::keyClicks(input(), QStringLiteral("28,24"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
    session->runLine(QStringLiteral("PLINE"));
    // Only events are processed, with no grab, so the one render comes from the session itself
    // once PLINE ended.
    QApplication::processEvents();
    EXPECT_EQ(view()->renders() - before, 1);
    EXPECT_EQ(unplannedPrompts, 0);
}

// An entity added outside any command is not shown until a REGENALL, queued as a plug-in would
// queue it, runs.
TEST_F(InteractiveView, RegenallRedrawsWhatChangedOutsideACommand)
{
    // The middle pixel of the view, (50,40), is empty before the line is added.
    const QPointF middle = view()->toView(QPointF(50, 40));
    QImage shot = view()->grab().toImage();
    EXPECT_FALSE(colorNear(shot, middle, QColor(0, 0, 0), 1));
    // A window of the plug-in changes the drawing and asks for a regeneration.
    append(line(40, 40, 60, 40));
    // Adding the line alone does not render it again.
    shot = view()->grab().toImage();
    EXPECT_FALSE(colorNear(shot, middle, QColor(0, 0, 0), 1)) << "drawn before the regeneration";
    AcApDocument* doc = zhost::currentDocument();
    // The string goes into the host's queue and runs once the command line is free.
    acDocManager->sendStringToExecute(doc, L"REGENALL\n", true, false, false);
    // The queue runs when the command line is free.
    for (int i = 0; i < 50 && !zhost::queuedStrings().empty(); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(zhost::queuedStrings().empty());
    // One regeneration, after which the line shows at the middle.
    EXPECT_EQ(zhost::regenCount(), 1);
    shot = view()->grab().toImage();
    EXPECT_TRUE(colorNear(shot, middle, QColor(0, 0, 0), 1));
}

// Closing the window cancels the waiting prompt, and later prompts are cancelled without waiting.
TEST_F(InteractiveView, ClosingTheWindowCancelsTheWaitingPrompt)
{
    // Keeps QApplication running once its last window has closed, since the test and the fixture
    // go on using it.
    QApplication::setQuitOnLastWindowClosed(false);
    then([this](const zhost::InputRequest&) { window->close(); });
    session->runLine(QStringLiteral("HVPOINT"));
    EXPECT_EQ(seen().status, RTCAN);
    // Later prompts are not waited for either.
    seen() = Seen();
    // Cancelled without a prompt: requests still holds only the first one.
    session->runLine(QStringLiteral("HVPOINT"));
    EXPECT_EQ(seen().status, RTCAN);
    EXPECT_EQ(requests.size(), 1u);
}

// The test plug-in, loaded from its library, draws with a point and a corner clicked and then
// selects what it drew.
TEST_F(InteractiveView, TestPluginDrawsWithClicks)
{
    // The test plug-in loaded the way the host program loads it.
    void* handle = dlopen(ZENTA_TESTPLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves every symbol at load, so a missing one fails here with dlerror's text;
    // RTLD_LOCAL keeps its symbols from libraries loaded later.
    ASSERT_NE(handle, nullptr) << dlerror();
    using EntryPoint = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
    const auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, "acrxEntryPoint"));
    ASSERT_NE(entry, nullptr);
    // The library handle serves as the app id for init and unload alike.
    entry(AcRx::kInitAppMsg, handle);

    const QPoint first = pixelOf(view(), 10, 10), second = pixelOf(view(), 30, 20);
    bool rectangleShown = false;
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Point);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, first);
    });
    then([&](const zhost::InputRequest& request) {
        // The second point is a corner: a rectangle from the first follows the cursor.
        EXPECT_EQ(request.kind, zhost::PromptKind::Corner);
        // The corner prompt is based on the first click's world point.
        EXPECT_TRUE(request.hasBasePoint);
        const QPointF base = view()->toWorld(QPointF(first));
        EXPECT_NEAR(request.basePoint.x, base.x(), 0.1);
        EXPECT_NEAR(request.basePoint.y, base.y(), 0.1);
        QTest::mouseMove(view(), second);
        const QImage shot = view()->grab().toImage();
        int dark = 0;
        // Counts dark pixels along the second click's row, 3 pixels in from each corner. From x 10
        // to 30 at 8 pixels a unit, that row holds 160 pixels, so more than 40 dark ones shows the
        // rectangle's edge.
        for (int x = first.x() + 3; x < second.x() - 3; ++x)
            dark += shot.pixelColor(x, second.y()).lightness() < 128 ? 1 : 0;
        rectangleShown = dark > (second.x() - first.x()) / 4;
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, second);
    });
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Selection);
        // The block the command just drew is on the screen: pick its bottom edge.
        const QImage shot = view()->grab().toImage();
        // One unit right of the second click's world point, turned back to a view pixel.
        const QPointF edge = view()->toView(view()->toWorld(QPointF(second)) + QPointF(1.0, 0.0));
        EXPECT_TRUE(colorNear(shot, edge, QColor(0, 0, 0), 1));
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, edge.toPoint());
    });
    session->runLine(QStringLiteral("drawtest"));
    EXPECT_EQ(unplannedPrompts, 0);
    EXPECT_TRUE(rectangleShown);
    // The plug-in prints what it selected, which shows the pick reached its block.
    EXPECT_NE(zhost::printed().find("Selected 1 block reference(s) of TESTBLOCK."),
              std::string::npos)
        << zhost::transcript();

    // Unloaded while the library is still mapped, then closed.
    entry(AcRx::kUnloadAppMsg, handle);
    dlclose(handle);
}

// A changed drawing is never lost silently: closing the window or opening another file asks to
// save, discard or cancel, and each answer is followed.
TEST_F(InteractiveView, ChangedDrawingIsKeptOnClosingAndOpening)
{
    QApplication::setQuitOnLastWindowClosed(false);
    const QString first = tempDir() + QStringLiteral("/first.dxf");
    const auto title = [this] { return window->windowTitle(); };
    // Arms the next modal box to be answered with that button, checking its title and part of its
    // text.
    const auto boxAsks = [](const char* button) {
        return zentatest::clickInNextModal(
            QString::fromLatin1(button), QStringLiteral("ZENTA host"),
            QStringLiteral("has changed since it was opened or saved"));
    };
    // Lines on layer 0 in a DXF file's model space, read back from disk; -1 when the file does not
    // load, so it cannot be mistaken for 0.
    const auto lineCount = [](const QString& file) {
        std::string error;
        std::unique_ptr<AcDbDatabase> db(
            zhost::loadDxf(QFile::encodeName(file).toStdString(), &error));
        if (!db)
            return -1;
        return zentatest::linesPerLayer(zentatest::blockId(db.get(), "*Model_Space"))["0"];
    };

    // Saved and unchanged: the window closes without a question.
    session->runLine(QStringLiteral("save ") + first);
    // The title names the saved file, with no star while unchanged.
    EXPECT_EQ(title(), QStringLiteral("ZENTA host - first.dxf"));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    // Shown again so the next part runs in a visible window.
    window->show();

    // Changed: the title says so, and Cancel keeps the window and the change.
    append(line(0, 0, 10, 10));
    // A command runs after the change, and the title then carries a star.
    session->runLine(QStringLiteral("hvcount"));
    EXPECT_EQ(title(), QStringLiteral("ZENTA host - first.dxf*"));
    auto cancel = boxAsks("Cancel");
    // Cancel in the question box refuses the close, so close returns false and the change stays.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(cancel->answered);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(zhost::isDocumentModified(zhost::currentDocument()));

    // Opening another drawing asks too: Cancel keeps the changed one, Discard opens the file.
    AcApDocument* changed = zhost::currentDocument();
    cancel = boxAsks("Cancel");
    session->runLine(QStringLiteral("open ") + first);
    EXPECT_TRUE(cancel->answered);
    EXPECT_EQ(zhost::currentDocument(), changed);
    EXPECT_NE(zhost::transcript().find("*Cancel*"), std::string::npos) << zhost::transcript();
    auto discard = boxAsks("Discard");
    // Discard opens the file as saved before the change, so it still holds no lines.
    session->runLine(QStringLiteral("open ") + first);
    EXPECT_TRUE(discard->answered);
    EXPECT_NE(zhost::currentDocument(), changed);
    EXPECT_EQ(title(), QStringLiteral("ZENTA host - first.dxf"));
    EXPECT_EQ(lineCount(first), 0) << "discarded, not saved";

    // Save on closing writes the file the drawing came from, then the window closes.
    append(line(0, 0, 5, 5));
    auto save = boxAsks("Save");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(save->answered);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(lineCount(first), 1);
    window->show();

    // A drawing never saved is named in the save dialog; cancelling that dialog keeps the
    // window open.
    zhost::newDocument();
    append(line(1, 1, 2, 2));
    save = boxAsks("Save");
    // Rejecting the file dialog cancels the close, and the window stays.
    auto noName = zentatest::rejectNextModal();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(save->answered && noName->answered);
    EXPECT_TRUE(window->isVisible());
    const QString second = tempDir() + QStringLiteral("/second.dxf");
    save = boxAsks("Save");
    auto named = zentatest::answerNextModal([second](QWidget* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(fileDialog, nullptr);
        // Typed as a person would, into the dialog's file name field.
        auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(second);
        static_cast<QDialog*>(fileDialog)->accept();
    });
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(named->answered);
    // second.dxf holds the one line.
    EXPECT_EQ(lineCount(second), 1);
    EXPECT_EQ(unplannedPrompts, 0);
}

// Closing at a prompt cancels it first; the question about the changed drawing comes after the
// command has ended.
TEST_F(InteractiveView, ClosingDuringACommandAsksOnceTheCommandEnded)
{
    QApplication::setQuitOnLastWindowClosed(false);
    append(line(0, 0, 10, 10));
    auto discard =
        zentatest::clickInNextModal(QStringLiteral("Discard"), QStringLiteral("ZENTA host"));
    then([this](const zhost::InputRequest&) { window->close(); });
    session->runLine(QStringLiteral("HVPOINT"));
    EXPECT_EQ(seen().status, RTCAN);
    EXPECT_TRUE(discard->answered);
    EXPECT_FALSE(window->isVisible());
    // Headless, nothing asks: a host action from a script leaves no question either.
    EXPECT_EQ(zentatest::pendingModalAnswers(), 0);
}

// Closing the host while a modeless window drags a block cancels the drag, then closes the host
// and that window together.
TEST_F(InteractiveView, ClosingDuringAWindowsDragCancelsItAndClosesTheWindowsToo)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // Made before the drawing is marked saved, so creating the block does not count as a change to
    // ask about.
    jigBlock();
    zhost::markDocumentSaved(document()); // nothing to ask about
    // A modeless window whose button drags a block, as the catalogue window places a device.
    QPushButton placing(QStringLiteral("Place"));
    // The button runs the drag outside any command the session started.
    QObject::connect(&placing, &QPushButton::clicked, [] { jigCommand(); });
    placing.show();
    bool ended = false;
    // Set by the session once the close has finished after the cancelled drag.
    session->setEndHandler([&ended] { ended = true; });
    bool closedAtOnce = true;
    then([this](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Drag);
        hover(pixelOf(view(), 10, 10));
    });
    // Close at the second drag prompt; it returns false because the drag is cancelled first and
    // the closing finishes later.
    then([&](const zhost::InputRequest&) { closedAtOnce = window->close(); });
    QTest::mouseClick(&placing, Qt::LeftButton);
    EXPECT_FALSE(closedAtOnce) << "the drag is cancelled first";
    EXPECT_EQ(seen().dragStatus, AcEdJig::kCancel);
    EXPECT_TRUE(seen().placed.isNull());
    // Waits up to 2 seconds, 100 times 20 ms.
    for (int i = 0; i < 100 && !ended; ++i)
        QTest::qWait(20);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(window->isVisible());
    // The modeless window is closed along with the host.
    EXPECT_FALSE(placing.isVisible());
    EXPECT_EQ(unplannedPrompts, 0);
}

// At a point prompt, a press gives the first point; a drag to the release gives the corner. Two
// clicks do the same, and a tremble under the drag distance waits for a click.
TEST_F(InteractiveView, DragAtAPointPromptGivesTheFirstCornerAtThePressAndTheSecondAtTheRelease)
{
    const QPoint a = pixelOf(view(), 10, 10), b = pixelOf(view(), 30, 25);
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"press, drag, release",
         {[&](const zhost::InputRequest& request) {
              EXPECT_EQ(request.kind, zhost::PromptKind::Point);
              // The press alone answers the first prompt; HVCORNER then asks for the corner.
              QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, a);
          },
          [&](const zhost::InputRequest& request) {
              EXPECT_EQ(request.kind, zhost::PromptKind::Corner);
              // A move in between makes it a drag, so the release answers the corner prompt.
              QTest::mouseMove(view(), (a + b) / 2);
              QTest::mouseMove(view(), b);
              QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, b);
          }}},
        {"click, then click",
         {[&](const zhost::InputRequest&) {
              QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, a);
          },
          [&](const zhost::InputRequest& request) {
              EXPECT_EQ(request.kind, zhost::PromptKind::Corner);
              QTest::mouseMove(view(), b);
              QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, b);
          }}},
        {"press and release with a tremble, then click",
         {[&](const zhost::InputRequest&) {
              // A press with the release following at the next prompt.
              QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, a);
          },
          [&](const zhost::InputRequest&) {
              // Less than a drag: the corner still waits for its click.
              QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, a + QPoint(1, 1));
              // A one-pixel move is less than a drag, so the corner comes from this click at b.
              QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, b);
          }}},
    };
    // The world points of the pixels a and b, compared with 0.1 to allow for rounding.
    const QPointF wa = view()->toWorld(QPointF(a)), wb = view()->toWorld(QPointF(b));
    for (const Case& c : cases) {
        seen() = Seen();
        // Cleared so each case counts its own two prompts.
        requests.clear();
        for (const Step& step : c.steps)
            then(step);
        session->runLine(QStringLiteral("HVCORNER"));
        ASSERT_EQ(seen().status, RTNORM) << c.what;
        EXPECT_NEAR(seen().point.x, wa.x(), 0.1) << c.what;
        EXPECT_NEAR(seen().point.y, wa.y(), 0.1) << c.what;
        EXPECT_NEAR(seen().corner.x, wb.x(), 0.1) << c.what;
        EXPECT_NEAR(seen().corner.y, wb.y(), 0.1) << c.what;
        EXPECT_EQ(requests.size(), 2u) << c.what;
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

// A release left over from a press that answered an earlier prompt answers nothing at the next
// prompt.
TEST_F(InteractiveView, ReleaseAfterAPointDoesNotAnswerTheNextPrompt)
{
    // The press gives the point and the command ends; the release, over an entity at the
    // next command's selection prompt, picks nothing.
    append(line(20, 20, 30, 20));
    const QPoint at = pixelOf(view(), 25, 20);
    then([&](const zhost::InputRequest&) {
        QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, at);
    });
    session->runLine(QStringLiteral("HVPOINT"));
    ASSERT_EQ(seen().status, RTNORM);
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Selection);
        QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClick(input(), Qt::Key_Return);
    });
    session->runLine(QStringLiteral("HVSELECT"));
    // The release over the line picked nothing, and Enter ended the empty selection.
    EXPECT_TRUE(seen().selected.empty());
    EXPECT_EQ(unplannedPrompts, 0);
}

// PLINE built from two clicks and one typed point, with a band from the last point following the
// cursor and the segments given staying on screen.
TEST_F(InteractiveView, PlineFromClicksAndTypedPoints)
{
    // Both on world y 10, so one pixel row runs between them. At 8 pixels a unit they lie 160
    // pixels apart.
    const QPoint a = pixelOf(view(), 10, 10), b = pixelOf(view(), 30, 10);
    bool bandShown = false;
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Point);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, a);
    });
    then([&](const zhost::InputRequest& request) {
        // The next segment follows the cursor from the last point.
        EXPECT_TRUE(request.hasBasePoint);
        hover(b);
        const QImage shot = view()->grab().toImage();
        int dark = 0;
        for (int x = a.x() + 3; x < b.x() - 3; ++x)
            dark += shot.pixelColor(x, a.y()).lightness() < 128 ? 1 : 0;
        bandShown = dark > (b.x() - a.x()) / 4;
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, b);
    });
    bool givenShown = false;
    then([&](const zhost::InputRequest&) {
        // The segment given so far stays on the screen while the next one follows the cursor.
        hover(pixelOf(view(), 30, 60));
        const QImage shot = view()->grab().toImage();
        int dark = 0;
        for (int x = a.x() + 3; x < b.x() - 3; ++x)
            dark += shot.pixelColor(x, a.y()).lightness() < 128 ? 1 : 0;
        // More than half is required here, for the segment already given.
        givenShown = dark > (b.x() - a.x()) / 2;
        QTest::keyClicks(input(), QStringLiteral("30,40"));
        QTest::keyClick(input(), Qt::Key_Return);
    });
    then([this](const zhost::InputRequest&) { QTest::keyClick(input(), Qt::Key_Return); });
    session->runLine(QStringLiteral("pline"));
    EXPECT_EQ(unplannedPrompts, 0);
    EXPECT_TRUE(bandShown);
    EXPECT_TRUE(givenShown);
    // The one polyline has three vertices: the two clicks' world points, then the typed 30,40.
    const std::vector<zentatest::PolylineLook> drawn = zentatest::polylines(workingDb());
    ASSERT_EQ(drawn.size(), 1u);
    const std::string first = view()->pointText(view()->toWorld(QPointF(a)));
    const std::string second = view()->pointText(view()->toWorld(QPointF(b)));
    EXPECT_EQ(drawn[0].points(), (std::vector<std::string>{first, second, "30,40"}));
    // The star in the title shows the drawing changed.
    EXPECT_TRUE(window->windowTitle().endsWith(QLatin1Char('*')));
}

// Once a click has put the focus in the view, characters typed reach the command line; keys that
// type nothing keep their view actions, such as zooming.
TEST_F(InteractiveView, TypingAfterAClickInTheViewReachesTheCommandLine)
{
    const double scale = view()->scale();
    then([this](const zhost::InputRequest&) {
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 10, 10));
    });
    then([](const zhost::InputRequest&) {
        // The click left the focus in the drawing; the minus signs are typed, not zooms.
        typeAsAPerson(QStringLiteral("-10,-150"));
        // Sent to whatever has the focus, not straight to the command line.
        QTest::keyClick(focused(), Qt::Key_Return);
    });
    then([](const zhost::InputRequest&) { QTest::keyClick(focused(), Qt::Key_Return); });
    session->runLine(QStringLiteral("PLINE"));
    EXPECT_EQ(unplannedPrompts, 0);
    const std::vector<zentatest::PolylineLook> drawn = zentatest::polylines(workingDb());
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].points().size(), 2u);
    // The typed point is taken exactly, the minus signs included.
    EXPECT_EQ(drawn[0].points()[1], "-10,-150");

    // Keys that type a character go to the command line from the view, zoom keys or not.
    view()->setFocus();
    QTest::keyClicks(view(), QStringLiteral("z+-"));
    // + and - become text on the command line, and the scale stays the same.
    EXPECT_EQ(input()->text(), QStringLiteral("z+-"));
    EXPECT_EQ(view()->scale(), scale);
    // So does text typed while the transcript has the focus (a click there to copy a line).
    input()->clear();
    // The transcript passes typed characters on to the command line too.
    window->transcriptView()->setFocus();
    QTest::keyClicks(window->transcriptView(), QStringLiteral("hv"));
    EXPECT_EQ(input()->text(), QStringLiteral("hv"));
    // Zooming stays on keys that type nothing.
    view()->setFocus();
    // PageUp types nothing, so it still zooms in the view.
    QTest::keyClick(view(), Qt::Key_PageUp);
    EXPECT_GT(view()->scale(), scale);
}

// Lines typed faster than prompts come are queued and used in order: as answers, as commands, and
// Escape in turn; closing drops what is left.
TEST_F(InteractiveView, LinesTypedAheadAreTakenInOrder)
{
    // Keys come faster than the prompts: all of them arrive while the first prompt is busy
    // (answered, its command not yet back for the next one).
    const auto typeAhead = [this](std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            QTest::keyClicks(input(), QString::fromLatin1(line));
            QTest::keyClick(input(), Qt::Key_Return);
        }
    };
    then([&](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Point);
        // Three points, then an empty line that ends the polyline, all typed at the first prompt.
        typeAhead({"0,0", "10,10", "20,0", ""});
    });
    session->runLine(QStringLiteral("PLINE"));
    std::vector<zentatest::PolylineLook> drawn = zentatest::polylines(workingDb());
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].points(), (std::vector<std::string>{"0,0", "10,10", "20,0"}));
    // Nothing left running once the queue has been used up.
    EXPECT_FALSE(session->isRunning());

    // Typed while another command runs: the next command waits for its end, then takes its
    // points; Escape in its turn cancels the command after it.
    then([&](const zhost::InputRequest&) {
        // 1,2 answers HVPOINT. PLINE then takes three points and ends on the empty line, HVPOINT
        // runs and takes the Escape, and hvcount runs last.
        typeAhead({"1,2", "PLINE", "5,5", "15,15", "25,5", "", "HVPOINT"});
        QTest::keyClick(input(), Qt::Key_Escape);
        typeAhead({"hvcount"});
    });
    session->runLine(QStringLiteral("HVPOINT"));
    EXPECT_NE(zhost::transcript().find("Pick a point: 1,2\n"), std::string::npos)
        << zhost::transcript();
    drawn = zentatest::polylines(workingDb());
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1].points(), (std::vector<std::string>{"5,5", "15,15", "25,5"}));
    // The Escape cancelled the queued HVPOINT, not the one the step answered.
    EXPECT_EQ(seen().status, RTCAN) << "the second HVPOINT took the Escape";
    EXPECT_EQ(seen().count, 1);
    EXPECT_EQ(unplannedPrompts, 0);
    // One prompt from each runLine reached onWaiting: PLINE's first and HVPOINT's first.
    EXPECT_EQ(requests.size(), 2u) << "every later prompt was answered by a line typed ahead";

    // Closing the window drops what was typed ahead.
    QApplication::setQuitOnLastWindowClosed(false);
    // Marked saved so closing asks nothing.
    zhost::markDocumentSaved(document());
    seen() = Seen();
    then([&](const zhost::InputRequest&) {
        typeAhead({"5,5", "hvcount"});
        window->close();
    });
    session->runLine(QStringLiteral("HVPOINT"));
    // Waits up to 400 ms, 20 times 20 ms.
    for (int i = 0; i < 20 && window->isVisible(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(window->isVisible());
    // The hvcount typed ahead never ran.
    EXPECT_EQ(seen().count, 0);
}

// Editing keys pressed while the view or the transcript has the focus act on the command line's
// text.
TEST_F(InteractiveView, EditingKeysAfterAClickInTheViewReachTheCommandLine)
{
    // Ctrl+V pastes this after "10,", giving "10,20,0".
    QApplication::clipboard()->setText(QStringLiteral("20,0"));
    struct Case
    {
        const char* what;
        QString typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString then; // typed after the key
        QString shown;
    };
    // Backspace turns PLINX into PLIN before E. Ctrl+Backspace removes the word "plan", leaving
    // "open " for "x.dxf". Ctrl+Z undoes the typed "dump", leaving an empty line.
    const Case cases[] = {
        {"Backspace", QStringLiteral("PLINX"), Qt::Key_Backspace, Qt::NoModifier,
         QStringLiteral("E"), QStringLiteral("PLINE")},
        {"Ctrl+Backspace", QStringLiteral("open plan"), Qt::Key_Backspace, Qt::ControlModifier,
         QStringLiteral("x.dxf"), QStringLiteral("open x.dxf")},
        {"Ctrl+V", QStringLiteral("10,"), Qt::Key_V, Qt::ControlModifier, QString(),
         QStringLiteral("10,20,0")},
        {"Ctrl+Z", QStringLiteral("dump"), Qt::Key_Z, Qt::ControlModifier, QString(), QString()},
    };
    // Each case is pressed once with the view and once with the transcript holding the focus.
    for (QWidget* from :
         {static_cast<QWidget*>(view()), static_cast<QWidget*>(window->transcriptView())}) {
        for (const Case& c : cases) {
            input()->clear();
            input()->setFocus();
            QTest::keyClicks(input(), c.typed);
            // A click in the view moves the focus there; the transcript is given the focus
            // directly.
            if (from == view())
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, pixelOf(view(), 10, 10));
            else
                from->setFocus();
            // The key must be pressed where the focus is, not sent to the command line.
            ASSERT_EQ(focused(), from) << c.what;
            QTest::keyClick(focused(), c.key, c.modifiers);
            typeAsAPerson(c.then);
            EXPECT_EQ(input()->text(), c.shown)
                << c.what << " from " << from->objectName().toStdString();
        }
    }
}

// With no command running, a right click counts as Enter, and Enter repeats the last command.
TEST_F(InteractiveView, RightClickInAnIdleDrawingIsEnterAndRepeatsTheLastCommand)
{
    session->runLine(QStringLiteral("hvcount"));
    QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, pixelOf(view(), 30, 30));
    EXPECT_EQ(seen().count, 2);
}

// A new drawing is named as the DXF file it would be saved as.
TEST_F(InteractiveView, NewDrawingIsNamedAsTheDxfItIsSavedAs)
{
    session->runLine(QStringLiteral("hvcount"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZENTA host - Drawing1.dxf"));
}

// During a drag the label shows the jig's prompt without its newline and space; with no prompt it
// tells the user what to do.
TEST_F(InteractiveView, DragShowsTheJigsPromptOrSaysWhatToDo)
{
    struct Case
    {
        const wchar_t* jigPrompt;
        const char* shown;
    };
    const Case cases[] = {
        {L"\nInsertion point: ", "Insertion point:"},
        {L"", "Specify insertion point or Escape to cancel"},
    };
    for (const Case& c : cases) {
        seen() = Seen();
        // Set after the reset, which would otherwise restore the default prompt.
        seen().jigPrompt = c.jigPrompt;
        QString shown;
        then([&](const zhost::InputRequest&) {
            shown = window->promptLabel()->text();
            QTest::keyClick(view(), Qt::Key_Escape);
        });
        session->runLine(QStringLiteral("HVJIG"));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown));
        EXPECT_EQ(seen().dragStatus, AcEdJig::kCancel);
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

// A click a few pixels from an end, centre, insertion point or vertex takes that point exactly and
// shows a marker first. F3 switches snapping off and on from anywhere.
TEST_F(InteractiveView, ClickNearAnEndTakesItExactlyWithAMarkerAndF3SwitchesSnapping)
{
    append(line(20, 20, 30, 20));
    append(new AcDbCircle(AcGePoint3d(60, 50, 0), AcGeVector3d::kZAxis, 5.0));
    // At (40,30); its inner rectangle's corner (2,1) lies at (42,31).
    append(new AcDbBlockReference(AcGePoint3d(40, 30, 0), jigBlock())); // a 2 x 1 rectangle
    auto* route = new AcDbPolyline;
    route->addVertexAt(0, AcGePoint2d(70, 30));
    route->addVertexAt(1, AcGePoint2d(80, 40));
    route->addVertexAt(2, AcGePoint2d(92, 34));
    append(route);
    struct Case
    {
        const char* what;
        double x, y;
    };
    // Each point a click nearby must snap to exactly.
    const Case ends[] = {
        {"line end", 20, 20},
        {"circle centre", 60, 50},
        {"block insertion point", 40, 30},
        {"line end inside a block", 42, 31},
        {"polyline's first vertex", 70, 30},
        {"polyline's middle vertex", 80, 40},
        {"polyline's last vertex", 92, 34},
    };
    // Three pixels right and two up of the point: under the cursor, not on it.
    const auto near = [this](double x, double y) { return pixelOf(view(), x, y) + QPoint(3, -2); };
    // One HVPOINT with a hover near the point, a count of marker pixels, then a click at the same
    // pixel.
    const auto clickNear = [&](const Case& c, int& marker) {
        seen() = Seen();
        then([&, c](const zhost::InputRequest&) {
            hover(near(c.x, c.y));
            marker = markerPixelsAt(view(), c.x, c.y);
            QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, near(c.x, c.y));
        });
        session->runLine(QStringLiteral("HVPOINT"));
        ASSERT_EQ(seen().status, RTNORM) << c.what;
    };
    for (const Case& c : ends) {
        int marker = 0;
        clickNear(c, marker);
        // Exact equality, since a snapped point is the entity's own coordinate with no rounding.
        EXPECT_EQ(seen().point.x, c.x) << c.what;
        EXPECT_EQ(seen().point.y, c.y) << c.what;
        // More than four marker pixels showed before the click.
        EXPECT_GT(marker, 4) << c.what << ": the marker shows before the click";
    }

    // F3 switches snapping off, wherever the focus is: the click is taken where it is.
    window->activateWindow();
    // Waits until the window is active before the key is sent to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    input()->setFocus();
    QTest::keyClick(input(), Qt::Key_F3);
    EXPECT_FALSE(view()->snapping());
    int marker = -1;
    clickNear(ends[0], marker);
    // Snapping off, the answer is the clicked pixel's world point and not (20,20).
    const QPointF clicked = view()->toWorld(QPointF(near(20, 20)));
    EXPECT_NEAR(seen().point.x, clicked.x(), 0.1);
    EXPECT_NEAR(seen().point.y, clicked.y(), 0.1);
    EXPECT_NE(seen().point.x, 20.0);
    EXPECT_EQ(marker, 0);
    QTest::keyClick(input(), Qt::Key_F3);
    EXPECT_TRUE(view()->snapping());
    // Each switch is reported in the transcript.
    EXPECT_NE(zhost::transcript().find("<Snap off>\n"), std::string::npos) << zhost::transcript();
    EXPECT_NE(zhost::transcript().find("<Snap on>\n"), std::string::npos);
    EXPECT_EQ(unplannedPrompts, 0);
}

// Points asked for as selection corners are never snapped: point prompts whose text speaks of
// selecting or of a corner, in any case, and every acedGetCorner answer.
TEST_F(InteractiveView, SelectionCornersAreNeverSnappedWhoeverAsksForThem)
{
    append(line(20, 20, 30, 20));
    // Three pixels right and two up of the line's end.
    const QPoint near = pixelOf(view(), 20, 20) + QPoint(3, -2);
    const QPointF clicked = view()->toWorld(QPointF(near));
    struct Case
    {
        const wchar_t* prompt;
        bool snaps;
    };
    // Prompts expected to snap, the empty one included, and prompts taken as selection corners.
    const Case cases[] = {
        {L"\nPick a point: ", true},
        {L"\nSpecify start point: ", true},
        {L"", true},
        {L"\nSelect the connectors on one side and press Enter", false},
        {L"Select the connectors on the output side and press Enter", false},
        {L"\nSpecify first corner: ", false},
        {L"\nOther CORNER: ", false},
    };
    for (const Case& c : cases) {
        // The prompt's trimmed text, used to name the case in messages.
        const std::string what = QString::fromWCharArray(c.prompt).trimmed().toStdString();
        seen() = Seen();
        seen().pointPrompt = c.prompt;
        then([&](const zhost::InputRequest& request) {
            // The request marks selection corners, and the click follows that mark.
            EXPECT_EQ(request.selectionCorner, !c.snaps) << what;
            hover(near);
            QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, near);
        });
        session->runLine(QStringLiteral("HVPOINT"));
        ASSERT_EQ(seen().status, RTNORM) << what;
        if (c.snaps) {
            EXPECT_EQ(seen().point.x, 20.0) << what;
            EXPECT_EQ(seen().point.y, 20.0) << what;
        } else {
            EXPECT_NEAR(seen().point.x, clicked.x(), 0.1) << what;
            EXPECT_NEAR(seen().point.y, clicked.y(), 0.1) << what;
            EXPECT_NE(seen().point.x, 20.0) << what;
        }
    }

    // The second corner (acedGetCorner), whatever its prompt says, clicked or released there.
    for (const bool dragged : {false, true}) {
        seen() = Seen();
        const QPoint from = pixelOf(view(), 10, 30);
        then([&](const zhost::InputRequest&) {
            if (dragged)
                QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, from);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, from);
        });
        then([&](const zhost::InputRequest& request) {
            EXPECT_TRUE(request.selectionCorner);
            QTest::mouseMove(view(), near);
            if (dragged)
                QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, near);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, near);
        });
        session->runLine(QStringLiteral("HVCORNER"));
        ASSERT_EQ(seen().status, RTNORM) << dragged;
        // The corner is the clicked pixel's world point, not the line's end at (20,20).
        EXPECT_NEAR(seen().corner.x, clicked.x(), 0.1) << dragged;
        EXPECT_NEAR(seen().corner.y, clicked.y(), 0.1) << dragged;
        EXPECT_NE(seen().corner.x, 20.0) << dragged;
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

// A window larger than the screen, once placed, fits inside the available area.
TEST_F(InteractiveView, HostWindowOpensInsideTheAvailableScreenArea)
{
    const QRect area = window->screen()->availableGeometry();
    // InteractiveScreens looks for this line in the output of its child process to see which
    // screen size it ran with.
    std::printf("Available area %dx%d\n", area.width(), area.height());
    // Larger than the screen, as the interactive layout is on a small one.
    window->resize(area.size() + QSize(300, 200));
    window->placeOnScreen();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << area.width() << "x" << area.height() << " holds no " << window->frameGeometry().width()
        << "x" << window->frameGeometry().height() << " window";
}

// HostMainWindow::placement for a range of areas and frames: the outer frame fits the area, the
// inner size meets the window's minimum, and the frame is centred.
TEST_F(InteractiveView, HostWindowPlacementFitsEveryScreenOfAtLeast1024x700)
{
    struct Area
    {
        const char* what;
        QRect area;
    };
    // Areas from 1024 by 700 up, some offset by panels or docks, or lying on screens right of or
    // left of and above the first.
    const Area areas[] = {
        {"1024x700", QRect(0, 0, 1024, 700)},
        {"1366x768 under a top panel", QRect(0, 27, 1366, 741)},
        {"1366x768 beside a left dock", QRect(64, 0, 1302, 768)},
        {"1600x1000", QRect(0, 0, 1600, 1000)},
        {"a second screen to the right", QRect(1920, 0, 1024, 700)},
        {"a screen left of and above the first", QRect(-1024, -700, 1024, 700)},
    };
    // The frames window managers add: none known yet, thin, a tall title bar.
    const QSize frames[] = {QSize(16, 40), QSize(4, 4), QSize(12, 64)};
    for (const Area& a : areas)
        for (const QSize& frame : frames) {
            // Computed from the area and the frame size alone, without moving a window.
            const QRect outer = HostMainWindow::placement(a.area, frame);
            EXPECT_TRUE(a.area.contains(outer))
                << a.what << ", frame " << frame.width() << "x" << frame.height() << ": "
                << outer.width() << "x" << outer.height() << " at " << outer.x() << ","
                << outer.y();
            // The window manager never makes it larger than placed: its least size fits.
            const QSize inner = outer.size() - frame;
            EXPECT_GE(inner.width(), window->minimumWidth()) << a.what;
            EXPECT_GE(inner.height(), window->minimumHeight()) << a.what;
            // Centred where it is smaller than the area.
            EXPECT_LE(std::abs((outer.left() - a.area.left()) - (a.area.right() - outer.right())),
                      1)
                << a.what;
        }
}

// The plug-in itself in the interactive host, in a drawing with a camera at (0,0) and two
// decoders at (200,0) and (200,-40): connector ends at x 22 and 178.
class InteractivePlugin : public InteractiveView
{
protected:
    // The plug-in is initialised after the host window and session exist, then the sample
    // catalogue is built and the three devices placed.
    void SetUp() override
    {
        InteractiveView::SetUp();
        // &appId only has to be a distinct pointer; a failed init ends SetUp, and the test body is
        // skipped.
        ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
        zentatest::buildSampleCatalogue();
        placeDevices();
    }

    void TearDown() override
    {
        // Unloaded before the base TearDown destroys the session and window.
        acrxEntryPoint(AcRx::kUnloadAppMsg, &appId);
        InteractiveView::TearDown();
    }

    // Called again after each zhost::newDocument(), since a new drawing has none of the devices.
    static void placeDevices()
    {
        zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM1", 0, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC1", 200, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC2", 200, -40);
    }

    // The visible plug-in window of that object name; a missing one is a failure (and null).
    static QWidget* pluginWindow(const QString& name)
    {
        // The first visible top-level widget with that object name.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        ADD_FAILURE() << "no window " << name.toStdString();
        return nullptr;
    }

    // Each later prompt takes the next line, as typed.
    void answers(std::initializer_list<const char*> lines)
    {
        // Each step captures the line pointer, which holds as long as callers pass string
        // literals, as every call here does.
        for (const char* line : lines)
            then([this, line](const zhost::InputRequest&) { session->answer(line); });
    }

    // Opens MarkCables and fills its numbering: prefix "C", from start.
    QWidget* openMarkCables(int start)
    {
        // Running the command opens MarkCables' window; its prompts come only once its action
        // button is clicked.
        session->runLine(QStringLiteral("MarkCables"));
        QWidget* marking = pluginWindow(QStringLiteral("MarkCables"));
        if (marking) {
            // The prefix and start number fields, found by object name.
            zentatest::namedChild<QLineEdit>(marking, "FirstPart_TextBox_2")->setText("C");
            zentatest::namedChild<QSpinBox>(marking, "StartNumber_TextBox_2")->setValue(start);
        }
        return marking;
    }

    // Starts MarkCables' action; its prompts take the steps queued before this click.
    static void clickArrows(QWidget* marking)
    {
        QTest::mouseClick(zentatest::namedChild<QPushButton>(marking, "ARR_OK_2"), Qt::LeftButton);
    }

    int appId = 0;
};

// A polyline route drawn by clicks near the connector ends gives the same cables as one typed at
// the exact points.
TEST_F(InteractivePlugin, RouteClickedNearTheConnectorEndsGivesTheCablesOfTheTypedRoute)
{
    // From CAM1's connector end at x 22 to the decoder's at x 178, with bends at (100,-10) and
    // (100,-46).
    const std::vector<QPointF> route = {{22, -10}, {100, -10}, {100, -46}, {178, -46}};
    // The ends clicked a few pixels off the connector ends, the bends on their points.
    const std::vector<QPoint> off = {{3, -2}, {0, 0}, {0, 0}, {-2, 3}};
    const auto cables = [&](bool clicked) {
        // Whole drawing units fall on whole pixels, so a bend clicked on its pixel is exact.
        const double fx = view()->width() / 2.0 - std::floor(view()->width() / 2.0);
        // The same for the height; it is subtracted because world y runs up while pixel y runs
        // down.
        const double fy = view()->height() / 2.0 - std::floor(view()->height() / 2.0);
        view()->setView(QPointF(100 + fx / 4.0, -25 - fy / 4.0), 4.0);
        for (size_t i = 0; i < route.size(); ++i)
            then([&, i, clicked](const zhost::InputRequest&) {
                if (clicked)
                    QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier,
                                      pixelOf(view(), route[i].x(), route[i].y()) + off[i]);
                else
                    session->answer(view()->pointText(route[i]));
            });
        // Queued after the four vertices, so Enter ends PLINE.
        answers({"enter"});
        session->runLine(QStringLiteral("PLINE"));
        // A pick at (60,-10) on the route's first segment. Then per side, two windows around the
        // ends (22,-6) and (22,-10), or (178,-6) and (178,-46), each followed by Enter.
        answers({"pick 60,-10", "21,-7", "23,-5", "21,-11", "23,-9", "enter", "177,-7", "179,-5",
                 "177,-47", "179,-45", "enter"});
        session->runLine(QStringLiteral("ABOC"));
        std::vector<std::vector<std::string>> lines;
        for (const auto& drawn : zentatest::polylines(workingDb()))
            lines.push_back(drawn.points());
        return lines;
    };
    const std::vector<std::vector<std::string>> typed = cables(false);
    // The route comes first among the polylines, and its vertices were taken exactly.
    ASSERT_EQ(typed.size(), 2u) << "the route and one cable along it";
    EXPECT_EQ(typed[0], (std::vector<std::string>{"22,-10", "100,-10", "100,-46", "178,-46"}));
    // A fresh drawing with the devices placed again, so the clicked run starts as the typed one
    // did.
    zhost::newDocument();
    placeDevices();
    EXPECT_EQ(cables(true), typed);
    EXPECT_EQ(unplannedPrompts, 0);
}

// MarkCables refuses a cable number already in use; its markers stay during the message and the
// drawing ends unchanged.
TEST_F(InteractivePlugin, RefusedMarkCablesLeavesTheDrawingUnchanged)
{
    // C2 is taken already.
    const AcDbObjectId taken = StaticGeometry::AddMText(AcGePoint2d(0, 300), AcString(L"C2"));
    // The number's text gets xdata under the QORMMarkCablesReport name.
    XDataClass().AttachXDataToObject(taken, AcString(L"C2"), AcString(L"A|B|C||D|E"),
                                     AcString(L"F|G|H||I|J"), AcString(L"QORMMarkCablesReport"));
    // Marked saved after the setup, so any change left afterwards must come from MarkCables.
    zhost::markDocumentSaved(document());
    // Start number 2, which gives C2.
    QWidget* marking = openMarkCables(2);
    ASSERT_NE(marking, nullptr);
    // One window around (22,-6) and one around (178,-6), each side ended by Enter.
    answers({"21,-7", "23,-5", "enter", "177,-7", "179,-5", "enter"});
    QString titleWhileAsked;
    std::vector<std::string> markersWhileAsked;
    auto refused = zentatest::answerNextModal([&](QWidget* box) {
        // The refusal is shown while the markers of both ends stand: they are no change.
        QTest::qWait(250);
        titleWhileAsked = window->windowTitle();
        markersWhileAsked = circleCentres();
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->windowTitle(), QStringLiteral("Duplicate element"));
        EXPECT_TRUE(message->text().contains(
            QStringLiteral("The cable number C2 already exists. Operation stopped")));
        message->button(QMessageBox::Ok)->click();
    });
    clickArrows(marking);
    EXPECT_TRUE(refused->answered);
    // Both ends' markers still stand while the message is shown.
    EXPECT_EQ(markersWhileAsked.size(), 2u);
    EXPECT_EQ(titleWhileAsked.toStdString(), "ZENTA host - Drawing1.dxf");
    EXPECT_EQ(unplannedPrompts, 0);
    // Nothing is left changed once the refusal ends the action.
    EXPECT_FALSE(zhost::isDocumentModified(document()));
    QTest::qWait(250); // the title follows the drawing at the session's next tick
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZENTA host - Drawing1.dxf"));
}

// Closing the host during a pick from MarkCables cancels the pick and removes its markers before
// the save question; the file saved holds no markers.
TEST_F(InteractivePlugin, ClosingTheHostDuringAWindowsPickCancelsItBeforeAskingToSave)
{
    QApplication::setQuitOnLastWindowClosed(false);
    const QString file = tempDir() + QStringLiteral("/marking.dxf");
    // Saved first so the drawing has a file, which Save on closing writes.
    session->runLine(QStringLiteral("save ") + file);
    append(line(0, 50, 10, 50)); // a change worth saving
    // A guarded pointer, so the window's deletion can be observed.
    QPointer<QWidget> marking = openMarkCables(5);
    ASSERT_FALSE(marking.isNull());
    bool ended = false;
    session->setEndHandler([&ended] { ended = true; });
    bool askedDuringThePick = false;
    const auto circles = [] {
        return zentatest::occurrences(zhost::dumpDatabase(workingDb()), "CIRCLE");
    };
    size_t markersWhenClosed = 0;
    // The first window for one side; the third prompt then closes the host.
    answers({"21,-7", "23,-5"});
    then([&](const zhost::InputRequest&) {
        // The first side's connector carries its temporary marker; the next corner waits.
        markersWhenClosed = circles();
        window->close();
        // True only if the armed Save answer was used during close, which would mean the question
        // came while the pick waited.
        askedDuringThePick = zentatest::pendingModalAnswers() == 0;
    });
    // Armed before the action starts, for the question that follows the cancelled pick.
    auto save = zentatest::clickInNextModal(QStringLiteral("Save"), QStringLiteral("ZENTA host"),
                                            QStringLiteral("has changed since it was opened"));
    clickArrows(marking);
    // Waits up to 2 seconds for the session to finish.
    for (int i = 0; i < 100 && !ended; ++i)
        QTest::qWait(20);
    EXPECT_EQ(markersWhenClosed, 1u);
    EXPECT_FALSE(askedDuringThePick);
    EXPECT_TRUE(save->answered);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(window->isVisible());
    // Deletes the widgets scheduled for deletion, so a closed plug-in window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(marking.isNull()) << "the plug-in's window closes with the host's";
    // The temporary marker is gone from the drawing.
    EXPECT_EQ(circles(), 0u);

    std::string error;
    std::unique_ptr<AcDbDatabase> saved(
        zhost::loadDxf(QFile::encodeName(file).toStdString(), &error));
    ASSERT_NE(saved, nullptr) << error;
    // The saved file holds the one line and no marker circle.
    const std::string dump = zhost::dumpDatabase(saved.get());
    EXPECT_EQ(zentatest::occurrences(dump, "CIRCLE"), 0u) << dump;
    EXPECT_EQ(zentatest::linesPerLayer(zentatest::blockId(saved.get(), "*Model_Space"))["0"], 1);
}

// Each plug-in window opens inside the screen's available area. MarkCables, moved and hidden for a
// pick, comes back where it was moved to.
TEST_F(InteractivePlugin, PluginWindowsOpenInsideTheScreenAndComeBackWhereTheyWereMoved)
{
    const QRect area = window->screen()->availableGeometry();
    for (const char* command : {"QORM", "CreatePanel", "MarkCables"}) {
        session->runLine(QString::fromLatin1(command));
        // Taken as a fallback; the loop prefers the last visible plain top-level window other than
        // the host.
        QWidget* opened = QApplication::activeWindow();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && w->windowType() == Qt::Window)
                opened = w;
        ASSERT_NE(opened, nullptr) << command;
        const QRect frame = opened->frameGeometry();
        // Across and down: inside the area, or where a window is larger than the area (this
        // screen is small), from its start, so the title bar stays in reach.
        const auto inside = [](int start, int length, int areaStart, int areaLength) {
            return length <= areaLength
                       ? start >= areaStart && start + length <= areaStart + areaLength
                       : start == areaStart;
        };
        EXPECT_TRUE(inside(frame.x(), frame.width(), area.x(), area.width())
                    && inside(frame.y(), frame.height(), area.y(), area.height()))
            << command << ": " << frame.width() << "x" << frame.height() << " at " << frame.x()
            << "," << frame.y() << " in " << area.width() << "x" << area.height();
        // MarkCables stays open for the part below.
        if (std::string(command) != "MarkCables")
            opened->close();
    }

    QWidget* marking = pluginWindow(QStringLiteral("MarkCables"));
    ASSERT_NE(marking, nullptr);
    zentatest::namedChild<QLineEdit>(marking, "FirstPart_TextBox_2")->setText("C");
    // Moved 25 right and 15 down from where it opened.
    const QPoint movedTo = marking->pos() + QPoint(25, 15);
    marking->move(movedTo);
    // Moved through the window manager: the program's own placement no longer holds.
    marking->setAttribute(Qt::WA_Moved, false);
    bool hiddenForThePick = false;
    then([&](const zhost::InputRequest&) {
        // Recorded at the first prompt, before Escape ends it.
        hiddenForThePick = !marking->isVisible();
        session->answer("escape");
    });
    // One more Escape for a prompt that may follow.
    answers({"escape"});
    clickArrows(marking);
    EXPECT_TRUE(hiddenForThePick);
    EXPECT_TRUE(marking->isVisible());
    // Back at the moved position, with the flag set again.
    EXPECT_EQ(marking->pos(), movedTo);
    EXPECT_TRUE(marking->testAttribute(Qt::WA_Moved)) << "the window manager is told where";
    EXPECT_EQ(unplannedPrompts, 0);
}

// The corners a few pixels from a neighbouring end are not snapped to it, so each window holds one
// connector end and marks only that one.
TEST_F(InteractivePlugin, MarkCablesCornerPressedNearTheNeighboursEndMarksTheConnectorInside)
{
    // CAM1's outputs end at (22,-6) and (22,-10), 16 pixels apart at 4 pixels a unit. Each
    // window holds one end; its first corner lies 5 pixels from the other end, where a point
    // snapped to that end would widen the window over it.
    const double fx = view()->width() / 2.0 - std::floor(view()->width() / 2.0);
    const double fy = view()->height() / 2.0 - std::floor(view()->height() / 2.0);
    view()->setView(QPointF(100 + fx / 4.0, -25 - fy / 4.0), 4.0);
    struct Case
    {
        const char* what;
        QPointF first, second; // the corners' world points
        QPointF marked;
        bool dragged; // a press, drag and release; else two clicks
    };
    // First corner (23,-9.25) lies 1 across and 0.75 down from (22,-10): 1.25 units, 5 pixels. The
    // window to (21,-5) holds only (22,-6).
    const Case cases[] = {
        {"upper end, dragged", {23, -9.25}, {21, -5}, {22, -6}, true},
        {"upper end, two clicks", {23, -9.25}, {21, -5}, {22, -6}, false},
        {"lower end, dragged", {21, -6.75}, {23, -11}, {22, -10}, true},
        {"lower end, two clicks", {21, -6.75}, {23, -11}, {22, -10}, false},
    };
    for (const Case& c : cases) {
        QWidget* marking = openMarkCables(1);
        ASSERT_NE(marking, nullptr) << c.what;
        const QPoint first = pixelOf(view(), c.first.x(), c.first.y());
        const QPoint second = pixelOf(view(), c.second.x(), c.second.y());
        // The first corner prompt is a selection corner, so it is not snapped.
        then([&, first](const zhost::InputRequest& request) {
            EXPECT_TRUE(request.selectionCorner) << c.what;
            hover(first);
            if (c.dragged)
                QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, first);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, first);
        });
        then([&, second](const zhost::InputRequest&) {
            QTest::mouseMove(view(), second);
            if (c.dragged)
                QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, second);
            else
                QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, second);
        });
        std::vector<std::string> markers;
        // The third prompt asks for the next side's first corner, with this side's marker still
        // standing.
        then([&](const zhost::InputRequest&) {
            // The side's markers stand while the next window is asked for.
            markers = circleCentres();
            session->answer("enter");
        });
        // The other side: a window around (178,-6), then Enter.
        answers({"177,-7", "179,-5", "enter"});
        clickArrows(marking);
        // Exactly one marker, at the connector end inside the window.
        EXPECT_EQ(markers,
                  (std::vector<std::string>{zentatest::pointText(c.marked.x(), c.marked.y())}))
            << c.what;
        // Closed, with a fresh drawing and devices, so each case starts alike.
        marking->close();
        zhost::newDocument();
        placeDevices();
    }
    EXPECT_EQ(unplannedPrompts, 0);
}

// Temporary markers from MarkCables do not count as a change: the title gets no star while they
// stand or after they go.
TEST_F(InteractivePlugin, MarkCablesMarkersLeaveTheTitleUnchanged)
{
    // Marked saved so the title starts without a star.
    zhost::markDocumentSaved(document());
    QWidget* marking = openMarkCables(1);
    ASSERT_NE(marking, nullptr);
    const QString unchanged = QStringLiteral("ZENTA host - Drawing1.dxf");
    std::vector<std::string> markers;
    QString titleWithMarkers;
    // One side's window around (22,-6), ended by Enter.
    answers({"21,-7", "23,-5", "enter"});
    then([&](const zhost::InputRequest&) {
        markers = circleCentres();
        // Long enough for the session's tick that would update the title.
        QTest::qWait(250); // the title follows the drawing at the session's ticks
        titleWithMarkers = window->windowTitle();
        session->answer("escape");
    });
    // An Escape for one more prompt that may follow.
    answers({"escape"});
    clickArrows(marking);
    // One marker, at (22,-6).
    EXPECT_EQ(markers, (std::vector<std::string>{"22,-6"}));
    EXPECT_EQ(titleWithMarkers.toStdString(), unchanged.toStdString());
    QTest::qWait(250);
    EXPECT_EQ(window->windowTitle().toStdString(), unchanged.toStdString());
    // The markers are removed once the action is cancelled.
    EXPECT_TRUE(circleCentres().empty());
    EXPECT_EQ(unplannedPrompts, 0);
}

// Plug-in windows open inside the screen even when the host stands partly off it.
TEST_F(InteractivePlugin, PluginWindowsOpenInsideTheScreenWhereverTheHostStands)
{
    const QRect area = window->screen()->availableGeometry();
    struct Place
    {
        const char* what;
        QPoint at; // the host frame's top left, from the area's
    };
    const QSize host = window->frameGeometry().size();
    // Offsets of the host's frame from the area's corner. "low" puts its top a third of its height
    // above the area's bottom, leaving two thirds below.
    const Place places[] = {
        {"low", QPoint(0, area.height() - host.height() / 3)},
        {"low and right",
         QPoint(area.width() - host.width() / 3, area.height() - host.height() / 3)},
        {"above and left", QPoint(-host.width() / 2, -host.height() / 2)},
        {"right", QPoint(area.width() - host.width() / 4, 0)},
    };
    // Across and down: inside the area, or where a window is larger than the area, from its
    // start, so the title bar stays in reach.
    const auto inside = [](int start, int length, int areaStart, int areaLength) {
        return length <= areaLength ? start >= areaStart && start + length <= areaStart + areaLength
                                    : start == areaStart;
    };
    for (const Place& place : places)
        for (const char* command : {"QORM", "CreatePanel", "MarkCables"}) {
            // Moved relative to the area, and processed before the command runs.
            window->move(area.topLeft() + place.at);
            QApplication::processEvents();
            session->runLine(QString::fromLatin1(command));
            // The last visible plain top-level window other than the host is the one just opened.
            QWidget* opened = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != window.get() && w->isVisible() && w->windowType() == Qt::Window)
                    opened = w;
            ASSERT_NE(opened, nullptr) << command;
            const QRect frame = opened->frameGeometry();
            EXPECT_TRUE(inside(frame.x(), frame.width(), area.x(), area.width())
                        && inside(frame.y(), frame.height(), area.y(), area.height()))
                << command << " over a host " << place.what << ": " << frame.width() << "x"
                << frame.height() << " at " << frame.x() << "," << frame.y() << " in "
                << area.width() << "x" << area.height();
            // Closed so the next command's window is the only one found.
            opened->close();
            QApplication::processEvents();
        }
}

// The tests of window places again in a process of their own whose screen has the size of a
// small laptop's or of a common wide one.
TEST(InteractiveScreens, WindowsFitScreensOfAtLeast1024x700)
{
    // Three placement tests, run again in a child process whose only screen has the given size.
    const char* const placeTests =
        "InteractiveView.HostWindowOpensInsideTheAvailableScreenArea:"
        "InteractivePlugin.PluginWindowsOpenInsideTheScreenWhereverTheHostStands:"
        "InteractivePlugin.PluginWindowsOpenInsideTheScreenAndComeBackWhereTheyWereMoved";
    // A small laptop's screen and a common wide one.
    for (const QSize screen : {QSize(1024, 700), QSize(1366, 768)}) {
        const QString what = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        // A configuration file per size in the temporary directory.
        const QString config = QDir::temp().filePath(QStringLiteral("screen-%1.json").arg(what));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One screen at the origin of the given size, at 96 dpi with a device pixel ratio of 1.
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                                  "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform reads its screens from the configuration file.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + config);
        child.setProcessEnvironment(environment);
        // Both channels merged, so the output holds gtest's report and the printed area.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The same executable, filtered to the three tests.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QString::fromLatin1(placeTests)});
        // Up to 240 seconds for the child to finish.
        ASSERT_TRUE(child.waitForFinished(240000)) << what.toStdString();
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << what.toStdString() << "\n" << out.toStdString();
        // Exactly three passed, so none was skipped or missing from the filter.
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 3 tests.")))
            << what.toStdString() << "\n"
            << out.toStdString();
        // The area printed by HostWindowOpensInsideTheAvailableScreenArea must match the
        // configured size, which shows the child really ran on that screen.
        EXPECT_TRUE(out.contains(QStringLiteral("Available area ") + what))
            << what.toStdString() << "\n"
            << out.toStdString();
    }
}
