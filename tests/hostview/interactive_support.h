// The interactive host in this process: test commands, helpers and the fixtures that run
// them, with prompts answered with the mouse in the drawing view and the keyboard on the
// command line.
#pragma once

#include "zentatest.h"

#include <dlfcn.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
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
#include "renderer.h"
#include "zhost_dxf.h"

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId);

using namespace hostview;

namespace interactive {

inline const ACHAR* const kGroup = L"HVTEST";

// What the test commands saw.
struct Seen
{
    int status = 0;
    AcGePoint3d point;
    AcGePoint3d corner;
    std::vector<AcDbObjectId> selected;
    std::wstring text;
    int count = 0;
    AcEdJig::DragStatus dragStatus = AcEdJig::kOther;
    AcDbObjectId placed;
    std::wstring jigPrompt = L"\nInsertion point: ";
    std::wstring pointPrompt = L"\nPick a point: ";
};

inline Seen& seen()
{
    static Seen s;
    return s;
}

inline void pointCommand()
{
    ads_point p = {0, 0, 0};
    seen().status = acedGetPoint(nullptr, seen().pointPrompt.c_str(), p);
    seen().point = AcGePoint3d(p[0], p[1], p[2]);
}

// A first corner and the second, as MarkCables picks the connectors of one side.
inline void cornerCommand()
{
    ads_point first = {0, 0, 0}, second = {0, 0, 0};
    seen().status = acedGetPoint(nullptr, L"\nFirst corner: ", first);
    if (seen().status != RTNORM)
        return;
    seen().point = AcGePoint3d(first[0], first[1], first[2]);
    seen().status = acedGetCorner(first, L"\nOther corner: ", second);
    seen().corner = AcGePoint3d(second[0], second[1], second[2]);
}

// A selection with the given mode string (none: the plain "Select objects:"), its set seen.
inline void selectAs(const ACHAR* mode)
{
    ads_name set = {0, 0};
    seen().status = acedSSGet(mode, nullptr, nullptr, nullptr, set);
    if (seen().status != RTNORM)
        return;
    Adesk::Int32 length = 0;
    acedSSLength(set, &length);
    for (Adesk::Int32 i = 0; i < length; ++i) {
        ads_name entity = {0, 0};
        AcDbObjectId id;
        if (acedSSName(set, i, entity) == RTNORM && acdbGetObjectId(id, entity) == Acad::eOk)
            seen().selected.push_back(id);
    }
    acedSSFree(set);
}

inline void selectCommand()
{
    selectAs(nullptr);
}

inline void stringCommand()
{
    ACHAR buffer[64];
    seen().status = acedGetString(1, L"\nCable name: ", buffer, 64);
    seen().text = buffer;
}

inline void countCommand()
{
    ++seen().count;
}

inline AcDbObjectId jigBlock()
{
    AcDbBlockTable* table = nullptr;
    AcDbObjectId id;
    if (workingDb()->getBlockTable(table, AcDb::kForRead) == Acad::eOk) {
        table->getAt(L"HVBLOCK", id);
        table->close();
    }
    if (!id.isNull())
        return id;
    id = addBlock(L"HVBLOCK");
    // A 2 x 1 rectangle from the insertion point.
    append(line(0, 0, 2, 0), L"HVBLOCK");
    append(line(2, 0, 2, 1), L"HVBLOCK");
    append(line(2, 1, 0, 1), L"HVBLOCK");
    append(line(0, 1, 0, 0), L"HVBLOCK");
    return id;
}

inline void jigCommand()
{
    ReferenceJig jig(jigBlock());
    jig.setDispPrompt(seen().jigPrompt.c_str());
    seen().dragStatus = jig.drag();
    if (seen().dragStatus == AcEdJig::kNormal)
        seen().placed = append(jig.release());
}

inline QPoint pixelOf(const DrawingView* view, double x, double y)
{
    return view->toView(QPointF(x, y)).toPoint();
}

// Where keys typed now go.
inline QWidget* focused()
{
    return QApplication::focusWidget();
}

// Types as a person does: each key goes to the widget that has the focus then.
inline void typeAsAPerson(const QString& text)
{
    for (const QChar c : text) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClicks(focused(), QString(c));
    }
}

// Types the lines as a person does, each ended with Enter.
inline void typeLinesAsAPerson(std::initializer_list<const char*> lines)
{
    for (const char* line : lines) {
        typeAsAPerson(QString::fromLatin1(line));
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), Qt::Key_Return);
    }
}

// The centres of model space's circles ("x,y"), in model-space order.
inline std::vector<std::string> circleCentres()
{
    std::vector<std::string> centres;
    zhost::forEachReadableEntity(
        zhost::blockRecordId(workingDb(), L"*Model_Space"),
        [&](AcDbObjectId, const AcDbEntity* entity) {
            if (const auto* circle = AcDbCircle::cast(entity))
                centres.push_back(zentatest::pointText(circle->center().x, circle->center().y));
        });
    return centres;
}

// What the screen shows of the view once its render is done (a render that takes more than a
// moment goes on a part at a time, the last picture moved and scaled shown meanwhile).
inline QImage sharpShot(DrawingView* view)
{
    view->grab();
    EXPECT_TRUE(QTest::qWaitFor([view] { return !view->rendering(); }, 20000))
        << "the render never ended";
    return view->grab().toImage();
}

// Pixels of the snap marker's colour within a few pixels of the world point.
inline int markerPixelsAt(DrawingView* view, double x, double y)
{
    const QImage shot = sharpShot(view);
    const QPointF at = view->toView(QPointF(x, y));
    return countPixels(shot, QRectF(at - QPointF(9, 9), QSizeF(19, 19)), [](const QColor& c) {
        return sameColor(c, DrawingView::snapMarkerColor(), 40);
    });
}

} // namespace interactive

using namespace interactive;

class InteractiveView : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        seen() = Seen();
        auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
        ASSERT_NE(stack, nullptr);
        stack->addCommand(kGroup, L"HVPOINT", L"HVPOINT", ACRX_CMD_MODAL, &pointCommand);
        stack->addCommand(kGroup, L"HVSELECT", L"HVSELECT", ACRX_CMD_MODAL, &selectCommand);
        stack->addCommand(kGroup, L"HVCORNER", L"HVCORNER", ACRX_CMD_MODAL, &cornerCommand);
        stack->addCommand(kGroup, L"HVSTRING", L"HVSTRING", ACRX_CMD_MODAL, &stringCommand);
        stack->addCommand(kGroup, L"HVCOUNT", L"HVCOUNT", ACRX_CMD_MODAL, &countCommand);
        stack->addCommand(kGroup, L"HVJIG", L"HVJIG", ACRX_CMD_MODAL, &jigCommand);

        window = std::make_unique<HostMainWindow>();
        zhost::setCommandLineSink([this](const std::string& text) {
            window->appendCommandLine(QString::fromStdString(text));
        });
        session = std::make_unique<InteractiveSession>(*window);
        session->setWaitingHook([this](const zhost::InputRequest& request) { onWaiting(request); });
        window->resize(1000, 760);
        window->show();
        QApplication::processEvents();
        // 8 pixels a unit, (50,40) in the middle.
        view()->setView(QPointF(50, 40), 8.0);
    }

    void TearDown() override
    {
        expectPictureCurrent("when the test ends");
        session.reset();
        EXPECT_FALSE(zhost::hasInputProvider());
        zhost::setCommandLineSink(nullptr);
        window.reset();
        if (auto* stack =
                AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS")))
            stack->removeGroup(kGroup);
        ZentaTest::TearDown();
    }

    DrawingView* view() const { return window->drawingView(); }
    CommandInput* input() const { return window->commandInput(); }

    // Each prompt that waits takes the next step, delivered from the waiting event loop as a
    // person's input would be. With no step left the prompt is cancelled, so nothing hangs.
    using Step = std::function<void(const zhost::InputRequest&)>;
    void then(Step step) { steps.push_back(std::move(step)); }

    void onWaiting(const zhost::InputRequest& request)
    {
        requests.push_back(request);
        if (steps.empty()) {
            ++unplannedPrompts;
            QTimer::singleShot(0, [this] { session->answer("escape"); });
            return;
        }
        Step step = steps.front();
        steps.pop_front();
        const zhost::InputRequest copy = request;
        QTimer::singleShot(0, [this, step, copy] {
            expectPictureCurrent("at the prompt \""
                                 + QString::fromStdWString(copy.prompt).trimmed().toStdString()
                                 + "\"");
            step(copy);
        });
    }

    // Once the host has gone idle the view shows the drawing as it is: its picture equals a
    // fresh render of the drawing in the same view.
    void expectPictureCurrent(const std::string& where)
    {
        if (!window || !window->isVisible())
            return;
        // What the idle session asks for (a paint) is posted as it runs: a second pass paints,
        // and a render that takes more than a moment goes on a part at a time until it is done.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !view()->rendering(); }, 20000))
            << "the render never ended " << where;
        const QImage& shown = view()->picture();
        QImage fresh(shown.size(), shown.format());
        fresh.setDevicePixelRatio(shown.devicePixelRatio());
        fresh.fill(view()->renderStyle().background);
        if (AcDbDatabase* db = view()->database()) {
            QPainter painter(&fresh);
            DrawingRenderer(db, view()->renderStyle())
                .paintModelSpace(painter, view()->worldToView());
        }
        EXPECT_TRUE(shown == fresh) << "the picture is stale " << where;
    }

    // A cursor move in the view without a button.
    void hover(const QPoint& at) { QTest::mouseMove(view(), at); }

    std::unique_ptr<HostMainWindow> window;
    std::unique_ptr<InteractiveSession> session;
    std::deque<Step> steps;
    std::vector<zhost::InputRequest> requests;
    int unplannedPrompts = 0;
};

// The plug-in itself in the interactive host, in a drawing with a camera at (0,0) and two
// decoders at (200,0) and (200,-40): connector ends at x 22 and 178.
class InteractivePlugin : public InteractiveView
{
protected:
    void SetUp() override
    {
        InteractiveView::SetUp();
        ASSERT_EQ(acrxEntryPoint(AcRx::kInitAppMsg, &appId), AcRx::kRetOK);
        zentatest::buildSampleCatalogue();
        placeDevices();
    }

    void TearDown() override
    {
        acrxEntryPoint(AcRx::kUnloadAppMsg, &appId);
        InteractiveView::TearDown();
    }

    static void placeDevices()
    {
        zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM1", 0, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC1", 200, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC2", 200, -40);
    }

    // The visible plug-in window of that object name; a missing one is a failure (and null).
    static QWidget* pluginWindow(const QString& name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return w;
        ADD_FAILURE() << "no window " << name.toStdString();
        return nullptr;
    }

    // Each later prompt takes the next line, as typed.
    void answers(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines)
            then([this, line](const zhost::InputRequest&) { session->answer(line); });
    }

    // Opens MarkCables and fills its numbering: prefix "C", from start.
    QWidget* openMarkCables(int start)
    {
        session->runLine(QStringLiteral("MarkCables"));
        QWidget* marking = pluginWindow(QStringLiteral("MarkCables"));
        if (marking) {
            zentatest::namedChild<QLineEdit>(marking, "FirstPart_TextBox_2")->setText("C");
            zentatest::namedChild<QSpinBox>(marking, "StartNumber_TextBox_2")->setValue(start);
        }
        return marking;
    }

    // MarkCables' arrows and numbers, then the picture once the host is idle again.
    void clickArrows(QWidget* marking)
    {
        QTest::mouseClick(zentatest::namedChild<QPushButton>(marking, "ARR_OK_2"), Qt::LeftButton);
        expectPictureCurrent("after MarkCables' action");
    }

    int appId = 0;
};
