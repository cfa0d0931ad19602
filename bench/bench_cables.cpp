// The Schemes Manager's cable edits at drawing size: deleting and renumbering cables, beside
// the floor walk that reads every cable-number text's report data. A cable is drawn as it is
// marked: at each end an outline and a marker text with its number, and a cable-number text
// with its report data (six entities a cable).
#include <benchmark/benchmark.h>

#include <QList>
#include <QMap>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Classes/CableList/CableListMethods.h"
#include "Classes/Schemes/SchemesListEdits.h"
#include "arxhost.h"
#include "bench_catalogues.h"
#include "bench_drawing.h"
#include "bench_home.h"
#include "zhost.h"

namespace {

const ACHAR* const kReportApp = L"QORMMarkCablesReport";
const ACHAR* const kMarkerApp = L"QORMAdvancedCabling";
// The drawing the delete and rename run in: 10k cables (1,000 in the smoke run).
int g_drawingCables = 10000;

QString cableNumber(const QString& prefix, int i)
{
    return prefix + QString::number(i);
}

void append(AcDbBlockTableRecord* space, AcDbEntity* entity, const resbuf* xdata)
{
    AcDbObjectId id;
    space->appendAcDbEntity(id, entity);
    entity->setXData(xdata);
    entity->close();
}

AcDbMText* mtext(const std::wstring& contents, double x, double y)
{
    auto* text = new AcDbMText;
    text->setLocation(AcGePoint3d(x, y, 0));
    text->setContents(contents.c_str());
    return text;
}

// Cable i's six entities, numbered "<prefix>i", appended to model space.
void drawCable(AcDbBlockTableRecord* space, const QString& prefix, int i)
{
    const std::wstring number = cableNumber(prefix, i).toStdWString();
    const std::wstring out = L"DEV" + std::to_wstring(i) + L"|SDI|OUT1||R1, Unit 5, FRONT|AX-CAM20";
    const std::wstring in = L"DEV" + std::to_wstring(i + 1) + L"|SDI|IN1||Hall|V55";
    resbuf* marker = bench::textChain(kMarkerApp, {number});
    resbuf* report = bench::textChain(kReportApp, {number, out, in});
    const double y = 10.0 * i;
    for (double x : {0.0, 500.0}) {
        auto* outline = new AcDbPolyline;
        outline->addVertexAt(0, AcGePoint2d(x, y));
        outline->addVertexAt(1, AcGePoint2d(x + 20, y));
        append(space, outline, marker);
        append(space, mtext(L"DEV IN1", x + 2, y), marker);
        append(space, mtext(number, x + 25, y), report);
    }
    acutRelRb(marker);
    acutRelRb(report);
}

template <typename F>
void withModelSpace(F f)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    f(space);
    space->close();
}

// A fresh current drawing of `count` cables numbered "W1" to "W<count>".
void newDrawing(int count)
{
    zhost::resetForTest();
    zhost::newDocument();
    acdbRegApp(kReportApp);
    acdbRegApp(kMarkerApp);
    withModelSpace([count](AcDbBlockTableRecord* space) {
        for (int i = 1; i <= count; ++i)
            drawCable(space, QStringLiteral("W"), i);
    });
}

// The floor: walk model space, and copy the report data of every multiline text that has it.
size_t reportScan()
{
    size_t characters = 0;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return 0;
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk)
        return 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    space->close();
    std::vector<std::wstring> values;
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        if (AcDbMText::cast(entity)) {
            resbuf* chain = entity->xData(kReportApp);
            values.clear();
            for (const resbuf* node = chain ? chain->rbnext : nullptr; node; node = node->rbnext)
                if (node->restype == AcDb::kDxfXdAsciiString && node->resval.rstring)
                    values.emplace_back(node->resval.rstring);
            for (const std::wstring& value : values)
                characters += value.size();
            if (chain)
                acutRelRb(chain);
        }
        entity->close();
    }
    delete it;
    return characters;
}

template <typename F>
double milliseconds(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double meanFloorMilliseconds(int runs)
{
    double total = 0;
    for (int i = 0; i < runs; ++i)
        total += milliseconds([] { benchmark::DoNotOptimize(reportScan()); });
    return total / runs;
}

// `count` cables spread evenly over a drawing of `total`, as table rows give them.
QList<CableItem> spreadCables(const QString& prefix, int count, int total)
{
    QList<CableItem> cables;
    const int step = std::max(1, total / std::max(1, count));
    for (int k = 0; k < count; ++k) {
        CableItem cable;
        cable.CableNumber = cableNumber(prefix, 1 + k * step);
        cables.append(cable);
    }
    return cables;
}

QList<QString> numbersOf(const QList<CableItem>& cables)
{
    QList<QString> numbers;
    for (const CableItem& cable : cables)
        numbers.append(cable.CableNumber);
    return numbers;
}

void BM_CableReportScan(benchmark::State& state)
{
    newDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(reportScan());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CableList(benchmark::State& state)
{
    newDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QMap<QString, CableListMethods::CablePlacement> placements;
        benchmark::DoNotOptimize(CableListMethods::GetCableList(placements).size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Deleting state.range(0) cables of the drawing of 10k; the deleted cables are drawn again,
// untimed, after each run. `floor_ratio`: the delete over the floor walk of the same drawing.
void BM_DeleteCables(benchmark::State& state)
{
    newDrawing(g_drawingCables);
    const QList<CableItem> cables =
        spreadCables(QStringLiteral("W"), static_cast<int>(state.range(0)), g_drawingCables);
    double spent = 0;
    for (auto _ : state) {
        spent += milliseconds([&cables] { SchemesListEdits::DeleteCableItems(cables); });
        state.PauseTiming();
        withModelSpace([&cables](AcDbBlockTableRecord* space) {
            for (const CableItem& cable : cables)
                drawCable(space, QStringLiteral("W"), cable.CableNumber.mid(1).toInt());
        });
        state.ResumeTiming();
    }
    state.counters["floor_ratio"] =
        spent / static_cast<double>(state.iterations()) / meanFloorMilliseconds(5);
}

// Renumbers `cables` from prefix `from` to prefix `to` and back, alternately; the time of one
// renumbering per iteration.
void timeRenumbering(benchmark::State& state, int count, int total)
{
    const QString prefixes[2] = {QStringLiteral("W"), QStringLiteral("V")};
    const QList<CableItem> lists[2] = {spreadCables(prefixes[0], count, total),
                                       spreadCables(prefixes[1], count, total)};
    const QList<QString> numbers[2] = {numbersOf(lists[0]), numbersOf(lists[1])};
    int side = 0;
    double spent = 0;
    for (auto _ : state) {
        spent += milliseconds([&] {
            if (!SchemesListEdits::RenumberCableItems(lists[side], numbers[1 - side]))
                state.SkipWithError("renumbering refused");
        });
        side = 1 - side;
    }
    state.counters["floor_ratio"] =
        spent / static_cast<double>(state.iterations()) / meanFloorMilliseconds(5);
    state.SetItemsProcessed(state.iterations() * count);
}

// Renumbering state.range(0) cables of the drawing of 10k.
void BM_RenameCables(benchmark::State& state)
{
    newDrawing(g_drawingCables);
    timeRenumbering(state, static_cast<int>(state.range(0)), g_drawingCables);
}

// Renumbering every cable of a drawing of state.range(0) cables: time per cable stays flat.
void BM_RenumberAllCables(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    newDrawing(count);
    timeRenumbering(state, count, count);
}

void registerAll()
{
    // The smoke run of the test build keeps to the small drawings.
    const bool smoke = bench::smokeRun();
    if (smoke)
        g_drawingCables = 1000;
    benchmark::RegisterBenchmark("BM_CableReportScan", BM_CableReportScan)
        ->Arg(g_drawingCables)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CableList", BM_CableList)
        ->Arg(g_drawingCables)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DeleteCables", BM_DeleteCables)
        ->Arg(100)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RenameCables", BM_RenameCables)
        ->Arg(100)
        ->Unit(benchmark::kMillisecond);
    auto* all = benchmark::RegisterBenchmark("BM_RenumberAllCables", BM_RenumberAllCables);
    all->Arg(1000)->Unit(benchmark::kMillisecond);
    if (!smoke)
        all->Arg(4000);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TemporaryHome home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot prepare the temporary home folder\n");
        return 1;
    }
    registerAll();
    return bench::runBenchmarks(argc, argv);
}
