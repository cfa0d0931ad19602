// The Schemes Manager at real drawing sizes, each beside its floor in the same run:
// - BM_SchemesOpen/N: the window opened on a drawing of N devices (lists read, three tables and
//   the device list built, sorted and sized), after one untimed opening as in a working
//   session. BM_PlainTableOpen/N, its floor: the same rows, already in memory, shown the plain
//   Qt way (a QStandardItemModel, a QSortFilterProxyModel sorting it, a QTableView sized to its
//   contents) for each of the four views.
// - BM_SchemesFirstOpen/N: the first opening of a session, each repetition in a fresh process
//   (bench_child.h), the drawing opened there first, every list cache empty, so the catalogues
//   are read as the list is walked; beside it, in another fresh process, the plain views' first
//   fill of the same rows (`floor_ms`, `floor_ratio`).
// - BM_SchemesFilterKey/N: the first keystroke in the equipment table's Sysname filter, hiding
//   three rows in four (interleaved); BM_ProxyFloorFilterKey/N: the same rows in a plain model,
//   proxy and view, filtered on the same column with one invalidate().
// - BM_SchemesMenuRename/N and BM_SchemesMenuDelete/N: one device with a cable renamed or
//   deleted from the equipment table's menu, the rename dialog answered, until both tables
//   show again; BM_AttributeCopyingScan/N, their floor: the walk of the same drawing copying
//   every attribute (each action also reports `floor_ratio` against the walk of its own
//   drawing).
// - BM_SchemesMenuNumberedRename/devices:N/renamed:K: K devices spread over the drawing renamed
//   from the equipment table's menu with a base and a first number, until both tables show
//   again; beside it a numbered rename of one device of the same drawing in the same run
//   (`one_ratio`) and the floor walk (`floor_ratio`). K 1,000 should stay within 3x the one.
// - BM_RenumberAllCablesFromTable/N/P: cables of the cable table of a drawing of N cables, on
//   its tab as the user sees it, picked as P says (Ctrl+A, Shift ranges, Ctrl+clicks, or every
//   row as its own range), renumbered from the menu, until the table shows again; time per
//   cable should stay about flat.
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
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>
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
#include "bench_answers.h"
#include "bench_catalogues.h"
#include "bench_child.h"
#include "bench_drawing.h"
#include "bench_home.h"
#include "bench_schemes_drawing.h"

namespace {

using bench::Answers;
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

// The four views of the rows shown the plain Qt way in a window of the Schemes Manager's size,
// until they are painted.
void showPlainTables(const Rows& rows)
{
    QTabWidget window;
    window.resize(1105, 713);
    plainView(&window, plainModel(rows.equipment, ItemToMapConversion::EquipmentColumns(), &window),
              2);
    plainView(&window, plainModel(rows.cables, ItemToMapConversion::CableColumns(), &window), 0);
    plainView(&window,
              plainModel(rows.assignments, ItemToMapConversion::AssignmentColumns(), &window), 0);
    auto* devices = new QStandardItemModel(&window);
    devices->setHorizontalHeaderLabels(ItemToMapConversion::DeviceColumns());
    for (const EquipmentItem& item : rows.devices)
        devices->appendRow({new QStandardItem(item.Sysname), new QStandardItem(item.Manufacturer),
                            new QStandardItem(item.Model)});
    for (int i = 0; i < 2; ++i) {
        auto* view = new QTableView;
        window.addTab(view, QString());
        view->setModel(devices);
    }
    window.show();
    QCoreApplication::processEvents();
}

void BM_PlainTableOpen(benchmark::State& state)
{
    schemesDrawing(static_cast<int>(state.range(0)));
    const Rows rows = readRows();
    for (auto _ : state)
        showPlainTables(rows);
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

// The child jobs of the first-time benchmarks, each in a process of its own: the application
// made, the drawing opened, then the timed part.
QApplication* childApplication()
{
    static int argc = 1;
    static char name[] = "bench_schemes";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
}

// The window's first opening in the session, every list cache empty.
bench::ChildTime firstOpenInChild(int devices)
{
    childApplication();
    schemesDrawing(devices);
    EquipmentListMethods::ClearCaches();
    const QString folder = QDir::homePath() + "/";
    return bench::timeJob([&folder] {
        auto* window = new SchemesManager(folder, nullptr);
        window->show();
        QCoreApplication::processEvents();
        return true;
    });
}

// Its floor: the same rows, read before the timing, shown the plain way for the first time.
bench::ChildTime plainFirstFillInChild(int devices)
{
    childApplication();
    schemesDrawing(devices);
    const Rows rows = readRows();
    return bench::timeJob([&rows] {
        showPlainTables(rows);
        return true;
    });
}

// The first opening of a session as the user meets it: each repetition in a fresh process,
// beside the plain tables' first fill in another fresh process (`floor_ms`, `floor_ratio`);
// `cpu_ms` is the processor time of every thread of the opening, the catalogue workers'
// included.
void BM_SchemesFirstOpen(benchmark::State& state)
{
    bench::timeFirstBesideFloor(state, "plain-first-fill", "first-open");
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

// Selects the rows of the equipment table whose system name is one of `names`; how many.
int selectNamed(ZentaTableWidget* table, const QSet<QString>& names)
{
    const FilterProxy* proxy = table->GetProxy();
    QItemSelection rows;
    for (int r = 1; r < proxy->rowCount(); ++r)
        if (names.contains(proxy->index(r, kEquipmentSysnameColumn).data().toString()))
            rows.append(QItemSelectionRange(proxy->index(r, 0)));
    table->GetTableView()->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect
                                                              | QItemSelectionModel::Rows);
    return static_cast<int>(rows.size());
}

// Renames the selected rows from the menu with a base and the first number 1, until both tables
// show again; the names the rows then have.
QSet<QString> renameNumbered(OpenWindow& open, Answers& answers, const QString& base, int count)
{
    runMenu(open.equipment, answers, "Rename", [base](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("SysnameTextBox")->setText(base);
        dialog->findChild<QLineEdit*>("NumberTextBox")->setText("1");
        dialog->findChild<QPushButton*>("pushButton_2")->click();
    });
    QSet<QString> names;
    for (int k = 1; k <= count; ++k)
        names.insert(base + QString::number(k));
    return names;
}

// A numbered rename of `renamed` devices spread over a drawing of N devices, from the equipment
// table's menu (base and first number 1, back and forth between two bases), until both tables
// show again. Beside it, in the same run and on the same drawing, a numbered rename of one
// device: `one_ratio` is the rename of `renamed` over it, and `floor_ratio` over the floor walk
// of the drawing.
void BM_SchemesMenuNumberedRename(benchmark::State& state)
{
    const int devices = static_cast<int>(state.range(0));
    const int renamed = static_cast<int>(state.range(1));
    OpenWindow open(devices);
    Answers answers;
    // The devices renamed, spread over the drawing, and a device of its own for the one.
    QSet<QString> current;
    for (int k = 0; k < renamed; ++k)
        current.insert(QString::fromStdString(bench::schemesSysname(
            static_cast<int>(static_cast<qint64>(k) * (devices - 1) / renamed))));
    QSet<QString> single = {QString::fromStdString(bench::schemesSysname(devices - 1))};
    const QString bases[] = {"RA", "RB"};
    int turn = 0;
    double spent = 0;
    double spentOne = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (selectNamed(open.equipment, current) != renamed) {
            state.SkipWithError("the devices are not all in the table");
            break;
        }
        state.ResumeTiming();
        auto start = Clock::now();
        current = renameNumbered(open, answers, bases[turn], renamed);
        spent += secondsSince(start);
        state.PauseTiming();
        if (selectNamed(open.equipment, single) != 1) {
            state.SkipWithError("the device is not in the table");
            break;
        }
        start = Clock::now();
        single = renameNumbered(open, answers, QStringLiteral("ONE") + bases[turn], 1);
        spentOne += secondsSince(start);
        turn = 1 - turn;
        state.ResumeTiming();
    }
    if (!answers.done())
        state.SkipWithError("a window was not answered");
    if (selectNamed(open.equipment, current) != renamed)
        state.SkipWithError("the devices were not renamed");
    state.counters["one_ratio"] = spent / spentOne;
    state.counters["floor_ratio"] =
        spent * 1000.0 / static_cast<double>(state.iterations())
        / floorMilliseconds(acdbHostApplicationServices()->workingDatabase());
}

// How the user picks the cables to renumber in the table.
enum class Picking {
    CtrlA,       // Ctrl+A: every row, one range
    ShiftRanges, // a Ctrl+click then a Ctrl+Shift+click, twenty times: twenty long ranges
    CtrlClicks,  // 300 rows Ctrl+clicked one at a time: a range each
    OneByOne,    // every row as its own range, as the host program's select leaves them
};

// Selects rows of the cable table as the user's picking leaves them; the rows Ctrl+clicked
// are spread over the table.
void pickRows(ZentaTableWidget* table, Picking picking)
{
    QTableView* view = table->GetTableView();
    QItemSelectionModel* selection = view->selectionModel();
    const FilterProxy* proxy = table->GetProxy();
    const int rows = proxy->rowCount();
    const auto row = [proxy](int r) { return proxy->index(r, 0); };
    selection->clearSelection();
    switch (picking) {
    case Picking::CtrlA: {
        view->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QApplication::sendEvent(view, &press);
        break;
    }
    case Picking::ShiftRanges: {
        const int runs = 20;
        const int step = qMax(1, (rows - 1) / runs);
        for (int top = 1; top < rows; top += step) {
            const int bottom = qMin(rows - 1, top + step - 2);
            if (bottom >= top)
                selection->select(QItemSelection(row(top), row(bottom)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        break;
    }
    case Picking::CtrlClicks: {
        const int clicks = qMin(300, rows - 1);
        for (int k = 0; k < clicks; ++k)
            selection->select(
                row(1 + static_cast<int>(static_cast<qint64>(k) * (rows - 1) / clicks)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        break;
    }
    case Picking::OneByOne: {
        QItemSelection each;
        for (int r = 1; r < rows; ++r)
            each.append(QItemSelectionRange(row(r)));
        selection->select(each, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        break;
    }
    }
}

// The cables of a drawing of N devices and N cables renumbered from the cable table, shown on
// its tab as the user sees it, with the prefixes W and V in turn, the rows picked as the second
// argument says (Picking); until the table shows again. Time per cable should stay about flat.
void BM_RenumberAllCablesFromTable(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto picking = static_cast<Picking>(state.range(1));
    OpenWindow open(count, count);
    auto* tabs = open.window->findChild<QTabWidget*>("tabWidget");
    for (int t = 0; tabs && t < tabs->count(); ++t)
        if (tabs->widget(t)->isAncestorOf(open.cables))
            tabs->setCurrentIndex(t);
    QCoreApplication::processEvents();
    if (!open.cables->isVisible()) {
        state.SkipWithError("the cable table is not shown");
        return;
    }
    Answers answers;
    const QString prefixes[] = {"W", "V"};
    int turn = 0;
    qint64 picked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pickRows(open.cables, picking);
        QCoreApplication::processEvents();
        picked = open.cables->GetTableView()->selectionModel()->selectedRows(1).size();
        const QString prefix = prefixes[turn];
        state.ResumeTiming();
        runMenu(open.cables, answers, "Rename", [prefix](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("PrefixTextBox")->setText(prefix);
            dialog->findChild<QSpinBox*>("StartNumberTextBox")->setValue(1);
            dialog->findChild<QLineEdit*>("SuffixTextBox")->clear();
            dialog->findChild<QPushButton*>("SubmitBtn")->click();
        });
        state.PauseTiming();
        bool renumbered = false;
        const FilterProxy* proxy = open.cables->GetProxy();
        for (int r = 1; r < proxy->rowCount() && !renumbered; ++r)
            renumbered = proxy->index(r, 0).data().toString().startsWith(prefix + "1");
        if (!renumbered)
            state.SkipWithError("the cables were not renumbered");
        turn = 1 - turn;
        state.ResumeTiming();
    }
    if (!answers.done())
        state.SkipWithError("a window was not answered");
    state.counters["picked"] = static_cast<double>(picked);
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
    const bool smoke = bench::smokeRun();
    // The drawing sizes of the user's steps: a real drawing and a very large one.
    const std::vector<int64_t> stepSizes =
        smoke ? std::vector<int64_t>{1000} : std::vector<int64_t>{10000, 50000};
    std::vector<int64_t> openSizes{1000, 10000};
    std::vector<int64_t> filterSizes{10000};
    if (!smoke)
        filterSizes.push_back(100000);
    for (int64_t size : openSizes) {
        benchmark::RegisterBenchmark("BM_PlainTableOpen", BM_PlainTableOpen)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SchemesOpen", BM_SchemesOpen)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
    }
    std::vector<int64_t> firstSizes{1000};
    if (!smoke)
        firstSizes.insert(firstSizes.end(), stepSizes.begin(), stepSizes.end());
    for (int64_t size : firstSizes)
        benchmark::RegisterBenchmark("BM_SchemesFirstOpen", BM_SchemesFirstOpen)
            ->Arg(size)
            ->UseManualTime()
            ->Iterations(smoke          ? 1
                         : size > 10000 ? 3
                                        : 5)
            ->Unit(benchmark::kMillisecond);
    for (int64_t size : stepSizes) {
        benchmark::RegisterBenchmark("BM_AttributeCopyingScan", BM_AttributeCopyingScan)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SchemesMenuRename", BM_SchemesMenuRename)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SchemesMenuDelete", BM_SchemesMenuDelete)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond);
    }
    const int64_t renameDrawing = smoke ? 1000 : 10000;
    for (int64_t renamed : {1, 100, 1000})
        benchmark::RegisterBenchmark("BM_SchemesMenuNumberedRename", BM_SchemesMenuNumberedRename)
            ->ArgNames({"devices", "renamed"})
            ->Args({renameDrawing, smoke ? std::min<int64_t>(renamed, 100) : renamed})
            ->Unit(benchmark::kMillisecond);
    auto* renumber = benchmark::RegisterBenchmark("BM_RenumberAllCablesFromTable",
                                                  BM_RenumberAllCablesFromTable);
    renumber->ArgNames({"cables", "picking"})->Unit(benchmark::kMillisecond);
    const std::vector<int64_t> renumberSizes =
        smoke ? std::vector<int64_t>{200} : std::vector<int64_t>{2000, 8000, 50000};
    for (int64_t picking = 0; picking <= static_cast<int64_t>(Picking::OneByOne); ++picking)
        for (int64_t size : renumberSizes)
            renumber->Args({size, picking});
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
    const int child = bench::runChildIfAsked(
        argc, argv,
        {{"first-open", firstOpenInChild}, {"plain-first-fill", plainFirstFillInChild}});
    if (child >= 0)
        return child;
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
