// The Schemes Manager at real drawing sizes, each beside its floor in the same run:
// - BM_SchemesOpen/N: the window opened on a drawing of N devices (lists read, three tables and
//   the device list built, sorted and sized), after one untimed opening as in a working
//   session; BM_PlainTableOpen/N: the same rows, already in memory, shown the plain Qt way (a
//   QStandardItemModel, a QSortFilterProxyModel sorting it, a QTableView sized to its contents)
//   for each of the four views.
// - BM_SchemesFilterKey/N: the first keystroke in the equipment table's Sysname filter, hiding
//   three rows in four (interleaved); BM_ProxyFloorFilterKey/N: the same rows in a plain model,
//   proxy and view, filtered on the same column with one invalidate().
// Both run offscreen, the views shown at the window's size; events are processed inside the
// timing, so the views' own updates count.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include <chrono>
#include <cstdio>
#include <vector>

#include "Classes/Records/ItemToMapConversion.h"
#include "GUI/FilterProxy.h"
#include "GUI/SchemesManager.h"
#include "GUI/ZentaTableWidget.h"
#include "GUI/autocad_get.h"
#include "bench_catalogues.h"
#include "bench_home.h"
#include "bench_schemes_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The rows of the four views as the window shows them, read once from the drawing.
struct Rows
{
    QList<RowMap> equipment;
    QList<RowMap> cables;
    QList<RowMap> assignments;
    QList<EquipmentItem> devices;
};

Rows readRows()
{
    Rows rows;
    const QList<EquipmentItem> equipment = AutoCAD_Get::GetEquipmentList();
    rows.equipment = ItemToMapConversion::ConvertToVariantMap(equipment);
    rows.cables = ItemToMapConversion::ConvertToVariantMap(AutoCAD_Get::GetCableList());
    rows.assignments = ItemToMapConversion::ConvertToVariantMap(AutoCAD_Get::GetAssignmentList());
    for (const EquipmentItem& item : equipment)
        if (!item.Sysname.isEmpty())
            rows.devices.append(item);
    return rows;
}

QStandardItemModel* plainModel(const QList<RowMap>& rows, const QList<QString>& headers,
                               QObject* parent)
{
    auto* model = new QStandardItemModel(parent);
    model->setColumnCount(static_cast<int>(headers.size()));
    model->setHorizontalHeaderLabels(headers);
    for (const RowMap& row : rows) {
        QList<QStandardItem*> items;
        items.reserve(headers.size());
        for (const QString& header : headers)
            items.append(new QStandardItem(row.value(header).toString()));
        model->appendRow(items);
    }
    return model;
}

// A plain view of a model through a sorting proxy, sorted by column and sized to its contents,
// on a tab of its own.
void plainView(QTabWidget* tabs, QStandardItemModel* model, int column)
{
    auto* proxy = new QSortFilterProxyModel(tabs);
    proxy->setSourceModel(model);
    auto* view = new QTableView;
    tabs->addTab(view, QString());
    view->setModel(proxy);
    view->horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
    view->setSortingEnabled(true);
    view->resizeColumnsToContents();
}

void BM_PlainTableOpen(benchmark::State& state)
{
    bench::schemesDrawing(static_cast<int>(state.range(0)));
    const Rows rows = readRows();
    for (auto _ : state) {
        QTabWidget window;
        window.resize(1105, 713);
        plainView(&window,
                  plainModel(rows.equipment, ItemToMapConversion::EquipmentColumns(), &window), 2);
        plainView(&window, plainModel(rows.cables, ItemToMapConversion::CableColumns(), &window),
                  0);
        plainView(&window,
                  plainModel(rows.assignments, ItemToMapConversion::AssignmentColumns(), &window),
                  0);
        auto* devices = new QStandardItemModel(&window);
        devices->setHorizontalHeaderLabels(ItemToMapConversion::DeviceColumns());
        for (const EquipmentItem& item : rows.devices)
            devices->appendRow({new QStandardItem(item.Sysname),
                                new QStandardItem(item.Manufacturer),
                                new QStandardItem(item.Model)});
        for (int i = 0; i < 2; ++i) {
            auto* view = new QTableView;
            window.addTab(view, QString());
            view->setModel(devices);
        }
        window.show();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SchemesOpen(benchmark::State& state)
{
    bench::schemesDrawing(static_cast<int>(state.range(0)));
    const QString folder = QDir::homePath() + "/";
    {
        SchemesManager first(folder, nullptr);
    }
    for (auto _ : state) {
        SchemesManager window(folder, nullptr);
        window.show();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A proxy with one filter text on one column, as plain as a filter gets.
class PlainFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setText(int column, const QString& text)
    {
        m_column = column;
        m_text = text;
        invalidate();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (m_text.isEmpty())
            return true;
        return sourceModel()
            ->index(row, m_column, parent)
            .data()
            .toString()
            .contains(m_text, Qt::CaseInsensitive);
    }

private:
    int m_column = 0;
    QString m_text;
};

// Rows of the filter benchmarks: the equipment rows of n devices, made in memory.
QList<RowMap> filterRows(int n)
{
    QList<EquipmentItem> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int model = i % bench::kSchemesModels;
        EquipmentItem item;
        item.Type = "Device";
        item.Number = QString::asprintf("%06d.0", i + 1);
        item.Sysname = QString::fromStdString(bench::schemesSysname(i));
        item.Manufacturer = QString::fromStdString(bench::schemesMaker(model));
        item.Model = QString::fromStdString(bench::schemesModel(model));
        item.Description = "Ceiling camera with PoE";
        item.Quantity = "1";
        item.Power = "25 W";
        item.Location = QString("R%1, Unit %2, FRONT").arg(i % 40).arg(i % 42 + 1);
        item.IP = QString("10.0.%1.%2").arg(i / 250 % 250).arg(i % 250);
        items.append(item);
    }
    return ItemToMapConversion::ConvertToVariantMap(items);
}

constexpr int kSysnameColumn = 3;

void BM_ProxyFloorFilterKey(benchmark::State& state)
{
    const QList<RowMap> rows = filterRows(static_cast<int>(state.range(0)));
    QWidget window;
    window.resize(1105, 713);
    QStandardItemModel* model = plainModel(rows, ItemToMapConversion::EquipmentColumns(), &window);
    auto* proxy = new PlainFilter(&window);
    proxy->setSourceModel(model);
    auto* view = new QTableView(&window);
    view->resize(1100, 700);
    view->setModel(proxy);
    window.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const auto start = Clock::now();
        proxy->setText(kSysnameColumn, "k");
        QCoreApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
        state.counters["visible"] = proxy->rowCount();
        proxy->setText(kSysnameColumn, QString());
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SchemesFilterKey(benchmark::State& state)
{
    const QList<RowMap> rows = filterRows(static_cast<int>(state.range(0)));
    ZentaTableWidget table;
    table.resize(1100, 700);
    table.SetupTable(rows, ItemToMapConversion::EquipmentColumns());
    table.show();
    QCoreApplication::processEvents();
    QLineEdit* edit = table.GetFilterEdits().at(kSysnameColumn);
    for (auto _ : state) {
        const auto start = Clock::now();
        edit->setText("k");
        QCoreApplication::processEvents();
        state.SetIterationTime(secondsSince(start));
        state.counters["visible"] = table.GetProxy()->rowCount() - 1;
        edit->clear();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void registerAll()
{
    std::vector<int64_t> openSizes{1000, 10000};
    std::vector<int64_t> filterSizes{10000};
    if (!bench::smokeRun())
        filterSizes.push_back(100000);
    for (int64_t size : openSizes) {
        benchmark::RegisterBenchmark("BM_PlainTableOpen", BM_PlainTableOpen)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SchemesOpen", BM_SchemesOpen)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
    }
    for (int64_t size : filterSizes) {
        benchmark::RegisterBenchmark("BM_ProxyFloorFilterKey", BM_ProxyFloorFilterKey)
            ->Arg(size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SchemesFilterKey", BM_SchemesFilterKey)
            ->Arg(size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAll();
    return bench::runBenchmarks(argc, argv);
}
