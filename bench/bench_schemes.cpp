// The Schemes Manager at real drawing sizes, each beside its floor in the same run:
// - BM_SchemesOpen/N: the window opened on a drawing of N devices (lists read, three tables and
//   the device list built, sorted and sized), after one untimed opening as in a working
//   session; BM_SchemesFirstOpen/N: the first opening after the drawing was opened, every list
//   cache empty, so the catalogues are read as the list is walked. BM_PlainTableOpen/N, their
//   floor: the same rows, already in memory, shown the plain Qt way (a QStandardItemModel, a
//   QSortFilterProxyModel sorting it, a QTableView sized to its contents) for each of the four
//   views.
// - BM_SchemesFilterKey/N: the first keystroke in the equipment table's Sysname filter, hiding
//   three rows in four (interleaved); BM_ProxyFloorFilterKey/N: the same rows in a plain model,
//   proxy and view, filtered on the same column with one invalidate().
// - BM_SchemesMenuRename/N and BM_SchemesMenuDelete/N: one device with a cable renamed or
//   deleted from the equipment table's menu, the rename dialog answered, until both tables
//   show again; BM_AttributeCopyingScan/N, their floor: the walk of the same drawing copying
//   every attribute (each action also reports `floor_ratio` against the walk of its own
//   drawing).
// - BM_RenumberAllCablesFromTable/N: every row of the cable table of a drawing of N cables
//   selected as a user selects rows one by one, renumbered from the menu, until the table shows
//   again; time per cable should stay about flat.
// All run offscreen, the views shown at the window's size; events are processed inside the
// timing, so the views' own updates count. Menus and dialogs are answered as soon as they are
// up, as the tests answer them.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QItemSelection>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Records/ItemToMapConversion.h"
#include "GUI/FilterProxy.h"
#include "GUI/SchemesManager.h"
#include "GUI/ZentaTableWidget.h"
#include "GUI/autocad_get.h"
#include "bench_catalogues.h"
#include "bench_drawing.h"
#include "bench_home.h"
#include "bench_schemes_drawing.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The drawing of n devices (a cable for every tenth) whose models come from the catalogues.
AcDbDatabase* schemesDrawing(int devices, int cables = -1)
{
    return bench::schemesDrawing(bench::SchemesContents{devices, cables, true});
}

// Mean milliseconds of the floor walk over db, timed now.
double floorMilliseconds(AcDbDatabase* db)
{
    benchmark::DoNotOptimize(bench::copyAttributesWalk(db));
    const auto start = Clock::now();
    const int runs = 5;
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(bench::copyAttributesWalk(db));
    return secondsSince(start) * 1000.0 / runs;
}

// Answers the windows an action opens, each as soon as it is up: a zero-interval timer offers
// the window in front to the next step, which returns true once it has answered it.
class Answers
{
public:
    using Step = std::function<bool()>;
    Answers()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            if (!m_steps.empty() && m_steps.front()())
                m_steps.pop_front();
            if (m_steps.empty())
                m_timer.stop();
        });
    }
    void then(Step step)
    {
        m_steps.push_back(std::move(step));
        m_timer.start();
    }
    bool done() const { return m_steps.empty(); }

    // Chooses the entry of the context menu, as a click does: the menu closes, then the action
    // runs in the menu's loop (outside the timer, so the timer serves what the action opens).
    void chooseInMenu(const QString& entry)
    {
        then([entry]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return false;
            QAction* chosen = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == entry)
                    chosen = action;
            QTimer::singleShot(0, menu, [menu, chosen]() {
                menu->hide();
                if (chosen)
                    chosen->trigger();
            });
            return true;
        });
    }
    // Answers the next modal dialog with `fill`, which presses its button.
    void inDialog(std::function<void(QWidget*)> fill)
    {
        then([fill]() {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->isVisible())
                return false;
            QTimer::singleShot(0, dialog, [dialog, fill]() { fill(dialog); });
            return true;
        });
    }

private:
    QTimer m_timer;
    std::deque<Step> m_steps;
};

// The visible row of `table` whose cell in `column` reads text (proxy index of column 0).
QModelIndex rowReading(ZentaTableWidget* table, int column, const QString& text)
{
    const FilterProxy* proxy = table->GetProxy();
    for (int r = 1; r < proxy->rowCount(); ++r)
        if (proxy->index(r, column).data().toString() == text)
            return proxy->index(r, 0);
    return QModelIndex();
}

void selectOnly(ZentaTableWidget* table, const QModelIndex& row)
{
    table->GetTableView()->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
}

// Opens the table's context menu and chooses the entry, answering the dialog it opens with
// `fill` when one is given; returns when the action is done and the events it left are
// processed.
void runMenu(ZentaTableWidget* table, Answers& answers, const QString& entry,
             std::function<void(QWidget*)> fill = nullptr)
{
    answers.chooseInMenu(entry);
    if (fill)
        answers.inDialog(std::move(fill));
    table->ShowContextMenu(QPoint(5, 5));
    QCoreApplication::processEvents();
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
    schemesDrawing(static_cast<int>(state.range(0)));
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
    schemesDrawing(static_cast<int>(state.range(0)));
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

void BM_SchemesFirstOpen(benchmark::State& state)
{
    schemesDrawing(static_cast<int>(state.range(0)));
    const QString folder = QDir::homePath() + "/";
    for (auto _ : state) {
        state.PauseTiming();
        EquipmentListMethods::ClearCaches();
        state.ResumeTiming();
        auto window = std::make_unique<SchemesManager>(folder, nullptr);
        window->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The window on the drawing of n devices, its tables by name.
struct OpenWindow
{
    std::unique_ptr<SchemesManager> window;
    ZentaTableWidget* equipment = nullptr;
    ZentaTableWidget* cables = nullptr;

    explicit OpenWindow(int devices, int cableCount = -1)
    {
        schemesDrawing(devices, cableCount);
        window = std::make_unique<SchemesManager>(QDir::homePath() + "/", nullptr);
        window->resize(1105, 713);
        window->show();
        QCoreApplication::processEvents();
        equipment = window->findChild<ZentaTableWidget*>("EquipmentListTable");
        cables = window->findChild<ZentaTableWidget*>("CableListTable");
    }
};

constexpr int kEquipmentSysnameColumn = 3;

// One device with a cable renamed from the equipment table's menu, back and forth between two
// names; the dialog asks for the name as the user types it.
void BM_SchemesMenuRename(benchmark::State& state)
{
    const int devices = static_cast<int>(state.range(0));
    OpenWindow open(devices);
    Answers answers;
    QString current = QString::fromStdString(bench::schemesSysname(devices / 2));
    const QString names[] = {"RENAMED-A", "RENAMED-B"};
    int turn = 0;
    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QModelIndex row = rowReading(open.equipment, kEquipmentSysnameColumn, current);
        if (!row.isValid()) {
            state.SkipWithError("no row of the device");
            break;
        }
        selectOnly(open.equipment, row);
        const QString name = names[turn];
        state.ResumeTiming();
        const auto start = Clock::now();
        runMenu(open.equipment, answers, "Rename", [name](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("SysnameTextBox")->setText(name);
            dialog->findChild<QLineEdit*>("NumberTextBox")->clear();
            dialog->findChild<QPushButton*>("pushButton_2")->click();
        });
        spent += secondsSince(start);
        current = name;
        turn = 1 - turn;
    }
    if (!answers.done())
        state.SkipWithError("a window was not answered");
    state.counters["floor_ratio"] =
        spent * 1000.0 / static_cast<double>(state.iterations())
        / floorMilliseconds(acdbHostApplicationServices()->workingDatabase());
}

// One device with a cable deleted from the equipment table's menu; each run takes another.
void BM_SchemesMenuDelete(benchmark::State& state)
{
    const int devices = static_cast<int>(state.range(0));
    OpenWindow open(devices);
    Answers answers;
    int next = 0;
    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Devices 10k carry a cable each.
        const QString name = QString::fromStdString(bench::schemesSysname((10 * next++) % devices));
        const QModelIndex row = rowReading(open.equipment, kEquipmentSysnameColumn, name);
        if (!row.isValid()) {
            state.SkipWithError("no row of the device");
            break;
        }
        selectOnly(open.equipment, row);
        state.ResumeTiming();
        const auto start = Clock::now();
        runMenu(open.equipment, answers, "Delete");
        spent += secondsSince(start);
    }
    if (!answers.done())
        state.SkipWithError("a window was not answered");
    state.counters["floor_ratio"] =
        spent * 1000.0 / static_cast<double>(state.iterations())
        / floorMilliseconds(acdbHostApplicationServices()->workingDatabase());
}

// Every cable of a drawing of N devices and N cables renumbered from the cable table, with the
// prefixes W and V in turn; the rows selected one by one, as Ctrl+clicks (and the host
// program's select) leave them: one selection range a row.
void BM_RenumberAllCablesFromTable(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    OpenWindow open(count, count);
    Answers answers;
    const QString prefixes[] = {"W", "V"};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const FilterProxy* proxy = open.cables->GetProxy();
        QItemSelection rows;
        for (int r = 1; r < proxy->rowCount(); ++r)
            rows.append(QItemSelectionRange(proxy->index(r, 0)));
        open.cables->GetTableView()->selectionModel()->select(
            rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QString prefix = prefixes[turn];
        state.ResumeTiming();
        runMenu(open.cables, answers, "Rename", [prefix](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("PrefixTextBox")->setText(prefix);
            dialog->findChild<QSpinBox*>("StartNumberTextBox")->setValue(1);
            dialog->findChild<QLineEdit*>("SuffixTextBox")->clear();
            dialog->findChild<QPushButton*>("SubmitBtn")->click();
        });
        state.PauseTiming();
        if (open.cables->GetProxy()->index(1, 0).data().toString().left(1) != prefix)
            state.SkipWithError("the cables were not renumbered");
        turn = 1 - turn;
        state.ResumeTiming();
    }
    if (!answers.done())
        state.SkipWithError("a window was not answered");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_AttributeCopyingScan(benchmark::State& state)
{
    AcDbDatabase* db = schemesDrawing(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(bench::copyAttributesWalk(db));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::copyAttributesWalk(db));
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
    benchmark::RegisterBenchmark("BM_SchemesFirstOpen", BM_SchemesFirstOpen)
        ->Arg(bench::smokeRun() ? 1000 : 10000)
        ->Unit(benchmark::kMillisecond);
    const int64_t editSize = bench::smokeRun() ? 1000 : 10000;
    benchmark::RegisterBenchmark("BM_AttributeCopyingScan", BM_AttributeCopyingScan)
        ->Arg(editSize)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SchemesMenuRename", BM_SchemesMenuRename)
        ->Arg(editSize)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SchemesMenuDelete", BM_SchemesMenuDelete)
        ->Arg(editSize)
        ->Unit(benchmark::kMillisecond);
    auto* renumber = benchmark::RegisterBenchmark("BM_RenumberAllCablesFromTable",
                                                  BM_RenumberAllCablesFromTable);
    renumber->Arg(bench::smokeRun() ? 200 : 2000)->Unit(benchmark::kMillisecond);
    if (!bench::smokeRun())
        renumber->Arg(8000);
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
    if (!home.isValid() || bench::writeCatalogueSet().empty()) {
        std::fprintf(stderr, "cannot prepare the temporary home folder\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAll();
    return bench::runBenchmarks(argc, argv);
}
