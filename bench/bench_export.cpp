// The equipment export of 10,000 rows with 10 parameter columns, beside a bare libxlsxwriter
// loop that writes the same cells with the same formats and widths in the same run. The
// "ratio" counter of ExportAgainstBareLoop is the export's time over the bare loop's.
#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Classes/Excel/ExcelExport.h"
#include "bench_home.h"

namespace {

constexpr int kRows = 10000;
constexpr int kParameters = 10;

struct Data
{
    QList<EquipmentItem> items;
    std::vector<std::string> names;
    // The same sheet as text: the header row, then one row per record.
    std::vector<std::vector<std::string>> cells;
};

const Data& data()
{
    static const Data built = [] {
        Data d;
        for (int p = 0; p < kParameters; ++p)
            d.names.push_back("Parameter " + std::to_string(p + 1));
        std::vector<std::string> header;
        for (const QString& column : ExcelExport::EquipmentColumns())
            header.push_back(column.toStdString());
        header.insert(header.end(), d.names.begin(), d.names.end());
        d.cells.push_back(header);
        for (int i = 0; i < kRows; ++i) {
            EquipmentItem item;
            item.Type = "Device";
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
                parameter.value = "Value " + std::to_string(p) + "-" + std::to_string(i % 97);
                item.parameters.push_back(parameter);
            }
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
    return ExcelExport::WriteEquipmentWorkbook(path, d.items, d.names, {});
}

// libxlsxwriter alone: the same cells, formats and widths, straight to the file.
bool bareLoop(const std::string& path)
{
    const Data& d = data();
    lxw_workbook* workbook = workbook_new(path.c_str());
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
    std::vector<size_t> widths(d.cells[0].size(), 0);
    for (size_t r = 0; r < d.cells.size(); ++r) {
        for (size_t c = 0; c < d.cells[r].size(); ++c) {
            const std::string& text = d.cells[r][c];
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   text.c_str(), r == 0 ? header : cell);
            widths[c] = std::max(widths[c], text.size());
        }
    }
    for (size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             static_cast<double>(widths[c] + 2), nullptr);
    return workbook_close(workbook) == LXW_NO_ERROR;
}

void EquipmentExport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/EquipmentList.xlsx";
    data();
    for (auto _ : state) {
        if (!exportEquipment(path))
            state.SkipWithError("export failed");
    }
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
    const auto iterations = std::max<benchmark::IterationCount>(1, state.iterations());
    const double n = static_cast<double>(iterations);
    state.counters["export_ms"] = exportSeconds / n * 1000.0;
    state.counters["bare_ms"] = bareSeconds / n * 1000.0;
    state.counters["ratio"] = bareSeconds > 0 ? exportSeconds / bareSeconds : 0.0;
}

BENCHMARK(EquipmentExport)->Unit(benchmark::kMillisecond);
BENCHMARK(BareXlsxwriterLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportAgainstBareLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::TemporaryHome home;
    return bench::runBenchmarks(argc, argv);
}
