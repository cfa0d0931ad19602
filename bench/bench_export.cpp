// The equipment export of 10,000 rows with 10 parameter columns, beside a bare libxlsxwriter
// loop that writes the same cells with the same formats and widths in the same run. The
// "ratio" counter of ExportAgainstBareLoop is the export's time over the bare loop's.
//
// BM_ExportEquipmentWithParameters/N is the whole export button path but the save dialog: the
// Schemes Manager open on a drawing of N devices (200 models), a library of 2,000 parameter
// rows (10 per model) and a project database with two attributes valued for every device; the
// table's rows read back, their parameters and attributes looked up, the workbook written.
// BM_BareWorkbookWithParameters/N writes the very same cells, already in memory, with
// libxlsxwriter alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Excel/ExcelExport.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SchemesManager.h"
#include "GUI/SqliteMethods.h"
#include "bench_catalogues.h"
#include "bench_home.h"
#include "bench_schemes_drawing.h"

namespace {

// Each of the first three benchmarks writes this many records, and their items-processed figure
// counts records, not cells.
constexpr int kRows = 10000;
constexpr int kParameters = 10;

// Holds one sheet in two forms. `items` and `names` go to the export, and `cells` goes to the bare
// loop. Both are filled from the same values in one pass, so the two writers produce the same
// sheet.
struct Data
{
    QList<EquipmentItem> items;
    std::vector<std::string> names;
    // The same sheet as text: the header row, then one row per record.
    std::vector<std::vector<std::string>> cells;
};

const Data& data()
{
    // A function-local static, so the 10,000 records are built once, on the first call, and then
    // shared by every benchmark in the process.
    static const Data built = [] {
        Data d;
        for (int p = 0; p < kParameters; ++p)
            d.names.push_back("Parameter " + std::to_string(p + 1));
        std::vector<std::string> header;
        for (const QString& column : ExcelExport::EquipmentColumns())
            header.push_back(column.toStdString());
        header.insert(header.end(), d.names.begin(), d.names.end());
        d.cells.push_back(header);
        // Values cycle so that rows repeat as a real list would. Record i has maker i % 20, model
        // i % 50 and IP "10.0.(i/250).(i%250)". For example, i = 300 gives Maker0, Model 0 and
        // 10.0.1.50.
        for (int i = 0; i < kRows; ++i) {
            EquipmentItem item;
            item.Type = "Device";
            // A zero-padded number with a ".0" suffix: i = 0 gives "00001.0".
            item.Number = QString::asprintf("%05d.0", i + 1);
            item.Sysname = QString("CAM%1").arg(i + 1);
            item.Manufacturer = QString("Maker%1").arg(i % 20);
            item.Model = QString("Model %1").arg(i % 50);
            item.Description = "Ceiling camera with PoE";
            item.Quantity = "1";
            item.Power = "12 W";
            item.Location = QString("Building A, Floor %1, Room %2").arg(i % 5).arg(i % 40);
            item.IP = QString("10.0.%1.%2").arg(i / 250).arg(i % 250);
            for (int p = 0; p < kParameters; ++p) {
                Parameter parameter;
                parameter.manufacturer = item.Manufacturer.toStdString();
                parameter.model = item.Model.toStdString();
                parameter.parameter = d.names[static_cast<size_t>(p)];
                // For i = 100 and p = 3 this gives "Value 3-3", because 100 % 97 is 3.
                parameter.value = "Value " + std::to_string(p) + "-" + std::to_string(i % 97);
                item.parameters.push_back(parameter);
            }
            // The ten record fields in this order, followed by the parameter values in the order
            // of `names`. bareCells sizes its width table from the header row, so no row may have
            // more cells than the header.
            std::vector<std::string> row{
                item.Type.toStdString(),     item.Number.toStdString(),
                item.Sysname.toStdString(),  item.Manufacturer.toStdString(),
                item.Model.toStdString(),    item.Description.toStdString(),
                item.Quantity.toStdString(), item.Power.toStdString(),
                item.Location.toStdString(), item.IP.toStdString()};
            for (const Parameter& parameter : item.parameters)
                row.push_back(parameter.value);
            d.cells.push_back(row);
            d.items.append(item);
        }
        return d;
    }();
    return built;
}

bool exportEquipment(const QString& path)
{
    const Data& d = data();
    // Hands the export the same records and parameter names that `cells` holds as text. The last
    // argument is left empty.
    return ExcelExport::WriteEquipmentWorkbook(path, d.items, d.names, {});
}

// libxlsxwriter alone writing these cells, the first row as the header.
bool bareCells(const std::string& path, const std::vector<std::vector<std::string>>& cells)
{
    // The export's options: rows to the file as they are done, texts inline.
    lxw_workbook_options options = {};
    // constant_memory makes libxlsxwriter flush each row to the file as the next one starts and
    // write strings inline. Rows must therefore be written in ascending order, which the loop
    // below does, finishing row r before it starts row r + 1.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (workbook == nullptr)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Equipment");
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    format_set_font_color(header, LXW_COLOR_BLACK);
    format_set_bg_color(header, 0xFF87CEEB);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format* cell = workbook_add_format(workbook);
    format_set_border(cell, LXW_BORDER_THIN);
    std::vector<size_t> widths(cells[0].size(), 0);
    // Row 0 takes the bold header format and every other row takes the bordered cell format.
    // Meanwhile the longest text of each column is tracked in bytes.
    for (size_t r = 0; r < cells.size(); ++r) {
        for (size_t c = 0; c < cells[r].size(); ++c) {
            const std::string& text = cells[r][c];
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   text.c_str(), r == 0 ? header : cell);
            widths[c] = std::max(widths[c], text.size());
        }
    }
    // Each column is set to its longest text plus 2. For example, "Building A, Floor 4, Room 39"
    // is 28 bytes long and gives a width of 30.
    for (size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             static_cast<double>(widths[c] + 2), nullptr);
    // Closing the workbook writes and frees it. Only LXW_NO_ERROR counts as success. A null
    // workbook from workbook_new_opt has already returned false above.
    return workbook_close(workbook) == LXW_NO_ERROR;
}

// libxlsxwriter alone: the same cells, formats and widths, straight to the file.
bool bareLoop(const std::string& path)
{
    return bareCells(path, data().cells);
}

void EquipmentExport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/EquipmentList.xlsx";
    // Builds the shared data before the timed loop, so its one-time cost falls outside every
    // iteration.
    data();
    for (auto _ : state) {
        if (!exportEquipment(path))
            state.SkipWithError("export failed");
    }
    // Throughput is reported in records, to match BareXlsxwriterLoop.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BareXlsxwriterLoop(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/Bare.xlsx").toStdString();
    data();
    for (auto _ : state) {
        if (!bareLoop(path))
            state.SkipWithError("bare loop failed");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Both in each iteration, alternating, so the two see the same machine load.
void ExportAgainstBareLoop(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString exportPath = dir.path() + "/EquipmentList.xlsx";
    const std::string barePath = (dir.path() + "/Bare.xlsx").toStdString();
    data();
    using Clock = std::chrono::steady_clock;
    double exportSeconds = 0;
    double bareSeconds = 0;
    // Each iteration runs the export and then the bare loop, timed back to back with one steady
    // clock. The `middle` timestamp splits the two, so both see the same load.
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool exported = exportEquipment(exportPath);
        const auto middle = Clock::now();
        const bool bare = bareLoop(barePath);
        const auto end = Clock::now();
        if (!exported || !bare)
            state.SkipWithError("write failed");
        exportSeconds += std::chrono::duration<double>(middle - start).count();
        bareSeconds += std::chrono::duration<double>(end - middle).count();
    }
    // With no iterations the divisor stays 1, which avoids dividing by zero.
    const auto iterations = std::max<benchmark::IterationCount>(1, state.iterations());
    const double n = static_cast<double>(iterations);
    state.counters["exportedms"] = exportSeconds / n * 1000.0;
    state.counters["bare_ms"] = bareSeconds / n * 1000.0;
    // The ratio of the summed times. For example, 3.0 s of export against 1.0 s of bare writing
    // gives 3. It is 0 when no bare time was measured.
    state.counters["ratio"] = bareSeconds > 0 ? exportSeconds / bareSeconds : 0.0;
}

constexpr int kLibraryParameters = 10;
const char* const kProjectAttributes[] = {"Floor", "Owner"};

// The library, its tables as the user's own program makes them: 10 parameters valued for each
// of the drawing's models (2,000 rows).
bool writeLibrary()
{
    // The databases folder must exist before sqlite3_open can create the library file in it.
    QDir().mkpath(SqliteMethods::GetDatabasesFolder());
    const std::string path = SqliteMethods::GetLibraryDatabasePath();
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // sqlite3_open can return a handle even when it fails, so the handle is closed on this
        // path too.
        sqlite3_close(db);
        return false;
    }
    // The tables are created first, and then a transaction is opened so that all the inserts below
    // commit together. If the tables already exist, the exec fails and `ok` becomes false.
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE Parameters (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "parameter VARCHAR(200));"
                           "CREATE TABLE Devices (id INTEGER PRIMARY KEY AUTOINCREMENT, sysname "
                           "STRING, manufacturer STRING, model STRING, value STRING, parameter "
                           "INTEGER, FOREIGN KEY(parameter) REFERENCES Parameters(id));"
                           "BEGIN;",
                           nullptr, nullptr, nullptr)
              == SQLITE_OK;
    // Inserts "Parameter 1" to "Parameter 10". Their AUTOINCREMENT ids, 1 to 10, are the values
    // the Devices rows below use to refer to them.
    ok = ok
         && bench::insertRows(
             db, "INSERT INTO Parameters(parameter) VALUES (?1)", kLibraryParameters,
             [](int p) { return std::vector<std::string>{"Parameter " + std::to_string(p + 1)}; });
    ok = ok
         && bench::insertRows(db,
                              "INSERT INTO Devices(sysname, manufacturer, model, value, parameter) "
                              "VALUES ('', ?1, ?2, ?3, ?4)",
                              bench::kSchemesModels * kLibraryParameters, [](int i) {
                                  // Row i gives model i / 10 and parameter i % 10. For example, i
                                  // = 23 gives model 2, value "Value 3-2" and parameter id "4".
                                  // The empty sysname makes each row a per-model value.
                                  const int model = i / kLibraryParameters;
                                  const int p = i % kLibraryParameters;
                                  return std::vector<std::string>{
                                      bench::schemesMaker(model), bench::schemesModel(model),
                                      "Value " + std::to_string(p) + "-" + std::to_string(model),
                                      std::to_string(p + 1)};
                              });
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The project database beside the drawing: two attributes valued for each of count devices.
bool writeProject(const QString& path, int count)
{
    // Removes any earlier project file, so that each drawing size starts from a new project
    // database.
    QFile::remove(path);
    ProjectDatabase::CreateTables(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr) == SQLITE_OK;
    // Inserts Floor and then Owner. The rows below select them by the ids 1 and 2.
    ok = ok && bench::insertRows(db, "INSERT INTO Parameters(parameter) VALUES (?1)", 2, [](int a) {
             return std::vector<std::string>{kProjectAttributes[a]};
         });
    ok = ok
         && bench::insertRows(db,
                              "INSERT INTO Devices(sysname, manufacturer, model, value, "
                              "parameter) VALUES (?1, ?2, ?3, ?4, ?5)",
                              count * 2, [](int i) {
                                  // Each device gets two rows: even i holds Floor and odd i holds
                                  // Owner. For example, i = 7 gives device 3, value "Owner 3" and
                                  // parameter "2".
                                  const int device = i / 2;
                                  const int model = device % bench::kSchemesModels;
                                  return std::vector<std::string>{
                                      bench::schemesSysname(device), bench::schemesMaker(model),
                                      bench::schemesModel(model),
                                      (i % 2 ? "Owner " : "Floor ") + std::to_string(device % 7),
                                      std::to_string(i % 2 + 1)};
                              });
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The value of the first of records (parameters or project attributes) named name for this
// model, "" when there is none.
template <typename Record>
std::string valueFor(const std::vector<Record>& records, const std::string& name,
                     const std::string& manufacturer, const std::string& model)
{
    // A linear scan in which the first match on name, maker and model wins. This runs once per
    // cell, which is acceptable because it stays outside the timed loop.
    for (const Record& r : records)
        if (r.parameter == name && r.manufacturer == manufacturer && r.model == model)
            return r.value;
    return std::string();
}

// The cells of the equipment sheet the export writes for these records: what the bare loop
// writes from memory.
std::vector<std::vector<std::string>> equipmentCells(const QList<EquipmentItem>& items,
                                                     const std::vector<std::string>& libraryNames,
                                                     const std::vector<std::string>& projectNames)
{
    // The header is the equipment columns, then the library parameter names, then the project
    // attribute names. Each row has one cell per name, left empty when the record has no value for
    // that name.
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> header;
    for (const QString& column : ExcelExport::EquipmentColumns())
        header.push_back(column.toStdString());
    header.insert(header.end(), libraryNames.begin(), libraryNames.end());
    header.insert(header.end(), projectNames.begin(), projectNames.end());
    cells.push_back(header);
    for (const EquipmentItem& item : items) {
        std::vector<std::string> row{item.Type.toStdString(),     item.Number.toStdString(),
                                     item.Sysname.toStdString(),  item.Manufacturer.toStdString(),
                                     item.Model.toStdString(),    item.Description.toStdString(),
                                     item.Quantity.toStdString(), item.Power.toStdString(),
                                     item.Location.toStdString(), item.IP.toStdString()};
        const std::string manufacturer = item.Manufacturer.toStdString();
        const std::string model = item.Model.toStdString();
        for (const std::string& name : libraryNames)
            row.push_back(valueFor(item.parameters, name, manufacturer, model));
        for (const std::string& name : projectNames)
            row.push_back(valueFor(item.projectAttributes, name, manufacturer, model));
        cells.push_back(row);
    }
    return cells;
}

// The Schemes Manager of the drawing of n devices, opened once per size; closed before the
// application goes.
std::unique_ptr<SchemesManager> openWindow;

SchemesManager* schemesWindow(int n)
{
    // Remembers which size the open window shows. The window and drawing are rebuilt only when the
    // size changes, so the two benchmarks of one size share one window.
    static int current = -1;
    if (n != current) {
        // Closes the previous window before the drawing it shows is replaced.
        openWindow.reset();
        bench::schemesDrawing(n);
        const QString folder = QDir::homePath() + "/project/";
        QDir().mkpath(folder);
        // On failure `current` keeps its old value and `openWindow` is empty, so the next call
        // rebuilds everything from scratch.
        if (!writeProject(folder + "ZentaParameters.sqlite3", n))
            return nullptr;
        openWindow = std::make_unique<SchemesManager>(folder, nullptr);
        current = n;
    }
    return openWindow.get();
}

void BM_ExportEquipmentWithParameters(benchmark::State& state)
{
    SchemesManager* window = schemesWindow(static_cast<int>(state.range(0)));
    if (!window) {
        state.SkipWithError("cannot prepare the drawing");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.path() + "/EquipmentList.xlsx";
    using Clock = std::chrono::steady_clock;
    double records = 0;
    double writing = 0;
    for (auto _ : state) {
        // The time is split at `looked`. Reading the table rows back with their look-ups adds to
        // `records`, and saving the workbook adds to `writing`.
        const auto start = Clock::now();
        const QList<EquipmentItem> items = window->EquipmentForExport();
        const auto looked = Clock::now();
        if (!ExcelExport::SaveEquipmentList(path, items, window->ProjectDatabasePath(), nullptr))
            state.SkipWithError("export failed");
        records += std::chrono::duration<double, std::milli>(looked - start).count();
        writing += std::chrono::duration<double, std::milli>(Clock::now() - looked).count();
        // Overwritten on every iteration, so the counter shows the last export's row count.
        state.counters["rows"] = static_cast<double>(items.size());
    }
    // Where the time goes: the rows read back with their look-ups, and the workbook.
    const double n =
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["records_ms"] = records / n;
    state.counters["write_ms"] = writing / n;
    // Items are devices of the drawing, so the export and the bare workbook of one size report the
    // same figure.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareWorkbookWithParameters(benchmark::State& state)
{
    SchemesManager* window = schemesWindow(static_cast<int>(state.range(0)));
    if (!window) {
        state.SkipWithError("cannot prepare the drawing");
        return;
    }
    // The rows and both sets of names are read once, outside the timed loop, so that only the
    // libxlsxwriter writing is timed.
    const std::vector<std::vector<std::string>> cells =
        equipmentCells(window->EquipmentForExport(),
                       ExcelExport::ParameterNames(SqliteMethods::GetLibraryDatabasePath()),
                       ExcelExport::ParameterNames(window->ProjectDatabasePath().toStdString()));
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/Bare.xlsx").toStdString();
    for (auto _ : state) {
        if (!bareCells(path, cells))
            state.SkipWithError("bare workbook failed");
        // The header row is not counted in the row total.
        state.counters["rows"] = static_cast<double>(cells.size() - 1);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Registered at static initialisation, before main, and run without an argument on the 10,000
// in-memory records.
BENCHMARK(EquipmentExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BareXlsxwriterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportAgainstBareLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The library is written only once the temporary home is in place. Either failure ends the run
    // with exit code 1.
    bench::TemporaryHome home;
    if (!home.isValid() || !writeLibrary()) {
        std::fprintf(stderr, "cannot prepare the temporary home folder\n");
        return 1;
    }
    // The offscreen platform is set before the QApplication exists, so the window can open without
    // a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int64_t> sizes{1000};
    if (!bench::smokeRun()) {
        sizes.push_back(10000);
        sizes.push_back(50000);
    }
    // A second or more each: at least 2 s a repetition, so one run's ratio holds still.
    const double minSeconds = bench::smokeRun() ? 0.0 : 2.0;
    // For each size the bare workbook is registered before the export, and both reuse the window
    // that schemesWindow opens for that size.
    for (int64_t size : sizes) {
        auto* bare = benchmark::RegisterBenchmark("BM_BareWorkbookWithParameters",
                                                  BM_BareWorkbookWithParameters);
        auto* exported = benchmark::RegisterBenchmark("BM_ExportEquipmentWithParameters",
                                                      BM_ExportEquipmentWithParameters);
        for (auto* b : {bare, exported}) {
            b->Arg(size)->Unit(benchmark::kMillisecond);
            // A minimum time is set only outside smoke runs, where minSeconds is 2.
            if (minSeconds > 0)
                b->MinTime(minSeconds);
        }
    }
    const int result = bench::runBenchmarks(argc, argv);
    // The window is released while the QApplication is still alive, before `app` is destroyed at
    // the end of main.
    openWindow.reset();
    return result;
}
