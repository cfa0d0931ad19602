// A table refreshed in place after an edit is the table built anew from the same rows: the same
// rows and cells in the same order, filters empty, the initial sort, nothing selected; and the
// selected rows are read as the selection model reports them.
#include <QAbstractItemModelTester>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Classes/Records/ItemToMapConversion.h"
#include "GUI/FilterProxy.h"
#include "GUI/SchemesManager.h"
#include "GUI/ZentaTableWidget.h"
#include "GUI/autocad_get.h"
#include "modalanswer.h"
#include "popupanswer.h"
#include "schemes_drawing_support.h"
#include "schemes_support.h"
#include "zentatest.h"
#include "zhost.h"

namespace {

using Texts = QList<QList<QString>>;

// Pairs each cell with the header at the same position. Cells past the last header, or headers
// past the last cell, are dropped, so an empty row gives an empty map.
QList<RowMap> maps(const Texts& rows, const QList<QString>& headers)
{
    QList<RowMap> out;
    for (const QList<QString>& texts : rows) {
        RowMap map;
        for (int c = 0; c < headers.size() && c < texts.size(); ++c)
            map.insert(headers.at(c), texts.at(c));
        out.append(map);
    }
    return out;
}

// Reads the display text of every column of one row and joins it with '|', so a whole row compares
// as one string.
QString joined(const QAbstractItemModel* model, int row)
{
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(row, c).data().toString();
    return cells.join('|');
}

// Everything of a table a user sees or acts on, line by line.
std::vector<std::string> state(const ZentaTableWidget& table)
{
    // Source rows come first, then the rows the proxy shows, so both the data and what filtering
    // and sorting left visible are compared.
    QStringList lines;
    const QStandardItemModel* model = table.GetSourceModel();
    const FilterProxy* proxy = table.GetProxy();
    for (int r = 0; r < model->rowCount(); ++r)
        lines << "source " + joined(model, r);
    for (int r = 0; r < proxy->rowCount(); ++r)
        lines << "shown " + joined(proxy, r);
    // Row 0 of the source model is read as the filter row: its cell flags and each column's
    // filter, in the proxy and in its line edit, must match too. This requires a row 0 even when
    // the table has no data rows.
    for (int c = 0; c < model->columnCount(); ++c) {
        lines << QString("filter row cell %1 flags %2").arg(c).arg(int(model->item(0, c)->flags()));
        lines << "filter " + proxy->Filters().value(c) + " edit "
                     + table.GetFilterEdits().value(c)->text();
    }
    // Only the sort indicator's section and order and the count of selected indexes are recorded,
    // not which cells are selected.
    const QHeaderView* header = table.GetTableView()->horizontalHeader();
    lines << QString("sort %1 %2")
                 .arg(header->sortIndicatorSection())
                 .arg(int(header->sortIndicatorOrder()));
    lines << QString("selected %1")
                 .arg(table.GetTableView()->selectionModel()->selectedIndexes().size());
    // Converted to std::string so that gtest prints each differing line readably.
    std::vector<std::string> out;
    for (const QString& line : lines)
        out.push_back(line.toStdString());
    return out;
}

// Filled only while the handler below is installed, and cleared before each refresh.
QStringList g_modelWarnings;
void collectModelWarnings(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Keeps only messages from the qt.modeltest categories that QAbstractItemModelTester reports
    // in Warning mode; every other message is dropped while the handler is installed.
    if (context.category && QString::fromLatin1(context.category).startsWith("qt.modeltest"))
        g_modelWarnings << message;
}

const QList<QString> kHeaders = {"Name", "Room", "Note"};

// Row i reads prefix plus 1000+i, then Room i%7, then y when i is a multiple of 3 and x otherwise;
// for example, row 4 is N1004, Room4, x.
Texts numbered(int count, const QString& prefix = "N")
{
    Texts rows;
    for (int i = 0; i < count; ++i)
        rows.append({prefix + QString::number(1000 + i), "Room" + QString::number(i % 7),
                     i % 3 ? "x" : "y"});
    return rows;
}

// Removes positions from the highest down, so each removal leaves the lower positions where they
// were. {0, 8, 9, 10, 39} removes 39, 10, 9, 8 and then 0, all as numbered in the original list.
Texts without(Texts rows, std::initializer_list<int> gone)
{
    QList<int> sorted(gone);
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    for (int i : sorted)
        rows.removeAt(i);
    return rows;
}

// What the user did to the table before the edit.
enum class Before {
    Nothing,
    SortedFilteredSelected,
};

// One parameterized case: the rows the table is set up with, the rows it is refreshed to, and what
// the user did in between.
struct RefreshCase
{
    const char* name;
    Texts before;
    Texts after;
    Before user;
};

// Lets gtest print a case by its name.
void PrintTo(const RefreshCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<RefreshCase> refreshCases()
{
    // Row 12 keeps its key and its place; only its Note changes.
    Texts renamed = numbered(40);
    renamed[12][2] = "renamed";
    Texts moved = numbered(40);
    moved[5][0] = "N2000"; // sorts last now
    Texts added = numbered(40);
    // One row is inserted in the middle and one is appended whose key A0 sorts before every N key.
    added.insert(7, {"N1006a", "Hall", "new"});
    added.append({"A0", "Hall", "new"});
    // Duplicate keys in a changed order plus one new row, so rows equal in the sort column test
    // the order they come out in.
    Texts ties = {{"B", "1", "a"}, {"A", "2", "b"}, {"B", "3", "c"}, {"A", "4", "d"}};
    Texts tiesAfter = {
        {"B", "3", "c"}, {"A", "2", "b"}, {"B", "1", "a"}, {"A", "4", "d"}, {"A", "5", "e"}};
    // Three identical rows; removing one of them must leave the table as it would be built from
    // the rest.
    Texts twins = {{"T", "r", "x"}, {"T", "r", "x"}, {"U", "r", "x"}, {"T", "r", "x"}};
    Texts manyGone = numbered(100);
    // Removes the 30 consecutive rows N1030 to N1059.
    manyGone.erase(manyGone.begin() + 30, manyGone.begin() + 60);
    Texts shuffled = numbered(40);
    // The same rows in reverse list order.
    std::reverse(shuffled.begin(), shuffled.end());
    // One row renamed away, each later row's number given to the next: the keys stay where
    // they stand, every other cell of those rows changes.
    Texts renumbered = numbered(40);
    // Example: row 5 keeps N1005 but takes Room6 and y from row 6, and row 38 takes Room4 and y
    // from row 39.
    for (int r = 5; r < 39; ++r) {
        renumbered[r][1] = numbered(40)[r + 1][1];
        renumbered[r][2] = numbered(40)[r + 1][2];
    }
    renumbered[39] = {"N1039", "Moved", "m"};
    return {
        {"OneRowChangedWhereItStands", numbered(40), renamed, Before::Nothing},
        {"ARowWhoseKeyChangedMoves", numbered(40), moved, Before::Nothing},
        {"RowsDeletedHereAndThere", numbered(40), without(numbered(40), {0, 8, 9, 10, 39}),
         Before::Nothing},
        {"ARunOfRowsLongerThanTheLookAheadGoes", numbered(100), manyGone, Before::Nothing},
        {"RowsAdded", numbered(40), added, Before::Nothing},
        {"EveryRowRenumbered", numbered(40), numbered(40, "W"), Before::Nothing},
        {"EqualKeysKeepTheListOrder", ties, tiesAfter, Before::Nothing},
        {"RowsOfEqualTexts", twins, without(twins, {1}), Before::Nothing},
        {"AllRowsGo", numbered(10), {}, Before::Nothing},
        {"FromNoRows", {}, numbered(10), Before::Nothing},
        {"ListInAnotherOrder", numbered(40), shuffled, Before::Nothing},
        {"LaterRowsRenumberedUnderTheirKeys", numbered(40), renumbered, Before::Nothing},
        {"LaterRowsRenumberedAfterTheUserSorted", numbered(40), renumbered,
         Before::SortedFilteredSelected},
        {"UserSortFilterAndSelectionUndone", numbered(40), renamed, Before::SortedFilteredSelected},
        {"UserSortUndoneWithRowsDeleted", numbered(40), without(numbered(40), {3, 4, 5}),
         Before::SortedFilteredSelected},
    };
}

// Sorts by Room descending, types x as the Note filter and selects the whole row at proxy row 2,
// so the refresh has a sort, a filter and a selection to drop.
void actAsUser(ZentaTableWidget& table, Before user)
{
    if (user == Before::Nothing)
        return;
    table.GetTableView()->sortByColumn(1, Qt::DescendingOrder);
    table.GetFilterEdits().at(2)->setText("x");
    table.GetTableView()->selectionModel()->select(
        table.GetProxy()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class TableRefreshTest : public ZentaTest, public ::testing::WithParamInterface<RefreshCase>
{
};

} // namespace

TEST_P(TableRefreshTest, IsTheTableBuiltAnew)
{
    const RefreshCase& c = GetParam();
    ZentaTableWidget refreshed;
    refreshed.SetupTable(maps(c.before, kHeaders), kHeaders);
    refreshed.show();
    actAsUser(refreshed, c.user);

    // Warnings are collected only around the refresh. The testers live in the inner block, so they
    // are destroyed before the previous handler is restored and do not watch the later filter
    // edits.
    g_modelWarnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(collectModelWarnings);
    {
        // Warning mode reports model inconsistencies as messages instead of failing at once, so
        // all of them show in one failure.
        QAbstractItemModelTester sourceTester(
            refreshed.GetSourceModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QAbstractItemModelTester proxyTester(
            refreshed.GetProxy(), QAbstractItemModelTester::FailureReportingMode::Warning);
        refreshed.RefreshTable(c.after, kHeaders);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_modelWarnings.isEmpty()) << g_modelWarnings.join("\n").toStdString();

    // The reference table is set up directly from the after rows and shown, like the refreshed
    // one.
    ZentaTableWidget built;
    built.SetupTable(maps(c.after, kHeaders), kHeaders);
    built.show();
    EXPECT_EQ(state(refreshed), state(built));
    // The filter line edits still filter the refreshed rows.
    refreshed.GetFilterEdits().at(0)->setText("N101");
    built.GetFilterEdits().at(0)->setText("N101");
    EXPECT_EQ(state(refreshed), state(built));
}

INSTANTIATE_TEST_SUITE_P(Cases, TableRefreshTest, ::testing::ValuesIn(refreshCases()),
                         zentatest::CaseName());

namespace {

class TableSelectionTest : public ZentaTest
{
};

} // namespace

// The menu gets the rows the selection model counts as selected, in its order, however the
// selection was made.
TEST_F(TableSelectionTest, MenuGetsTheRowsOfTheSelectionModel)
{
    ZentaTableWidget table;
    QList<QModelIndex> given;
    // Records the indexes the table hands to the menu generator on each ShowContextMenu.
    table.SetContextMenuGenerator(
        [&given](QMenu*, const QList<QModelIndex>& indexes) { given = indexes; });
    table.SetupTable(maps(numbered(30), kHeaders), kHeaders);
    table.show();
    QItemSelectionModel* selection = table.GetTableView()->selectionModel();
    const FilterProxy* proxy = table.GetProxy();
    // With Rows, selecting one index selects every column of its row.
    const auto rows = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"row by row, out of order",
         [&] {
             // Index 30 is the last data row, because proxy row 0 is the filter row.
             for (int r : {7, 3, 20, 4, 1, 30})
                 selection->select(proxy->index(r, 0), rows);
         }},
        {"ranges that overlap, the filter row among them",
         [&] {
             // Rows 0 to 15 end up fully selected across columns 0 to 2, the filter row 0 among
             // them.
             selection->select(QItemSelection(proxy->index(0, 0), proxy->index(10, 2)),
                               QItemSelectionModel::Select);
             selection->select(QItemSelection(proxy->index(5, 0), proxy->index(15, 2)),
                               QItemSelectionModel::Select);
         }},
        {"one row deselected again",
         [&] {
             selection->select(QItemSelection(proxy->index(2, 0), proxy->index(9, 2)),
                               QItemSelectionModel::Select);
             // Rows 2 to 9 remain, minus row 5.
             selection->select(proxy->index(5, 0),
                               QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
         }},
        {"cells of a row, not the whole row",
         [&] {
             // Only one cell of row 4 is selected, so selectedRows leaves row 4 out and row 6
             // alone is expected.
             selection->select(proxy->index(4, 1), QItemSelectionModel::Select);
             selection->select(proxy->index(6, 0), rows);
         }},
        {"in columns put together",
         [&] {
             // Column 0 of rows 8 to 12 plus columns 1 and 2 of rows 8 and 9: only rows 8 and 9
             // have every column selected.
             selection->select(QItemSelection(proxy->index(8, 0), proxy->index(12, 0)),
                               QItemSelectionModel::Select);
             selection->select(QItemSelection(proxy->index(8, 1), proxy->index(9, 2)),
                               QItemSelectionModel::Select);
         }},
        {"all", [&] { table.GetTableView()->selectAll(); }},
    };
    for (const auto& [name, select] : ways) {
        selection->clear();
        select();
        // selectedRows(0) lists only rows whose every column is selected, in the selection model's
        // order; the filter row is then removed from what the menu should get.
        QList<QModelIndex> expected = selection->selectedRows(0);
        expected.removeIf([](const QModelIndex& index) { return index.row() == 0; });
        // Queued before ShowContextMenu so the menu it opens is answered; answered is checked
        // afterwards.
        auto answer = zentatest::closeNextPopup();
        table.ShowContextMenu(QPoint(5, 5));
        EXPECT_TRUE(answer->answered) << name;
        EXPECT_EQ(given, expected) << name;
        // Each way leaves at least one full data row selected, so an empty list means the rows
        // were lost.
        EXPECT_FALSE(given.isEmpty()) << name;
    }
}

namespace {

// A drawing of devices (some with options and assignments) and cables between them, as the
// window lists them.
void generatedDrawing()
{
    // Names are DEV, then i%5, then i: i=7 gives DEV27 and i=11 gives DEV111. Every third device
    // gets a hard option and every fourth a Mounting assignment.
    for (int i = 0; i < 24; ++i) {
        const std::wstring name = L"DEV" + std::to_wstring(i % 5) + std::to_wstring(i);
        std::vector<smdraw::Tag> more;
        if (i % 3 == 0)
            more.push_back({L"HARD OPTION 1", L"HO-" + std::to_wstring(i % 4)});
        const AcDbObjectId id = smdraw::device(
            name, L"Maker M" + std::to_wstring(i % 6),
            L"R" + std::to_wstring(i % 2) + L", Unit " + std::to_wstring(i), 50.0 * i, 0, more);
        if (i % 4 == 0)
            smdraw::setAssignments(id, {Assignment{"", "Mounting", "Bracket", "1"}});
    }
    // Cable k is numbered 100-k and runs from device (5k)%24 to device (5k+7)%24; k=1 gives cable
    // 99 from DEV05 to DEV212.
    for (int k = 0; k < 12; ++k) {
        const int out = (5 * k) % 24;
        const int in = (5 * k + 7) % 24;
        smdraw::cable(std::to_wstring(100 - k),
                      {L"DEV" + std::to_wstring(out % 5) + std::to_wstring(out), L"HDMI", L"OUT1",
                       L"Stage", L"M"},
                      {L"DEV" + std::to_wstring(in % 5) + std::to_wstring(in), L"HDMI", L"IN1",
                       L"Hall", L"M"},
                      -20.0 * k);
    }
}

class WindowRefreshTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        const QString folder = tempDir() + "/project";
        QDir().mkpath(folder);
        // The document gets a file name inside a fresh project folder before the drawing is
        // generated and the window is opened on that folder.
        zhost::setDocumentFileName(document(), (folder + "/plan.dwg").toStdWString());
        generatedDrawing();
        m_window = std::make_unique<SchemesManager>(folder + "/", nullptr);
        m_window->show();
        equipment = m_window->findChild<ZentaTableWidget*>("EquipmentListTable");
        cables = m_window->findChild<ZentaTableWidget*>("CableListTable");
        assignments = m_window->findChild<ZentaTableWidget*>("AssignmentsListTable");
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown runs.
        m_window.reset();
        ZentaTest::TearDown();
    }

    // The user sorts by another column and types a filter, then selects the rows whose cell of
    // `header` reads each value, and chooses the entry.
    void choose(ZentaTableWidget* table, const QString& header, const QStringList& values,
                const QString& entry)
    {
        // Sorting descending by the chosen column and filtering by the first letter of the first
        // value leaves a sort and a filter for the edit's refresh to undo; for DEV27 the filter is
        // D.
        table->GetTableView()->sortByColumn(smtest::columnOf(table, header), Qt::DescendingOrder);
        table->GetFilterEdits()
            .at(smtest::columnOf(table, header))
            ->setText(values.first().left(1));
        smtest::select(table, header, values);
        auto answer = zentatest::chooseInNextPopup(entry);
        table->ShowContextMenu(QPoint(5, 5));
        EXPECT_TRUE(answer->answered);
        // No queued dialog answer may be left over, so the dialog the entry should open must have
        // appeared.
        EXPECT_EQ(zentatest::pendingModalAnswers(), 0);
    }

    // Each table the edit rebuilt as the window's rescan would build it from the drawing now.
    void expectAsBuiltAnew(const QList<ZentaTableWidget*>& rebuilt)
    {
        // The expected rows come from the drawing as it now stands, read through the same list
        // readers and column sets that a rescan uses.
        const struct
        {
            ZentaTableWidget* table;
            QList<RowMap> rows;
            QList<QString> headers;
        } tables[] = {
            {equipment, ItemToMapConversion::ConvertToVariantMap(AutoCAD_Get::GetEquipmentList()),
             ItemToMapConversion::EquipmentColumns()},
            {cables, ItemToMapConversion::ConvertToVariantMap(AutoCAD_Get::GetCableList()),
             ItemToMapConversion::CableColumns()},
            {assignments,
             ItemToMapConversion::ConvertToVariantMap(AutoCAD_Get::GetAssignmentList()),
             ItemToMapConversion::AssignmentColumns()},
        };
        for (const auto& t : tables) {
            // Tables the edit did not rebuild are not compared.
            if (!rebuilt.contains(t.table))
                continue;
            ZentaTableWidget built;
            built.SetupTable(t.rows, t.headers);
            EXPECT_EQ(state(*t.table), state(built)) << t.table->objectName().toStdString();
        }
    }

    std::unique_ptr<SchemesManager> m_window;
    ZentaTableWidget* equipment = nullptr;
    ZentaTableWidget* cables = nullptr;
    ZentaTableWidget* assignments = nullptr;
};

} // namespace

TEST_F(WindowRefreshTest, EveryEditLeavesTheTablesAsARescanWould)
{
    // The rename dialog's answer is queued before the menu opens it: base CAM, number 1.
    zentatest::answerNextModal([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("SysnameTextBox")->setText("CAM");
        dialog->findChild<QLineEdit*>("NumberTextBox")->setText("1");
        dialog->findChild<QPushButton*>("pushButton_2")->click();
    });
    // DEV27 and DEV05 are devices 7 and 5 of the generated drawing.
    choose(equipment, "Sysname", {"DEV27", "DEV05"}, "Rename");
    EXPECT_TRUE(smtest::texts(equipment, "Sysname").contains("CAM2"));
    expectAsBuiltAnew({equipment, cables});

    // DEV111 and DEV116 are devices 11 and 16.
    choose(equipment, "Sysname", {"DEV111", "DEV116"}, "Delete");
    EXPECT_FALSE(smtest::texts(equipment, "Sysname").contains("DEV111"));
    expectAsBuiltAnew({equipment, cables});

    zentatest::answerNextModal([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("PrefixTextBox")->setText("W");
        dialog->findChild<QSpinBox*>("StartNumberTextBox")->setValue(7);
        dialog->findChild<QLineEdit*>("SuffixTextBox")->clear();
        dialog->findChild<QPushButton*>("SubmitBtn")->click();
    });
    // Cables 99, 95 and 98 are cables k=1, 5 and 2. With prefix W, start 7 and no suffix, W9 is
    // expected among the new numbers, and W8 is deleted next.
    choose(cables, "CableNumber", {"99", "95", "98"}, "Rename");
    EXPECT_TRUE(smtest::texts(cables, "CableNumber").contains("W9"));
    expectAsBuiltAnew({cables});

    choose(cables, "CableNumber", {"W8"}, "Delete");
    expectAsBuiltAnew({cables});

    // Deleting the Mounting assignments rebuilds the equipment table as well, so both tables are
    // compared.
    choose(assignments, "Family", {"Mounting"}, "Delete");
    expectAsBuiltAnew({assignments, equipment});
}

namespace {

// Texts a column may hold, chosen to sort differently as text, as numbers and without case:
// numbers of one and two digits, option numbers past .9, case twins, empty and non-ASCII.
const QStringList kCellTexts = {"9",        "10",        "100",      "09",       "1",     "2",
                                "000001.2", "000001.10", "000001.1", "000002.0", "-1",    " 2",
                                "1e3",      "a",         "A",        "b",        "B",     "",
                                "\u00e4",   "z",         "CAM10",    "CAM9",     "CAM09", "cam9",
                                "10.0.0.9", "10.0.0.10", "Room 10",  "Room 9"};

// A generated table before and after an edit: rows drawn from the texts above, then cells
// changed, rows gone, added, doubled and moved, as renames, deletes and rescans leave them.
struct GeneratedRefresh
{
    QList<QString> headers;
    Texts before;
    Texts after;
};

GeneratedRefresh generateRefresh(std::mt19937& random, int size)
{
    // pick(n) draws uniformly from 0 to n-1, so every call needs n of at least 1.
    const auto pick = [&random](int n) {
        return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(random));
    };
    GeneratedRefresh g;
    // With "Number" the initial sort is on the third column, else on the first.
    g.headers = pick(2) ? QList<QString>{"Type", "Sysname", "Number", "Note"}
                        : QList<QString>{"Name", "Room", "Note"};
    const int columns = static_cast<int>(g.headers.size());
    // Each cell is a text from kCellTexts; two draws in three also append a number from 0 to size.
    const auto row = [&]() {
        QList<QString> texts;
        for (int c = 0; c < columns; ++c)
            texts.append(kCellTexts.at(pick(static_cast<int>(kCellTexts.size())))
                         + (pick(3) ? QString::number(pick(size + 1)) : QString()));
        return texts;
    };
    for (int i = 0; i < size; ++i)
        g.before.append(row());
    g.after = g.before;
    // An empty table still gets two edits; any other table gets from zero up to min(size, 40).
    const int edits = size == 0 ? 2 : pick(qMin(size, 40) + 1);
    for (int e = 0; e < edits; ++e) {
        const int count = static_cast<int>(g.after.size());
        switch (pick(6)) {
        case 0: // a cell renamed
            if (count > 0)
                g.after[pick(count)][pick(columns)] =
                    kCellTexts.at(pick(static_cast<int>(kCellTexts.size())));
            break;
        case 1: // a run of rows deleted
            if (count > 0) {
                const int at = pick(count);
                // The run is at most 12 rows long and never goes past the end of the list.
                g.after.remove(at, qMin(count - at, 1 + pick(12)));
            }
            break;
        case 2: // a row added
            g.after.insert(pick(count + 1), row());
            break;
        case 3: // a row doubled
            if (count > 0)
                g.after.insert(pick(count + 1), g.after.at(pick(count)));
            break;
        case 4: // a row moved within the list
            if (count > 1)
                g.after.move(pick(count), pick(count));
            break;
        default: // a column renumbered throughout
            if (count > 0) {
                const int column = pick(columns);
                for (int r = 0; r < count; ++r)
                    g.after[r][column] = QString::number((r * 7) % (count + 3));
            }
            break;
        }
    }
    return g;
}

class TableRefreshGeneratedTest : public ZentaTest
{
};

} // namespace

// Over generated tables and edits, from no rows to thousands: the refreshed table is the table
// built anew, and stays so when the user sorts it by any column, either way.
TEST_F(TableRefreshGeneratedTest, IsTheTableBuiltAnewInEverySortColumn)
{
    // A fixed seed makes every run draw the same tables.
    std::mt19937 random(20261213u);
    const int sizes[] = {0, 1, 2, 3, 9, 11, 40, 120, 400, 1500, 3000};
    for (int size : sizes) {
        // Six rounds for sizes below 200, one round for larger sizes.
        for (int round = 0; round < (size < 200 ? 6 : 1); ++round) {
            const GeneratedRefresh g = generateRefresh(random, size);
            const std::string label =
                "size " + std::to_string(size) + " round " + std::to_string(round);
            ZentaTableWidget refreshed;
            refreshed.SetupTable(maps(g.before, g.headers), g.headers);
            refreshed.show();
            // What the user left: another sort, a filter, a selection.
            const int columns = static_cast<int>(g.headers.size());
            // Round r sorts by column r%columns, descending on odd rounds; rounds 1, 4 and so on
            // also filter the last column by 1.
            refreshed.GetTableView()->sortByColumn(round % columns, round % 2 ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder);
            if (round % 3 == 1)
                refreshed.GetFilterEdits().at(columns - 1)->setText("1");
            // Everything is selected, so the refresh also has a selection to clear.
            refreshed.GetTableView()->selectAll();
            refreshed.RefreshTable(g.after, g.headers);

            ZentaTableWidget built;
            built.SetupTable(maps(g.after, g.headers), g.headers);
            built.show();
            ASSERT_EQ(state(refreshed), state(built)) << label;
            // Once they match as built, both tables must stay alike under every column and order
            // the user could choose.
            for (int column = 0; column < columns; ++column) {
                for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                    refreshed.GetTableView()->sortByColumn(column, order);
                    built.GetTableView()->sortByColumn(column, order);
                    ASSERT_EQ(state(refreshed), state(built))
                        << label << " sorted by column " << column << " order " << order;
                }
            }
        }
    }
}
