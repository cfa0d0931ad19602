// The interactive host's drawing view on a drawing of 10,000 devices (and 50,000 where the
// drawing's size matters), each user action through the view beside a plain full render of the
// same drawing in the same run (everything drawn in full, as the view drew before it had
// stand-ins: the floor the view's figures are judged against): a prompt step (a point typed at
// PLINE's prompt, the screen painted), a drag sample (a cursor move while a device is dragged,
// the screen painted), a pick at "Select objects:" (the screen painted with the selection
// highlighted), a wheel notch at the extents (its first answer, and until the sharp
// picture is shown) and zoomed in to a few devices, a pan step zoomed in, the view's own full
// render at the extents, and an edit zoomed in with the paint that shows it.
// `render_ratio` is the action's mean time over the mean plain full render measured in the same
// benchmark.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_catalogues.h"
#include "bench_drawing.h"
#include "bench_home.h"
#include "drawingview.h"
#include "interactive.h"
#include "mainwindow.h"
#include "referencejig.h"
#include "renderer.h"

namespace {

// Devices of the drawing; the benchmarks that take an argument use it instead.
int g_devices = 10000;
// Smoke runs (the test build) draw a hundredth of the devices.
int g_scale = 1;
// Points typed, or cursor moves, in one command.
constexpr int kSteps = 10;

// A device as the plug-in draws one: a frame, connector stubs on both sides with their names.
AcDbObjectId makeDevice(AcDbDatabase* db)
{
    std::vector<AcDbEntity*> parts;
    const double corners[][4] = {
        {0, 0, 40, 0}, {40, 0, 40, -36}, {40, -36, 0, -36}, {0, -36, 0, 0}};
    for (const auto& c : corners)
        parts.push_back(new AcDbLine(AcGePoint3d(c[0], c[1], 0), AcGePoint3d(c[2], c[3], 0)));
    for (int i = 0; i < 8; ++i) {
        const double y = -6.0 - 4.0 * i;
        parts.push_back(new AcDbLine(AcGePoint3d(-6, y, 0), AcGePoint3d(0, y, 0)));
        parts.push_back(new AcDbLine(AcGePoint3d(40, y, 0), AcGePoint3d(46, y, 0)));
        const std::wstring name = L"Port " + std::to_wstring(i + 1);
        parts.push_back(
            new AcDbText(AcGePoint3d(1, y - 1, 0), name.c_str(), AcDbObjectId::kNull, 2.0));
        parts.push_back(
            new AcDbText(AcGePoint3d(30, y - 1, 0), name.c_str(), AcDbObjectId::kNull, 2.0));
    }
    return bench::defineBlock(db, L"DEVICE", parts);
}

AcDbObjectId g_device;

void populate(AcDbDatabase* db, int count)
{
    g_device = makeDevice(db);
    bench::placeReferences(
        db, g_device, count,
        [](int i) {
            return std::vector<bench::Attribute>{{L"SYSNAME", L"DEV" + std::to_wstring(i)},
                                                 {L"MODEL", L"Altrivox dm-100"}};
        },
        3, 3);
}

void selectCommand()
{
    ads_name set = {0, 0};
    if (acedSSGet(nullptr, nullptr, nullptr, nullptr, set) == RTNORM)
        acedSSFree(set);
}

void dragCommand()
{
    ReferenceJig jig(g_device);
    jig.setDispPrompt(L"\nInsertion point: ");
    jig.drag();
}

template <typename F>
double seconds(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The host window with its session on the drawing, as a person has it.
struct Host
{
    explicit Host(int count = g_devices) : devices(count / g_scale)
    {
        zhost::resetForTest();
        AcApDocument* doc = zhost::newDocument();
        populate(doc->database(), devices);
        auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
        stack->addCommand(L"BENCHVIEW", L"BENCHDRAG", L"BENCHDRAG", ACRX_CMD_MODAL, &dragCommand);
        stack->addCommand(L"BENCHVIEW", L"BENCHSELECT", L"BENCHSELECT", ACRX_CMD_MODAL,
                          &selectCommand);
        window = std::make_unique<HostMainWindow>();
        session = std::make_unique<InteractiveSession>(*window);
        window->resize(1100, 800);
        firstPicture = seconds([this] {
                           window->show();
                           QApplication::processEvents();
                           view()->zoomExtents();
                           showSharp();
                       })
                       * 1000.0;
    }
    ~Host()
    {
        session.reset();
        window.reset();
        if (auto* stack =
                AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS")))
            stack->removeGroup(L"BENCHVIEW");
        zhost::resetForTest();
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    DrawingView* view() const { return window->drawingView(); }

    // Paints the view until it shows the sharp picture of the view as it is.
    void showSharp() const
    {
        view()->repaint();
        while (!view()->pictureCurrent())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        view()->repaint();
    }

    // One full render of model space at the view's transform and size: plain (everything in
    // full, the floor) or as the view draws it.
    double renderMilliseconds(bool plain = true) const
    {
        const auto start = std::chrono::steady_clock::now();
        QImage image(view()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RenderStyle style = view()->renderStyle();
        style.standIns = !plain;
        DrawingRenderer(view()->database(), style).paintModelSpace(painter, view()->worldToView());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    double meanRenderMilliseconds(int runs, bool plain = true) const
    {
        double total = 0;
        for (int i = 0; i < runs; ++i)
            total += renderMilliseconds(plain);
        return total / runs;
    }

    int devices;
    // The first sharp picture at the extents (the drawing measured and indexed): milliseconds.
    double firstPicture = 0;
    std::unique_ptr<HostMainWindow> window;
    std::unique_ptr<InteractiveSession> session;
};

void pressKey(QWidget* widget, Qt::Key key, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Today's full render at the extents, everything in full: the floor.
void BM_PlainFullRender(benchmark::State& state)
{
    const Host host(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(host.renderMilliseconds(true));
}

// The view's full render at the extents (tiny texts and blocks as their stand-ins), each
// beside a plain one.
void BM_FullRender(benchmark::State& state)
{
    const Host host(static_cast<int>(state.range(0)));
    double spent = 0, plain = 0;
    for (auto _ : state) {
        const double ms = host.renderMilliseconds(false);
        state.SetIterationTime(ms / 1000.0);
        spent += ms;
        plain += host.renderMilliseconds(true);
    }
    state.counters["render_ratio"] = spent / plain;
    state.counters["first_picture_ms"] = host.firstPicture;
}

// A point typed at PLINE's prompt: the screen painted at each prompt, the point typed and
// Enter pressed. Ten points, then Escape (nothing drawn); the time of one prompt.
void BM_PromptStepTypedPoint(benchmark::State& state)
{
    Host host;
    const double render = host.meanRenderMilliseconds(3);
    int step = 0;
    host.session->setWaitingHook([&](const zhost::InputRequest&) {
        host.view()->repaint();
        CommandInput* input = host.window->commandInput();
        if (step == kSteps) {
            pressKey(input, Qt::Key_Escape);
            return;
        }
        input->setText(QStringLiteral("%1,%2").arg(100 * step).arg(50 * (step % 2)));
        pressKey(input, Qt::Key_Return);
        ++step;
    });
    double spent = 0;
    for (auto _ : state) {
        step = 0;
        const double run = seconds([&] { host.session->runLine(QStringLiteral("PLINE")); });
        state.SetIterationTime(run / (kSteps + 1));
        spent += run / (kSteps + 1);
    }
    state.counters["render_ratio"] = spent * 1000.0 / state.iterations() / render;
}

// A cursor move while a device is dragged: the screen painted at each drag prompt, then the
// cursor moved. Ten moves, then Escape (nothing placed); the time of one sample.
void BM_DragSample(benchmark::State& state)
{
    Host host;
    const double render = host.meanRenderMilliseconds(3);
    int step = 0;
    host.session->setWaitingHook([&](const zhost::InputRequest&) {
        DrawingView* view = host.view();
        view->repaint();
        if (step == kSteps) {
            pressKey(view, Qt::Key_Escape);
            return;
        }
        const QPointF at(200 + 20 * step, 300 + 7 * (step % 3));
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        ++step;
    });
    double spent = 0;
    for (auto _ : state) {
        step = 0;
        const double run = seconds([&] { host.session->runLine(QStringLiteral("BENCHDRAG")); });
        state.SetIterationTime(run / (kSteps + 1));
        spent += run / (kSteps + 1);
    }
    state.counters["render_ratio"] = spent * 1000.0 / state.iterations() / render;
}

// A click on a device at "Select objects:": the screen painted at each prompt with the devices
// picked so far highlighted, then the next device clicked. Ten picks, then Enter; the time of
// one pick.
void BM_PickHighlighted(benchmark::State& state)
{
    Host host;
    const double render = host.meanRenderMilliseconds(3);
    int step = 0;
    host.session->setWaitingHook([&](const zhost::InputRequest&) {
        DrawingView* view = host.view();
        view->repaint();
        if (step == kSteps) {
            pressKey(view, Qt::Key_Return);
            return;
        }
        // The left edge of a device of the middle rows, a few apart each time.
        const int device = host.devices / 2 + 7 * step;
        const QPointF at = view->toView(QPointF(50.0 * (device % 100), 30.0 * (device / 100) - 18));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, at, view->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(view, &click);
        }
        ++step;
    });
    double spent = 0;
    for (auto _ : state) {
        step = 0;
        const double run = seconds([&] { host.session->runLine(QStringLiteral("BENCHSELECT")); });
        state.SetIterationTime(run / (kSteps + 1));
        spent += run / (kSteps + 1);
    }
    state.counters["render_ratio"] = spent * 1000.0 / state.iterations() / render;
}

// Wheel notches at one point of the view, in and out by turns, each with the paint that
// answers it (sharp: and until the view shows the sharp picture); the mean milliseconds of one.
double timeWheelNotches(benchmark::State& state, const Host& host, bool sharp)
{
    DrawingView* view = host.view();
    const QPointF at(400, 300);
    int notch = 0;
    double spent = 0;
    for (auto _ : state) {
        const int delta = notch++ % 2 == 0 ? 120 : -120;
        const double run = seconds([&] {
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
            if (sharp)
                host.showSharp();
            else
                view->repaint();
        });
        state.SetIterationTime(run);
        spent += run;
        if (!sharp) {
            // The render the notch started goes on untimed, as the person waits for it.
            host.showSharp();
        }
    }
    return spent * 1000.0 / static_cast<double>(state.iterations());
}

// One wheel notch at the extents until the view shows the sharp picture.
void BM_WheelNotch(benchmark::State& state)
{
    Host host(static_cast<int>(state.range(0)));
    const double render = host.meanRenderMilliseconds(3);
    state.counters["render_ratio"] = timeWheelNotches(state, host, true) / render;
}

// One wheel notch at the extents: the event and the paint that answers it (the last picture
// moved and scaled; the first part of the render done meanwhile).
void BM_WheelNotchFirstAnswer(benchmark::State& state)
{
    Host host(static_cast<int>(state.range(0)));
    const double render = host.meanRenderMilliseconds(3);
    const double ms = timeWheelNotches(state, host, false);
    state.counters["render_ratio"] = ms / render;
    state.counters["ms"] = ms;
}

// The view zoomed in to a few devices (about three across) in the middle of the drawing, the
// full render at the extents measured before; the index the view draws by made by a first
// paint, its time reported beside.
struct ZoomedIn
{
    explicit ZoomedIn(Host& host) : view(host.view())
    {
        atExtents = host.meanRenderMilliseconds(3);
        view->setView(QPointF(2500, 30.0 * host.devices / 200.0), view->width() / 150.0);
        const double start = seconds([&] { host.showSharp(); });
        firstPaint = start * 1000.0;
    }
    DrawingView* view;
    double atExtents = 0;
    double firstPaint = 0;
};

// One wheel notch zoomed in to a few devices.
void BM_WheelNotchZoomedIn(benchmark::State& state)
{
    Host host;
    const ZoomedIn zoomed(host);
    state.counters["render_ratio"] = timeWheelNotches(state, host, true) / zoomed.atExtents;
    state.counters["first_paint_ratio"] = zoomed.firstPaint / zoomed.atExtents;
}

// One pan step zoomed in (an arrow key, right and left by turns) and the paint that shows it.
void BM_PanStepZoomedIn(benchmark::State& state)
{
    Host host;
    const ZoomedIn zoomed(host);
    int step = 0;
    double spent = 0;
    for (auto _ : state) {
        const Qt::Key key = step++ % 2 == 0 ? Qt::Key_Right : Qt::Key_Left;
        const double run = seconds([&] {
            pressKey(zoomed.view, key);
            host.showSharp();
        });
        state.SetIterationTime(run);
        spent += run;
    }
    state.counters["render_ratio"] = spent * 1000.0 / state.iterations() / zoomed.atExtents;
}

// Zoomed in to a few devices, a line appended to model space (as a window of the plug-in adds
// one) and the paint until the view shows it; with a point prompt waiting (snap), also the
// cursor's move over the view that looks for the snap point under it. The same at any size of
// drawing.
void timeEdits(benchmark::State& state, bool snap)
{
    Host host(static_cast<int>(state.range(0)));
    const ZoomedIn zoomed(host);
    DrawingView* view = host.view();
    AcDbDatabase* db = view->database();
    const QPointF centre = view->centre();
    if (snap) {
        zhost::InputRequest request;
        request.kind = zhost::PromptKind::Point;
        request.prompt = L"\nPoint: ";
        view->setRequest(request);
    }
    int edit = 0;
    double spent = 0;
    for (auto _ : state) {
        const double y = centre.y() + (edit % 40) * 0.25;
        const QPointF cursor(300 + edit % 50, 300);
        ++edit;
        const double run = seconds([&] {
            AcDbBlockTableRecord* space = nullptr;
            acdbOpenObject(space, zhost::blockRecordId(db, ACDB_MODEL_SPACE), AcDb::kForWrite);
            auto* line =
                new AcDbLine(AcGePoint3d(centre.x() - 5, y, 0), AcGePoint3d(centre.x() + 5, y, 0));
            space->appendAcDbEntity(line);
            line->close();
            space->close();
            view->refresh();
            if (snap) {
                QMouseEvent move(QEvent::MouseMove, cursor, view->mapToGlobal(cursor), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(view, &move);
            }
            host.showSharp();
        });
        state.SetIterationTime(run);
        spent += run;
    }
    if (snap)
        view->clearRequest();
    state.counters["ms"] = spent * 1000.0 / static_cast<double>(state.iterations());
}

void BM_EditAndPaint(benchmark::State& state)
{
    timeEdits(state, false);
}

void BM_EditAndSnap(benchmark::State& state)
{
    timeEdits(state, true);
}

void registerAll()
{
    if (bench::smokeRun())
        g_scale = 100;
    for (const auto& [name, function] :
         std::vector<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_PromptStepTypedPoint", BM_PromptStepTypedPoint},
             {"BM_DragSample", BM_DragSample},
             {"BM_PickHighlighted", BM_PickHighlighted},
             {"BM_WheelNotchZoomedIn", BM_WheelNotchZoomedIn},
             {"BM_PanStepZoomedIn", BM_PanStepZoomedIn}})
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    // Where the drawing's size matters: at 10,000 and 50,000 devices.
    for (const auto& [name, function] :
         std::vector<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_PlainFullRender", BM_PlainFullRender},
             {"BM_FullRender", BM_FullRender},
             {"BM_WheelNotchFirstAnswer", BM_WheelNotchFirstAnswer},
             {"BM_WheelNotch", BM_WheelNotch},
             {"BM_EditAndPaint", BM_EditAndPaint},
             {"BM_EditAndSnap", BM_EditAndSnap}}) {
        auto* registered = benchmark::RegisterBenchmark(name, function)
                               ->Unit(benchmark::kMillisecond)
                               ->Arg(10000)
                               ->Arg(50000);
        if (std::string(name) != "BM_PlainFullRender")
            registered->UseManualTime();
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TemporaryHome home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot prepare the temporary home folder\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    registerAll();
    return bench::runBenchmarks(argc, argv);
}
