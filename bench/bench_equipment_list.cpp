// The equipment list read from drawings of 1,000 and 10,000 devices (each with location, IP,
// power, model, a hard and a soft option and two assignments), beside the bare model-space
// walk of bench_modelspace.cpp over the same drawing in the same run. The user's folders live
// in a temporary HOME with a small catalogue and library database, so every device costs its
// catalogue dimension look-up as in use.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <sqlite3.h>

#include "AutoCAD/XDataClass.h"
#include "EquipmentList/EquipmentListMethods.h"
#include "arxhost.h"
#include "bench_drawing.h"
#include "bench_home.h"
#include "zhost.h"

namespace {

constexpr int kModels = 20;

const char* const kCatalogueSchema =
    "CREATE TABLE Full_Table (id INTEGER PRIMARY KEY AUTOINCREMENT, Manufacturer TEXT, Model TEXT,"
    " Manuf TEXT, Mod TEXT, Sysname TEXT, INs TEXT, OUTs TEXT, Power TEXT, Options TEXT, Type TEXT,"
    " Options_Hard TEXT, User TEXT, Comment TEXT, Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
    "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);"
    "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, INs TEXT, OUTs TEXT, Comment TEXT,"
    " Power TEXT, OptName TEXT);";
const char* const kLibrarySchema =
    "CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model TEXT,Description TEXT);"
    "CREATE TABLE EquipmentAssignments (Family TEXT,Description TEXT,Quantity TEXT);";

bool check(int rc, sqlite3* db, const char* what)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return true;
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

// One statement with its text values bound to ?1, ?2, ... in order.
bool insert(sqlite3* db, const char* sql, const std::vector<std::string>& values)
{
    sqlite3_stmt* statement = nullptr;
    bool ok = check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db, "prepare");
    for (size_t i = 0; ok && i < values.size(); ++i)
        ok = check(sqlite3_bind_text(statement, static_cast<int>(i) + 1, values[i].c_str(), -1,
                                     SQLITE_TRANSIENT),
                   db, "bind");
    ok = ok && check(sqlite3_step(statement), db, "insert");
    sqlite3_finalize(statement);
    return ok;
}

// A new SQLite file at path: the schema, then the rows fill() adds, in one transaction.
bool writeDatabase(const QString& path, const char* schema,
                   const std::function<bool(sqlite3*)>& fill)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const bool ok = check(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db, "begin")
                    && check(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), db, "schema")
                    && fill(db)
                    && check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return ok;
}

// The catalogue "Acme" (kModels devices, one soft and one hard option each) and a library
// database whose Assignments table matches half of the models, in the home's databases folder.
bool prepareHome(const bench::TemporaryHome& home)
{
    if (!home.isValid())
        return false;
    const QString folder = home.path() + "/Library/Application Support/ZENTA/Databases";
    if (!QDir().mkpath(folder))
        return false;

    const bool catalogue = writeDatabase(folder + "/Acme.xml", kCatalogueSchema, [](sqlite3* db) {
        for (int m = 0; m < kModels; ++m) {
            const std::string model = "M" + std::to_string(m);
            const bool ok =
                insert(db,
                       "INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, INs, "
                       "OUTs, Power, Comment, Width, Height, Depth) VALUES ('Acme', ?1, 'Acme', ?1,"
                       " 'DEV', 'LAN:1_RJ45(Ctrl)', 'VideoD:1_HDMI(Out)', '25', ?2, 483, 44, 300)",
                       {model, "Device " + model})
                && insert(db, "INSERT INTO Options VALUES ('Acme', ?1, 'Soft option', ?2)",
                          {model, "SOFT-" + model})
                && insert(db,
                          "INSERT INTO Options_Hard VALUES ('Acme', ?1, 'LAN:1_RJ45(X)', '', "
                          "'Hard option', '5', ?2)",
                          {model, "HARD-" + model});
            if (!ok)
                return false;
        }
        return true;
    });
    const bool library = writeDatabase(folder + "/Parameters.sqlite3", kLibrarySchema, [](sqlite3* db) {
        for (int m = 0; m < kModels; m += 2)
            if (!insert(db, "INSERT INTO Assignments VALUES ('Mounting', 'Acme', ?1, 'Bracket')",
                        {"M" + std::to_string(m)}))
                return false;
        return true;
    });
    return catalogue && library;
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

// count device references with their attributes and two assignments each.
void populate(AcDbDatabase* db, int count)
{
    const std::vector<AcDbObjectId> ids = bench::placeReferences(
        db, makeDefinition(db), count,
        [](int i) {
            const std::wstring model = L"M" + std::to_wstring(i % kModels);
            return std::vector<bench::Attribute>{
                {L"SYSNAME", L"DEV" + std::to_wstring(i)},
                {L"LOCATION", L"R" + std::to_wstring(i % 40) + L", Unit " + std::to_wstring(i % 42 + 1) + L", FRONT"},
                {L"IP", L"10.0." + std::to_wstring(i / 250) + L"." + std::to_wstring(i % 250)},
                {L"POWER", L"25"},
                {L"MODEL", L"Acme " + model},
                {L"HARD OPTION 1", L"HARD-" + model},
                {L"OPTION 1", L"SOFT-" + model},
            };
        },
        0, 2);

    XDataClass xdata;
    for (int i = 0; i < count; ++i) {
        Assignment matched;
        matched.Family = "Mounting";
        matched.Description = "Acme M" + QString::number(i % kModels) + " Bracket";
        matched.Quantity = "1";
        Assignment plain;
        plain.Family = "Cabling";
        plain.Description = "HDMI cable " + QString::number(i % 7) + " m";
        plain.Quantity = "2";
        xdata.SetAssignments({matched, plain}, ids[static_cast<size_t>(i)]);
    }
}

// The bare walk every list reader starts from, as bench_modelspace.cpp times it.
void BM_BareModelSpaceScan(benchmark::State& state)
{
    bench::timeModelSpaceScan(state, populate);
}

void BM_EquipmentList(benchmark::State& state)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    populate(doc->database(), static_cast<int>(state.range(0)));
    size_t rows = 0;
    for (auto _ : state) {
        const QList<EquipmentItem> list = EquipmentListMethods::GetEquipmentListFromDrawing();
        rows = static_cast<size_t>(list.size());
        benchmark::DoNotOptimize(rows);
    }
    // Each device gives its row and two option rows; then the merged assignment rows.
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    zhost::resetForTest();
}

BENCHMARK(BM_BareModelSpaceScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquipmentList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const bench::TemporaryHome home;
    if (!prepareHome(home)) {
        std::fprintf(stderr, "cannot prepare the temporary home folder\n");
        return 1;
    }
    return bench::runBenchmarks(argc, argv);
}
