// The interactive host's drawing view on a drawing of 10,000 devices, each user action through
// the view beside a full render of the same drawing in the same run: a prompt step (a point
// typed at PLINE's prompt, the screen painted), a drag sample (a cursor move while a device is
// dragged, the screen painted), a pick at "Select objects:" (the screen painted with the
// selection highlighted), a wheel notch (the zoom and the paint that shows it) at the
// extents and zoomed in to a few devices, and a pan step zoomed in.
// `render_ratio` is the action's mean time over the mean full render measured in the same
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

int g_devices = 10000;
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

// The host window with its session on the drawing, as a person has it.
struct Host
{
    Host()
    {
        zhost::resetForTest();
        AcApDocument* doc = zhost::newDocument();
        populate(doc->database(), g_devices);
        auto* stack = AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
        stack->addCommand(L"BENCHVIEW", L"BENCHDRAG", L"BENCHDRAG", ACRX_CMD_MODAL, &dragCommand);
        stack->addCommand(L"BENCHVIEW", L"BENCHSELECT", L"BENCHSELECT", ACRX_CMD_MODAL,
                          &selectCommand);
        window = std::make_unique<HostMainWindow>();
        session = std::make_unique<InteractiveSession>(*window);
        window->resize(1100, 800);
        window->show();
        QApplication::processEvents();
        view()->zoomExtents();
        view()->repaint();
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

    // One full render of model space at the view's transform and size.
    double renderMilliseconds() const
    {
        const auto start = std::chrono::steady_clock::now();
        QImage image(view()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawingRenderer(view()->database(), view()->renderStyle())
            .paintModelSpace(painter, view()->worldToView());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    double meanRenderMilliseconds(int runs) const
    {
        double total = 0;
        for (int i = 0; i < runs; ++i)
            total += renderMilliseconds();
        return total / runs;
    }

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

template <typename F>
double seconds(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FullRender(benchmark::State& state)
{
    const Host host;
    for (auto _ : state)
        benchmark::DoNotOptimize(host.renderMilliseconds());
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
        const int device = g_devices / 2 + 7 * step;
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

// Wheel notches at one point of the view, in and out by turns, each with the paint that shows
// it; the mean milliseconds of one.
double timeWheelNotches(benchmark::State& state, DrawingView* view)
{
    const QPointF at(400, 300);
    int notch = 0;
    double spent = 0;
    for (auto _ : state) {
        const int delta = notch++ % 2 == 0 ? 120 : -120;
        const double run = seconds([&] {
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
            view->repaint();
        });
        state.SetIterationTime(run);
        spent += run;
    }
    return spent * 1000.0 / static_cast<double>(state.iterations());
}

// One wheel notch at the extents.
void BM_WheelNotch(benchmark::State& state)
{
    Host host;
    const double render = host.meanRenderMilliseconds(3);
    state.counters["render_ratio"] = timeWheelNotches(state, host.view()) / render;
}

// The view zoomed in to a few devices (about three across) in the middle of the drawing, the
// full render at the extents measured before; the index the view draws by made by a first
// paint, its time reported beside.
struct ZoomedIn
{
    explicit ZoomedIn(Host& host) : view(host.view())
    {
        atExtents = host.meanRenderMilliseconds(3);
        view->setView(QPointF(2500, 30.0 * g_devices / 200.0), view->width() / 150.0);
        const double start = seconds([&] { view->repaint(); });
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
    state.counters["render_ratio"] = timeWheelNotches(state, zoomed.view) / zoomed.atExtents;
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
            zoomed.view->repaint();
        });
        state.SetIterationTime(run);
        spent += run;
    }
    state.counters["render_ratio"] = spent * 1000.0 / state.iterations() / zoomed.atExtents;
}

void registerAll()
{
    if (bench::smokeRun())
        g_devices = 100;
    for (const auto& [name, function] :
         std::vector<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_FullRender", BM_FullRender},
             {"BM_PromptStepTypedPoint", BM_PromptStepTypedPoint},
             {"BM_DragSample", BM_DragSample},
             {"BM_PickHighlighted", BM_PickHighlighted},
             {"BM_WheelNotch", BM_WheelNotch},
             {"BM_WheelNotchZoomedIn", BM_WheelNotchZoomedIn},
             {"BM_PanStepZoomedIn", BM_PanStepZoomedIn}}) {
        auto* registered = benchmark::RegisterBenchmark(name, function);
        registered->Unit(benchmark::kMillisecond);
        if (std::string(name) != "BM_FullRender")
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
