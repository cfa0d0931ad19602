// The equipment list read from drawings of 1,000, 10,000 and 100,000 devices over the catalogue
// set of a real installation (50 catalogues of 2,000 models, bench_catalogues.h), beside two walks
// of the same drawing in the same run: the bare model-space walk, and the floor walk that also
// copies every attribute's tag and text into strings. Each device carries location, IP, power, a
// model from one of the catalogues, a hard and a soft option and two assignments, one of them
// matching a row of the library's Assignments table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QString>
#include <sqlite3.h>

#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/EquipmentList/CatalogueScan.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Schemes/SchemesListEdits.h"
#include "arxhost.h"
#include "bench_catalogues.h"
#include "bench_child.h"
#include "bench_drawing.h"
#include "bench_home.h"
#include "equipmentlistreference.h"
#include "zhost.h"

namespace {

// Models of each catalogue that the drawings use; a drawing repeats models as real ones do.
constexpr int kModelsUsed = 400;
// Library assignment rows, for the first models of each catalogue.
constexpr int kLibraryModels = 10;

struct DeviceModel
{
    std::string maker;
    std::string model;
};

DeviceModel modelOf(int device)
{
    const int catalogue = device % bench::kCatalogues;
    const int model = (device / bench::kCatalogues) % kModelsUsed;
    return {bench::catalogueName(catalogue), bench::modelName(catalogue, model)};
}

// The library database with its assignment tables; device assignments for some models.
bool writeLibrary()
{
    sqlite3* db = nullptr;
    if (sqlite3_open(SqliteMethods::GetLibraryDatabasePath().c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = bench::sqliteOk(
        sqlite3_exec(db,
                     "BEGIN;"
                     "CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model TEXT,"
                     "Description TEXT);"
                     "CREATE TABLE EquipmentAssignments (Family TEXT,Description TEXT,"
                     "Quantity TEXT);",
                     nullptr, nullptr, nullptr),
        db, "schema");
    ok = ok
         && bench::insertRows(db, "INSERT INTO Assignments VALUES ('Mounting', ?1, ?2, 'Bracket')",
                              bench::kCatalogues * kLibraryModels, [](int i) {
                                  const int catalogue = i % bench::kCatalogues;
                                  const int model = i / bench::kCatalogues;
                                  return std::vector<std::string>{
                                      bench::catalogueName(catalogue),
                                      bench::modelName(catalogue, model)};
                              });
    ok =
        ok && bench::sqliteOk(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return ok;
}

// A frame of four lines, no attribute definitions.
AcDbObjectId makeDefinition(AcDbDatabase* db)
{
    std::vector<AcDbEntity*> edges;
    const double corners[][4] = {{0, 0, 40, 0}, {40, 0, 40, 20}, {40, 20, 0, 20}, {0, 20, 0, 0}};
    for (const auto& c : corners)
        edges.push_back(new AcDbLine(AcGePoint3d(c[0], c[1], 0), AcGePoint3d(c[2], c[3], 0)));
    return bench::defineBlock(db, L"DEVICE", edges);
}

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// count device references with their attributes and two assignments each.
void populate(AcDbDatabase* db, int count)
{
    const std::vector<AcDbObjectId> ids = bench::placeReferences(
        db, makeDefinition(db), count,
        [](int i) {
            const DeviceModel device = modelOf(i);
            const std::wstring model = wide(device.model);
            return std::vector<bench::Attribute>{
                {L"SYSNAME", L"DEV" + std::to_wstring(i)},
                {L"LOCATION", L"R" + std::to_wstring(i % 40) + L", Unit "
                                  + std::to_wstring(i % 42 + 1) + L", FRONT"},
                {L"IP", L"10." + std::to_wstring(i / 62500) + L"." + std::to_wstring(i / 250 % 250)
                            + L"." + std::to_wstring(i % 250)},
                {L"POWER", L"25"},
                {L"MODEL", wide(device.maker) + L" " + model},
                {L"HARD OPTION 1", L"HARD-" + model},
                {L"OPTION 1", L"SOFT-" + model},
            };
        },
        0, 2);

    XDataClass xdata;
    for (int i = 0; i < count; ++i) {
        const DeviceModel device = modelOf(i);
        Assignment matched;
        matched.Family = "Mounting";
        matched.Description =
            QString::fromStdString(device.maker + " " + device.model + " Bracket");
        matched.Quantity = "1";
        Assignment plain;
        plain.Family = "Cabling";
        plain.Description = "HDMI cable " + QString::number(i % 7) + " m";
        plain.Quantity = "2";
        xdata.SetAssignments({matched, plain}, ids[static_cast<size_t>(i)]);
    }
}

// The drawing of `count` devices that every benchmark of that size walks: made when a
// benchmark first asks for that size, so the walks compared read the same objects in the same
// memory.
int currentDrawing = -1;

AcDbDatabase* drawingOf(int count)
{
    int& current = currentDrawing;
    if (count != current) {
        zhost::resetForTest();
        populate(zhost::newDocument()->database(), count);
        current = count;
    }
    return acdbHostApplicationServices()->workingDatabase();
}

// The drawing of state.range(0) devices, walked once untimed, then timed with `walk`; one item
// per device.
template <typename Walk>
void timeWalk(benchmark::State& state, Walk walk)
{
    AcDbDatabase* db = drawingOf(static_cast<int>(state.range(0)));
    walk(state, db);
    for (auto _ : state)
        walk(state, db);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareModelSpaceScan(benchmark::State& state)
{
    timeWalk(state, [](benchmark::State&, AcDbDatabase* db) {
        benchmark::DoNotOptimize(bench::scanModelSpace(db));
    });
}

void BM_AttributeCopyingScan(benchmark::State& state)
{
    timeWalk(state, [](benchmark::State&, AcDbDatabase* db) {
        benchmark::DoNotOptimize(bench::copyAttributesWalk(db));
    });
}

// Mean milliseconds of `runs` calls of f.
template <typename F>
double meanMilliseconds(int runs, F f)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        f();
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / runs;
}

// The time of one user action, summed over a benchmark's iterations; `floor_ratio` is its mean
// over the floor walk timed on the very drawing the action ran on (a drawing made anew lies
// otherwise in memory, which alone moves a walk's time by up to a third).
class ActionClock
{
public:
    void start() { m_started = std::chrono::steady_clock::now(); }
    void stop()
    {
        m_spent += std::chrono::steady_clock::now() - m_started;
        ++m_actions;
    }
    void reportFloorRatio(benchmark::State& state, AcDbDatabase* db) const
    {
        if (m_actions == 0)
            return;
        benchmark::DoNotOptimize(bench::copyAttributesWalk(db));
        const double floor =
            meanMilliseconds(10, [db] { benchmark::DoNotOptimize(bench::copyAttributesWalk(db)); });
        state.counters["floor_ratio"] = m_spent.count() / m_actions / floor;
    }

private:
    std::chrono::steady_clock::time_point m_started;
    std::chrono::duration<double, std::milli> m_spent{0};
    int m_actions = 0;
};

// The catalogues were read by an earlier build, as in a working session; the first build after a
// catalogue file changes reads them all again (BM_DatabaseCache of bench_catalogue_search).
// `floor_ratio` is the list's time over the floor walk's, both timed here on the same drawing,
// one after the other: the figure to keep at most 3.
void BM_EquipmentList(benchmark::State& state)
{
    const auto build = [&state] {
        const QList<EquipmentItem> list = EquipmentListMethods::GetEquipmentListFromDrawing();
        // Each device gives its row and two option rows; then the merged assignment rows.
        state.counters["rows"] = static_cast<double>(list.size());
    };
    timeWalk(state, [&build](benchmark::State&, AcDbDatabase*) { build(); });

    AcDbDatabase* db = drawingOf(static_cast<int>(state.range(0)));
    const int runs = std::max(1, static_cast<int>(std::min<int64_t>(state.iterations(), 20)));
    const double floor =
        meanMilliseconds(runs, [db] { benchmark::DoNotOptimize(bench::copyAttributesWalk(db)); });
    const double list = meanMilliseconds(runs, build);
    state.counters["floor_ratio"] = list / floor;
}

// The straightforward reader, one HandleItem per block and the catalogues read and asked
// per build: the list as it was read before.
void BM_EquipmentListPlain(benchmark::State& state)
{
    timeWalk(state, [](benchmark::State& s, AcDbDatabase*) {
        const QList<EquipmentItem> list = reference::GetEquipmentListFromDrawingPlain();
        s.counters["rows"] = static_cast<double>(list.size());
    });
}

// Every catalogue file and the library replaced by a new copy of itself, written out and
// dropped from the page cache: the next build finds nothing of them in memory, as after a
// restart of the machine. False when a copy fails.
bool freshCatalogueCopies()
{
    const auto copied = [](const std::string& file) {
        const std::string copy = file + ".copy";
        std::error_code ec;
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing,
                                   ec);
        const int fd = ec ? -1 : ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Only pages written out can be dropped.
        const bool dropped =
            ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
        ::close(fd);
        return dropped && std::rename(copy.c_str(), file.c_str()) == 0;
    };
    for (const std::string& file : SqliteMethods::CatalogueFiles())
        if (!copied(file))
            return false;
    return copied(SqliteMethods::GetLibraryDatabasePath());
}

// The child jobs of the first-time benchmark: the drawing made, then the timed part.
// The first list of the process: every cache of the list empty, the catalogue files and the
// library new copies that the page cache does not hold, as after a restart of the machine.
bench::ChildTime firstListInChild(int devices)
{
    drawingOf(devices);
    EquipmentListMethods::ClearCaches();
    if (!freshCatalogueCopies())
        return {};
    // Kept past the clock, as the window keeps the list to show it: freeing it is no part of
    // the user's wait.
    QList<EquipmentItem> list;
    return bench::timeJob([&list] {
        list = EquipmentListMethods::GetEquipmentListFromDrawing();
        return !list.isEmpty();
    });
}

// Its floor: the first walk of the process copying every attribute.
bench::ChildTime firstScanInChild(int devices)
{
    AcDbDatabase* db = drawingOf(devices);
    return bench::timeJob([db] {
        benchmark::DoNotOptimize(bench::copyAttributesWalk(db));
        return true;
    });
}

// What no first list can go below: the catalogue files, new copies as above, read through
// SQLite row by row on the list's worker threads, nothing of a row kept.
class ReadOnlyVisitor : public CatalogueVisitor
{
public:
    void file(const std::string&, bool) override {}
    void device(const CatalogueRow& row) override { m_bytes += row.model.size(); }
    void option(const CatalogueRow& row) override { m_bytes += row.model.size(); }
    void locked(const std::string&) override {}
    void unreadable(const std::string&, const std::string&) override {}
    size_t bytes() const { return m_bytes; }

private:
    size_t m_bytes = 0;
};

bench::ChildTime catalogueReadInChild(int devices)
{
    // The drawing is made as for the list, so the process starts from the same heap.
    drawingOf(devices);
    if (!freshCatalogueCopies())
        return {};
    return bench::timeJob([] {
        const std::vector<std::string> files = SqliteMethods::CatalogueFiles();
        std::vector<ReadOnlyVisitor> visitors(files.size());
        std::vector<std::pair<std::string, CatalogueVisitor*>> work;
        for (size_t i = 0; i < files.size(); ++i)
            work.emplace_back(files[i], &visitors[i]);
        ScanCatalogues(work, CatalogueReadThreads());
        size_t bytes = 0;
        for (const ReadOnlyVisitor& visitor : visitors)
            bytes += visitor.bytes();
        return bytes > 0;
    });
}

// The first list of a session as the user meets it: each repetition in a fresh process (heap,
// worker arenas and caches new), beside the floor walk's first run in another fresh process
// (`floor_ms`, `floor_ratio`).
void BM_EquipmentListFirstBuild(benchmark::State& state)
{
    bench::timeFirstBesideFloor(state, "first-scan", "first-list");
}

// The first list beside the catalogue read alone, each in a fresh process.
void BM_EquipmentListFirstBuildOverCatalogueRead(benchmark::State& state)
{
    bench::timeFirstBesideFloor(state, "catalogue-read", "first-list");
}

// The record of device `device` as the equipment table gives it.
EquipmentItem deviceRow(int device)
{
    EquipmentItem item;
    item.Type = "Device";
    item.Sysname = "DEV" + QString::number(device);
    return item;
}

// Renaming one device from the equipment table, back and forth between two names.
void BM_RenameOneDevice(benchmark::State& state)
{
    drawingOf(static_cast<int>(state.range(0)));
    EquipmentItem item = deviceRow(static_cast<int>(state.range(0) / 2));
    const QString names[] = {item.Sysname + "X", item.Sysname};
    int turn = 0;
    ActionClock clock;
    for (auto _ : state) {
        clock.start();
        SchemesListEdits::RenameEquipmentItemsTo({item}, {names[turn]});
        clock.stop();
        item.Sysname = names[turn];
        turn = 1 - turn;
    }
    clock.reportFloorRatio(state, acdbHostApplicationServices()->workingDatabase());
}

// Deleting one device from the equipment table; untimed, it is placed again.
void BM_DeleteOneDevice(benchmark::State& state)
{
    AcDbDatabase* db = drawingOf(static_cast<int>(state.range(0)));
    const int device = static_cast<int>(state.range(0) / 2);
    const DeviceModel model = modelOf(device);
    const AcDbObjectId definition = [db] {
        AcDbBlockTable* table = nullptr;
        db->getBlockTable(table, AcDb::kForRead);
        AcDbObjectId id;
        table->getAt(L"DEVICE", id);
        table->close();
        return id;
    }();
    ActionClock clock;
    for (auto _ : state) {
        clock.start();
        SchemesListEdits::DeleteEquipmentItems({deviceRow(device)});
        clock.stop();
        state.PauseTiming();
        bench::placeReferences(
            db, definition, 1,
            [&](int) {
                return std::vector<bench::Attribute>{
                    {L"SYSNAME", L"DEV" + std::to_wstring(device)},
                    {L"LOCATION", L"R1, Unit 1, FRONT"},
                    {L"MODEL", wide(model.maker) + L" " + wide(model.model)}};
            },
            0, 2);
        state.ResumeTiming();
    }
    clock.reportFloorRatio(state, db);
    // The drawing has changed: the next benchmark makes it anew.
    currentDrawing = -1;
}

void registerAll()
{
    std::vector<int64_t> sizes{1000, 10000};
    if (!bench::smokeRun())
        sizes.push_back(100000);
    // Each size's benchmarks run one after the other on one drawing, the floor walks first; the
    // deletion changes the drawing, so it comes last.
    for (int64_t size : sizes) {
        benchmark::RegisterBenchmark("BM_BareModelSpaceScan", BM_BareModelSpaceScan)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_AttributeCopyingScan", BM_AttributeCopyingScan)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_EquipmentList", BM_EquipmentList)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        // The actions of one user step: at the sizes of a real drawing.
        if (size > 10000)
            continue;
        if (size == 1000 || !bench::smokeRun())
            benchmark::RegisterBenchmark("BM_EquipmentListFirstBuild", BM_EquipmentListFirstBuild)
                ->Arg(size)
                ->UseManualTime()
                ->Iterations(bench::smokeRun() ? 1 : 5)
                ->Unit(benchmark::kMillisecond);
        if (size == 1000)
            benchmark::RegisterBenchmark("BM_EquipmentListFirstBuildOverCatalogueRead",
                                         BM_EquipmentListFirstBuildOverCatalogueRead)
                ->Arg(size)
                ->UseManualTime()
                ->Iterations(bench::smokeRun() ? 1 : 5)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_RenameOneDevice", BM_RenameOneDevice)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DeleteOneDevice", BM_DeleteOneDevice)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
    }
    // Seconds per build: at the smaller sizes only.
    benchmark::RegisterBenchmark("BM_EquipmentListPlain", BM_EquipmentListPlain)
        ->Arg(1000)
        ->Unit(benchmark::kMillisecond);
    if (!bench::smokeRun())
        benchmark::RegisterBenchmark("BM_EquipmentListPlain", BM_EquipmentListPlain)
            ->Arg(10000)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    const int child = bench::runChildIfAsked(argc, argv,
                                             {{"first-list", firstListInChild},
                                              {"first-scan", firstScanInChild},
                                              {"catalogue-read", catalogueReadInChild}});
    if (child >= 0)
        return child;
    const bench::TemporaryHome home;
    if (!home.isValid() || bench::writeCatalogueSet().empty() || !writeLibrary()) {
        std::fprintf(stderr, "cannot prepare the temporary home folder\n");
        return 1;
    }
    registerAll();
    return bench::runBenchmarks(argc, argv);
}

// ---- Rack filling ----------------------------------------------------------------------------
// Forty devices filled into the front and side views of one 42-unit rack, beside the devices of
// the drawings above (the "others"), each filled device with a cable to one of them. Every
// iteration fills a fresh drawing, made untimed: a fill changes what it fills. `floor_ratio` is
// the fill's time over the floor walk of the same drawing: the figure to keep at most 10.

#include "Classes/AutoCAD/StaticGeometry.h"
#include "GUI/autocad_create.h"

namespace {

constexpr int kFilled = 40;

// y of the row that holds the filled devices: placeReferences puts 100 to a row, 30 apart.
double filledRowY(int others)
{
    return 30.0 * (others / 100);
}

// A fresh current document: `others` devices, then the kFilled to fill in a row of their own,
// rack R1 in front and side view, one cable text per filled device.
AcApDocument* fillDrawing(int others)
{
    AcApDocument* document = zhost::newDocument(L"Fill.dwg", true);
    populate(document->database(), others + kFilled);
    for (const char* side : {"Front", "Side"}) {
        zhost::pushInput(std::string(side) == "Front" ? "-600,0" : "-400,0");
        AutoCAD_Create::CreateRack(side, "R1", "42", "19", "600", "Metric", false);
    }
    XDataClass xdata;
    for (int k = 0; k < kFilled; ++k) {
        const int filled = others + k;
        const int other = (k * 7919) % others;
        const std::wstring number = L"W" + std::to_wstring(k + 1);
        const AcDbObjectId text =
            StaticGeometry::AddMText(AcGePoint2d(-1000, 10.0 * k), AcString(number.c_str()));
        const DeviceModel out = modelOf(filled);
        const DeviceModel in = modelOf(other);
        const std::wstring outEnd = L"DEV" + std::to_wstring(filled) + L"|XLR|1||Schematic|"
                                    + wide(out.maker + " " + out.model);
        const std::wstring inEnd = L"DEV" + std::to_wstring(other) + L"|XLR|2||Schematic|"
                                   + wide(in.maker + " " + in.model);
        xdata.AttachXDataToObject(text, AcString(number.c_str()), AcString(outEnd.c_str()),
                                  AcString(inEnd.c_str()), AcString(L"QORMMarkCablesReport"));
    }
    return document;
}

// Rack copies of the filled devices in the drawing.
int copiesDrawn(AcDbDatabase* db)
{
    int copies = 0;
    bool copy = false;
    bench::walkAttributes(
        db,
        [&](AcDbBlockReference*) {
            copies += copy ? 1 : 0;
            copy = false;
        },
        [&](AcDbAttribute* att) { copy = copy || std::wcscmp(att->tagConst(), L"RACK") == 0; });
    return copies + (copy ? 1 : 0);
}

void BM_FillRack(benchmark::State& state)
{
    AcApDocument* previous = zhost::currentDocument();
    const int others = static_cast<int>(state.range(0));
    Rack rack;
    rack.name = "R1";
    const double y = filledRowY(others);
    const std::string window =
        "window -5," + std::to_string(y - 15) + " 1995," + std::to_string(y + 25);
    double fillMilliseconds = 0;
    double floorMilliseconds = 0;
    int copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AcApDocument* document = fillDrawing(others);
        AcDbDatabase* db = document->database();
        floorMilliseconds +=
            meanMilliseconds(1, [db] { benchmark::DoNotOptimize(bench::copyAttributesWalk(db)); });
        zhost::pushInput({window, "enter"});
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        AutoCAD_Create::DrawFillRack(rack, "1", "FS");
        state.PauseTiming();
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        fillMilliseconds += spent.count();
        copies = copiesDrawn(db);
        zhost::closeDocument(document);
        zhost::setCurrentDocument(previous);
        state.ResumeTiming();
    }
    state.counters["copies"] = copies;
    state.counters["floor_ratio"] =
        floorMilliseconds > 0 ? fillMilliseconds / floorMilliseconds : 0;
}

const bool fillRegistered = [] {
    benchmark::RegisterBenchmark("BM_FillRack", BM_FillRack)
        ->Arg(bench::smokeRun() ? 1000 : 10000)
        ->Iterations(bench::smokeRun() ? 1 : 5)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
