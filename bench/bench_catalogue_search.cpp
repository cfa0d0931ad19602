// Model search over every catalogue (the 50 files of 2,000 models of bench_catalogues.h) as the
// catalogue window runs it (models kept in memory), results set on a list view; beside it, in the
// same run, the statement-per-file search of SqliteMethods without the kept models, and the
// search statement straight on SQLite, one connection per file and call.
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

#include "GUI/ModelSearchIndex.h"
#include "GUI/SqliteMethods.h"
#include "bench_catalogues.h"
#include "bench_home.h"

namespace {

using bench::kCatalogues;
constexpr int kModels = bench::kModelsPerCatalogue;
// The needle is bound to ?1 and must already be upper-case, since only the column side is
// upper-cased here; the LIKE then matches it anywhere in the model name, so "CAM" finds
// "CAM-070002".
const char* const kSearchSql =
    "SELECT Model FROM Full_Table WHERE upper(Model) LIKE '%' || ?1 || '%' ORDER BY Model";

// Both are filled once by generate() in the same order, so g_paths[i] is the file of catalogue
// g_names[i].
std::vector<std::string> g_names; // catalogue names
std::vector<std::string> g_paths; // catalogue files

// Works on a copy and changes only the bytes a to z, so "dsp-071" becomes "DSP-071" and digits and
// dashes pass through unchanged.
std::string upperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Returns false when writeCatalogueSet gave no names, which it does on any failed file; the paths
// come from the same name list, so they are only valid after it succeeded.
bool generate()
{
    g_names = bench::writeCatalogueSet();
    for (const std::string& name : g_names)
        g_paths.push_back(SqliteMethods::GetDatabasePath(name));
    return !g_names.empty();
}

QComboBox* manufacturerBox()
{
    // Built once, on the first call, from g_names as it is then; it must first be called after
    // generate(), or the shared box stays empty for every benchmark.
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
        // Only the last iteration's row count survives into the hits counter.
        hits = static_cast<std::size_t>(view.model()->rowCount());
    }
    state.counters["hits"] = static_cast<double>(hits);
    // Counts every model of every catalogue per search (50 x 2,000 = 100,000), whatever the number
    // of hits.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCatalogues * kModels);
}

// As the catalogue window searches: the catalogues' models kept in memory for the window's life
// (read on the first search, untimed), each file checked for changes on every search.
void BM_SearchEverywhereKept(benchmark::State& state, const char* text)
{
    QListView view;
    ModelSearchIndex index;
    // The view and the index live on this stack frame for the whole benchmark, so every timed call
    // below gets the same index the untimed call filled.
    SqliteMethods::GetModelsFromAllDatabases(text, manufacturerBox(), &view, &index);
    std::size_t hits = 0;
    for (auto _ : state) {
        QAbstractItemModel* previous = view.model();
        SqliteMethods::GetModelsFromAllDatabases(text, manufacturerBox(), &view, &index);
        delete previous;
        hits = static_cast<std::size_t>(view.model()->rowCount());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCatalogues * kModels);
}

// The statement the search ran before, on every file, one read-only connection per file and call.
void BM_DirectSqliteEverywhere(benchmark::State& state, const char* text)
{
    const std::string upper = upperAscii(text);
    std::size_t hits = 0;
    for (auto _ : state) {
        // A fresh vector per iteration, so copying every matched name is part of the timed work.
        std::vector<std::string> models;
        for (const std::string& path : g_paths) {
            sqlite3* db = nullptr;
            // On a failed open nothing is searched, but the handle is still passed to
            // sqlite3_close below, which releases what the failed open allocated.
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
                sqlite3_stmt* stmt = nullptr;
                if (sqlite3_prepare_v2(db, kSearchSql, -1, &stmt, nullptr) == SQLITE_OK) {
                    // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
                    sqlite3_bind_text(stmt, 1, upper.c_str(), -1, SQLITE_TRANSIENT);
                    while (sqlite3_step(stmt) == SQLITE_ROW)
                        models.emplace_back(
                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
                }
                // Finalizing a statement that failed to prepare is a no-op in SQLite.
                sqlite3_finalize(stmt);
            }
            sqlite3_close(db);
        }
        // The total over all 50 files, as one merged list.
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
    // Setup outside the timed loop: one read-only connection and one prepared statement per file,
    // kept until the loop ends.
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
            // Reset returns the statement to its start so the next iteration can step it again;
            // the binding is renewed each time anyway.
            sqlite3_reset(stmt);
        }
        hits = models.size();
        benchmark::DoNotOptimize(models.data());
    }
    // Statements are finalized before their connections close, because sqlite3_close refuses a
    // connection with unfinalized statements.
    for (sqlite3_stmt* stmt : statements)
        sqlite3_finalize(stmt);
    for (sqlite3* db : dbs)
        sqlite3_close(db);
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_SearchOneCatalogue(benchmark::State& state, const char* text)
{
    QComboBox box;
    // Only Maker07 is offered, so the search reads that one file.
    box.addItem(QString::fromStdString(g_names[7]));
    QListView view;
    for (auto _ : state) {
        QAbstractItemModel* previous = view.model();
        SqliteMethods::GetModelsFromFull(text, &box, &view);
        delete previous;
    }
    // The hit count is read from what SqliteMethods::_models holds after the last search.
    state.counters["hits"] = static_cast<double>(SqliteMethods::_models.size());
}

void BM_DatabaseCache(benchmark::State& state)
{
    std::vector<DeviceCache> devices;
    std::vector<OptionCache> options;
    // The same two vectors are handed to every call; the counter reports the device count the last
    // call left.
    for (auto _ : state)
        SqliteMethods::GetDatabaseCache(devices, options);
    state.counters["devices"] = static_cast<double>(devices.size());
}

// Three needles: "cam" is one of eight families, about 250 models a file (12,500 over all);
// "dsp-071" needs family DSP, file 07 and model 1000 to 1999, so model % 8 == 2, giving 125;
// "zz-none" matches nothing.
BENCHMARK_CAPTURE(BM_SearchEverywhereKept, common, "cam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchEverywhere, common, "cam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhere, common, "cam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhereKeptOpen, common, "cam")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchEverywhereKept, narrow, "dsp-071")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchEverywhere, narrow, "dsp-071")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhere, narrow, "dsp-071")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DirectSqliteEverywhereKeptOpen, narrow, "dsp-071")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchEverywhereKept, none, "zz-none")->Unit(benchmark::kMillisecond);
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
    // Must be set before QApplication is built; the offscreen platform lets the widgets exist
    // without a display, and a value already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Every widget here, including the shared combo box, needs this application to exist first.
    QApplication app(argc, argv);

    // Runs after the temporary home exists, so the catalogues are written into its databases
    // folder.
    if (!generate()) {
        std::fprintf(stderr, "cannot generate the catalogues\n");
        return 1;
    }
    const int result = bench::runBenchmarks(argc, argv);
    // The shared box is deleted while the application still exists; widgets must not outlive
    // QApplication.
    delete manufacturerBox();
    return result;
}
