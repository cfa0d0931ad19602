// Model search over every catalogue: 50 catalogue files of 2,000 models each, searched through
// SqliteMethods (one connection per call and file, results set on a list view) and, in the same
// run, with the same statements straight on SQLite.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListView>
#include <sqlite3.h>

#include "SqliteMethods.h"
#include "bench_home.h"

namespace {

constexpr int kCatalogues = 50;
constexpr int kModels = 2000;
const char* const kSearchSql =
    "SELECT Model FROM Full_Table WHERE upper(Model) LIKE '%' || ?1 || '%' ORDER BY Model";

std::vector<std::string> g_names; // catalogue names
std::vector<std::string> g_paths; // catalogue files

std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool check(int rc, sqlite3* db, const char* what)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE)
        return true;
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

// One catalogue file with kModels devices spread over a few model families.
bool writeCatalogue(const std::string& path, const std::string& manufacturer, int index)
{
    static const char* const families[] = {"AX", "DSP", "CAM", "SW", "NET", "PDU", "RX", "AMP"};
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    bool ok = check(sqlite3_exec(db,
                                 "BEGIN;"
                                 "CREATE TABLE Full_Table (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                 "Manufacturer TEXT, Model TEXT, Manuf TEXT, Mod TEXT, Sysname "
                                 "TEXT, INs TEXT, OUTs TEXT, Power TEXT, Options TEXT, Type TEXT, "
                                 "Options_Hard TEXT, User TEXT, Comment TEXT, Width NUMERIC, "
                                 "Height NUMERIC, Depth NUMERIC);"
                                 "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment "
                                 "TEXT, OptName TEXT);"
                                 "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, INs "
                                 "TEXT, OUTs TEXT, Comment TEXT, Power TEXT, OptName TEXT);",
                                 nullptr, nullptr, nullptr),
                    db, "schema");
    sqlite3_stmt* insert = nullptr;
    ok = ok
         && check(sqlite3_prepare_v2(db,
                                     "INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, "
                                     "Sysname, INs, OUTs, Power, Options, Type, Options_Hard, "
                                     "User, Comment, Width, Height, Depth) VALUES (?1, ?2, ?1, ?2, "
                                     "'DEV', 'VideoD:2_HDMI(In)\\LAN:1_RJ45(Ctrl)', "
                                     "'AudioA:2_XLR(Out)', '25', '', 'Device', '', '', ?3, 483, 44, "
                                     "300)",
                                     -1, &insert, nullptr),
                  db, "prepare");
    for (int i = 0; ok && i < kModels; ++i) {
        char model[64];
        std::snprintf(model, sizeof model, "%s-%02d%04d", families[(i + index) % 8], index, i);
        const std::string comment = "Device " + std::to_string(i) + " of " + manufacturer;
        sqlite3_bind_text(insert, 1, manufacturer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, model, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, comment.c_str(), -1, SQLITE_TRANSIENT);
        ok = check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return ok;
}

bool generate()
{
    const QString folder = SqliteMethods::GetDatabasesFolder();
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < kCatalogues; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Maker%02d", i);
        g_names.push_back(name);
        g_paths.push_back(SqliteMethods::GetDatabasePath(name));
        if (!writeCatalogue(g_paths.back(), name, i))
            return false;
    }
    return true;
}

QComboBox* manufacturerBox()
{
    static QComboBox* box = [] {
        auto* b = new QComboBox;
        for (const std::string& name : g_names)
            b->addItem(QString::fromStdString(name));
        return b;
    }();
    return box;
}

// ---------------------------------------------------------------------------------------------

void BM_SearchEverywhere(benchmark::State& state, const char* text)
{
    QListView view;
    std::size_t hits = 0;
    for (auto _ : state) {
        QAbstractItemModel* previous = view.model();
        SqliteMethods::GetModelsFromAllDatabases(text, manufacturerBox(), &view);
        delete previous; // the view would keep every old model as its child
        hits = static_cast<std::size_t>(view.model()->rowCount());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCatalogues * kModels);
}

// The same statement on every file, one read-only connection per file and call.
void BM_DirectSqliteEverywhere(benchmark::State& state, const char* text)
{
    const std::string upper = upperAscii(text);
    std::size_t hits = 0;
    for (auto _ : state) {
        std::vector<std::string> models;
        for (const std::string& path : g_paths) {
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_stmt* stmt = nullptr;
                if (sqlite3_prepare_v2(db, kSearchSql, -1, &stmt, nullptr) == SQLITE_OK) {
                    sqlite3_bind_text(stmt, 1, upper.c_str(), -1, SQLITE_TRANSIENT);
                    while (sqlite3_step(stmt) == SQLITE_ROW)
                        models.emplace_back(
                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                }
                sqlite3_finalize(stmt);
            }
            sqlite3_close(db);
        }
        hits = models.size();
        benchmark::DoNotOptimize(models.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCatalogues * kModels);
}

// Lower bound: connections and statements prepared once, outside the timed loop.
void BM_DirectSqliteEverywhereKeptOpen(benchmark::State& state, const char* text)
{
    const std::string upper = upperAscii(text);
    std::vector<sqlite3*> dbs;
    std::vector<sqlite3_stmt*> statements;
    for (const std::string& path : g_paths) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kSearchSql, -1, &stmt, nullptr);
        dbs.push_back(db);
        statements.push_back(stmt);
    }
    std::size_t hits = 0;
    for (auto _ : state) {
        std::vector<std::string> models;
        for (sqlite3_stmt* stmt : statements) {
            sqlite3_bind_text(stmt, 1, upper.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                models.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            sqlite3_reset(stmt);
        }
        hits = models.size();
        benchmark::DoNotOptimize(models.data());
    }
    for (sqlite3_stmt* stmt : statements)
        sqlite3_finalize(stmt);
    for (sqlite3* db : dbs)
        sqlite3_close(db);
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_SearchOneCatalogue(benchmark::State& state, const char* text)
{
    QComboBox box;
    box.addItem(QString::fromStdString(g_names[7]));
    QListView view;
    for (auto _ : state) {
        QAbstractItemModel* previous = view.model();
        SqliteMethods::GetModelsFromFull(text, &box, &view);
        delete previous;
    }
    state.counters["hits"] = static_cast<double>(SqliteMethods::_models.size());
}

void BM_DatabaseCache(benchmark::State& state)
{
    std::vector<DeviceCache> devices;
    std::vector<OptionCache> options;
    for (auto _ : state)
        SqliteMethods::GetDatabaseCache(devices, options);
    state.counters["devices"] = static_cast<double>(devices.size());
}

BENCHMARK_CAPTURE(BM_SearchEverywhere, common, "cam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhere, common, "cam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhereKeptOpen, common, "cam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchEverywhere, narrow, "dsp-071")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhere, narrow, "dsp-071")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhereKeptOpen, narrow, "dsp-071")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchEverywhere, none, "zz-none")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhere, none, "zz-none")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchOneCatalogue, common, "cam")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatabaseCache)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A home of its own before anything reads settings or catalogues.
    const bench::TemporaryHome home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    if (!generate()) {
        std::fprintf(stderr, "cannot generate the catalogues\n");
        return 1;
    }
    const int result = bench::runBenchmarks(argc, argv);
    delete manufacturerBox();
    return result;
}
