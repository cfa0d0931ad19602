// The filterable table: filter row, per-column filters, the plain-text sort that keeps the
// filter row on top, column widths, the context menu, and the item-model contract.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "GUI/FilterProxy.h"
#include "GUI/ZentaTableWidget.h"
#include "popupanswer.h"
#include "schemes_support.h"
#include "zentatest.h"

namespace {

using Rows = QList<QMap<QString, QVariant>>;

// QMap::insert replaces an existing key, so a repeated header keeps the last value given.
QMap<QString, QVariant> row(std::initializer_list<std::pair<QString, QVariant>> cells)
{
    QMap<QString, QVariant> map;
    for (const auto& cell : cells)
        map.insert(cell.first, cell.second);
    return map;
}

// The visible data rows' texts of one column, in view order (filter row left out).
QStringList visibleColumn(const ZentaTableWidget& table, int column)
{
    QStringList texts;
    FilterProxy* proxy = table.GetProxy();
    // Proxy row 0 is the filter row, so reading starts at row 1.
    for (int r = 1; r < proxy->rowCount(); ++r)
        texts << proxy->index(r, column).data().toString();
    return texts;
}

const QList<QString> kHeaders = {"Name", "Room", "Note"};

Rows sampleRows()
{
    // The names mix digits, upper and lower case so that plain-text order differs from numeric or
    // case-blind order. The last row has no "Note" key and so shows an empty cell.
    return {row({{"Name", "b-cam"}, {"Room", "Stage"}, {"Note", "x"}}),
            row({{"Name", "AB"}, {"Room", "box"}, {"Note", "X"}}),
            row({{"Name", "10"}, {"Room", "Stage"}, {"Note", "y"}}),
            row({{"Name", "2"}, {"Room", "Hall"}, {"Note", "x"}}),
            row({{"Name", "Zed"}, {"Room", "Hall"}})};
}

// Every warning of the model tester, collected while a tester lives.
QStringList g_modelWarnings;
void collectModelWarnings(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Only messages whose category starts with "qt.modeltest" are kept. Every other message is
    // dropped rather than passed to the previous handler.
    if (context.category && QString::fromLatin1(context.category).startsWith("qt.modeltest"))
        g_modelWarnings << message;
}

class TableTest : public ZentaTest
{
};

} // namespace

TEST_F(TableTest, EmptyRowListShowsOnlyTheFilterRow)
{
    ZentaTableWidget table;
    table.SetupTable({}, kHeaders);
    ASSERT_NE(table.GetSourceModel(), nullptr);
    // Even with no data the source model holds one row, the filter row.
    EXPECT_EQ(table.GetSourceModel()->rowCount(), 1);
    // Sorting has no data rows to move, and the filter row stays.
    table.GetProxy()->sort(1, Qt::DescendingOrder);
    EXPECT_EQ(table.GetProxy()->rowCount(), 1);
    // The filter row is enabled but neither selectable nor editable.
    EXPECT_EQ(table.GetSourceModel()->item(0, 0)->flags(), Qt::ItemIsEnabled);
    EXPECT_EQ(table.GetTableView()->rowHeight(0), 28);
}

TEST_F(TableTest, CellsFollowTheHeadersAndMissingKeysAreEmpty)
{
    ZentaTableWidget table;
    table.SetupTable(sampleRows(), kHeaders);
    QStandardItemModel* model = table.GetSourceModel();
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Note");
    // Five data rows plus the filter row.
    EXPECT_EQ(model->rowCount(), 6);
    // Sorted by the first column: "10" < "2" < "AB" < "Zed" < "b-cam".
    EXPECT_EQ(visibleColumn(table, 0), QStringList({"10", "2", "AB", "Zed", "b-cam"}));
    // The Note column follows the same row order; Zed's missing note reads as empty.
    EXPECT_EQ(visibleColumn(table, 2), QStringList({"y", "x", "X", "", "x"}));
}

TEST_F(TableTest, FiltersOfSeveralColumnsCombineIgnoringCase)
{
    ZentaTableWidget table;
    table.SetupTable(sampleRows(), kHeaders);
    const QList<QLineEdit*>& edits = table.GetFilterEdits();
    ASSERT_EQ(edits.size(), 3);
    EXPECT_EQ(edits[1]->placeholderText(), "Room");

    struct Case
    {
        QString name, room, note;
        QStringList expected;
    };
    // Traces for the fourth case: Room "a" matches Stage and Hall but not box. Note "X" ignores
    // case and matches b-cam, AB and 2. Only b-cam and 2 pass both filters.
    const std::vector<Case> cases = {
        {"ab", "", "", {"AB"}},
        {"", "STAGE", "", {"10", "b-cam"}},
        {"", "", "x", {"2", "AB", "b-cam"}},
        {"", "a", "X", {"2", "b-cam"}},
        {"q", "", "", {}},
        {"", "", "", {"10", "2", "AB", "Zed", "b-cam"}},
    };
    for (const Case& c : cases) {
        // All three edits are set for every case, so no filter carries over from the case before.
        edits[0]->setText(c.name);
        edits[1]->setText(c.room);
        edits[2]->setText(c.note);
        EXPECT_EQ(visibleColumn(table, 0), c.expected)
            << c.name.toStdString() << "/" << c.room.toStdString() << "/" << c.note.toStdString();
        // The filter row never goes.
        EXPECT_EQ(table.GetProxy()->mapToSource(table.GetProxy()->index(0, 0)).row(), 0);
    }
}

TEST_F(TableTest, SortIsPlainTextAndKeepsTheFilterRowOnTop)
{
    ZentaTableWidget table;
    table.SetupTable(sampleRows(), kHeaders);
    QTableView* view = table.GetTableView();
    const QList<QLineEdit*> edits = table.GetFilterEdits();
    edits[2]->setText("x");
    view->sortByColumn(0, Qt::DescendingOrder);
    // The note filter leaves b-cam, AB and 2. Descending plain-text order puts lower case first,
    // then upper case, then digits.
    EXPECT_EQ(visibleColumn(table, 0), QStringList({"b-cam", "AB", "2"}));
    view->sortByColumn(1, Qt::AscendingOrder);
    // Ascending plain-text order puts "box" after "Hall" and "Stage", because lower-case letters
    // come after upper-case ones.
    EXPECT_EQ(visibleColumn(table, 1), QStringList({"Hall", "Stage", "box"}));
    // Filter texts and the line edits stay in row 0.
    EXPECT_EQ(edits[2]->text(), "x");
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(view->indexWidget(table.GetProxy()->index(0, c)), edits[c]);
    EXPECT_EQ(table.GetSourceModel()->item(0, 1)->flags(), Qt::ItemIsEnabled);
}

TEST_F(TableTest, IdColumnIsHiddenAndNumberGivesTheFirstSortByTheThirdColumn)
{
    ZentaTableWidget table;
    const QList<QString> headers = {"Id", "Type", "Number", "Sysname"};
    table.SetupTable({row({{"Id", ""}, {"Type", "A"}, {"Number", "00002.0"}, {"Sysname", "S2"}}),
                      row({{"Id", ""}, {"Type", "B"}, {"Number", "00001.0"}, {"Sysname", "S1"}})},
                     headers);
    EXPECT_TRUE(table.GetTableView()->isColumnHidden(0));
    // With the hidden Id first, the initial sort is by column 2, so "00001.0" comes before
    // "00002.0".
    EXPECT_EQ(visibleColumn(table, 2), QStringList({"00001.0", "00002.0"}));

    // "Number" elsewhere: the sort is still by the third column.
    ZentaTableWidget other;
    other.SetupTable({row({{"Number", "1"}, {"A", "b"}, {"B", "z"}}),
                      row({{"Number", "2"}, {"A", "a"}, {"B", "y"}})},
                     {"Number", "A", "B"});
    // The second table is also sorted by its third column, "B", so "y" comes before "z" even
    // though "Number" is first.
    EXPECT_EQ(visibleColumn(other, 2), QStringList({"y", "z"}));
}

TEST_F(TableTest, ColumnWidthsFollowTheirRules)
{
    ZentaTableWidget table;
    const QString wide(200, QChar('W'));
    table.SetupTable(
        {row({{"Family", "F"}, {"Description", "d"}, {"Quantity", wide}, {"Id", "1"}})},
        {"Family", "Description", "Quantity", "Id"});
    QTableView* view = table.GetTableView();
    // In the four-column table, Description, Quantity and Family get their widths from their
    // header names, and Quantity stays 60 even with a 200-character value.
    EXPECT_GE(view->columnWidth(1), 1300);
    EXPECT_EQ(view->columnWidth(2), 60);
    EXPECT_GE(view->columnWidth(0), 125);

    ZentaTableWidget eleven;
    QList<QString> headers = {"Id",           "Type",     "Number",      "Sysname",
                              "Manufacturer", "Model",    "Description", "Quantity",
                              "Power",        "Location", "IP"};
    eleven.SetupTable({row({{"Location", wide}})}, headers);
    QTableView* v = eleven.GetTableView();
    // In the eleven-column table, Description stays between the two bounds, and Location is fixed
    // at 300 despite its wide content.
    EXPECT_GE(v->columnWidth(6), 400);
    EXPECT_LT(v->columnWidth(6), 1300);
    EXPECT_EQ(v->columnWidth(9), 300);
    EXPECT_EQ(v->columnWidth(7), 60);
}

TEST_F(TableTest, DefaultMenuCountsSelectedDataRows)
{
    ZentaTableWidget table;
    table.SetupTable(sampleRows(), kHeaders);
    table.show();
    QTableView* view = table.GetTableView();
    // selectAll also covers the filter row, yet the count is 5, so the filter row is not counted.
    view->selectAll();
    // The answer is registered before ShowContextMenu, which returns only after the popup has been
    // handled.
    auto answer = zentatest::closeNextPopup();
    table.ShowContextMenu(QPoint(5, 5));
    ASSERT_TRUE(answer->answered);
    EXPECT_EQ(answer->entries, QStringList({"Selected: 5"}));
    EXPECT_EQ(answer->enabled, QList<bool>({false}));

    view->clearSelection();
    view->selectionModel()->select(table.GetProxy()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(table.GetProxy()->index(3, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->select(table.GetProxy()->index(4, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    answer = zentatest::closeNextPopup();
    // The view's context-menu signal leads to the same menu. Proxy rows 1, 3 and 4 give a count of
    // 3.
    emit view->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(answer->entries, QStringList({"Selected: 3"}));
}

TEST_F(TableTest, GeneratorGetsSelectedRowsAndSurvivesARebuild)
{
    ZentaTableWidget table;
    QList<QModelIndex> given;
    int runs = 0;
    table.SetContextMenuGenerator([&](QMenu* menu, const QList<QModelIndex>& indexes) {
        given = indexes;
        QAction* rebuild = menu->addAction("Rebuild");
        // The action captures the test's locals by reference; they are still alive because the
        // menu runs inside the test.
        QObject::connect(rebuild, &QAction::triggered, [&table, &runs]() {
            ++runs;
            // Rebuilding from inside the menu's own action must not drop the generator set
            // earlier.
            table.SetupTable({row({{"Other", "1"}})}, {"Other"});
        });
        menu->addAction("Delete");
    });
    table.SetupTable(sampleRows(), kHeaders);
    table.show();
    QTableView* view = table.GetTableView();
    view->selectionModel()->select(table.GetProxy()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);

    auto answer = zentatest::chooseInNextPopup("Rebuild");
    table.ShowContextMenu(QPoint(5, 5));
    EXPECT_EQ(answer->entries, QStringList({"Rebuild", "Delete"}));
    EXPECT_EQ(answer->chosen, "Rebuild");
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(given.size(), 1);
    EXPECT_EQ(given[0].column(), 0);
    // One index per selected row, in column 0, at proxy row 2.
    EXPECT_EQ(given[0].row(), 2);

    // The rebuild replaced the line edits and the filters; the generator stays.
    EXPECT_EQ(table.GetFilterEdits().size(), 1);
    EXPECT_EQ(table.GetSourceModel()->columnCount(), 1);
    EXPECT_EQ(table.GetProxy()->Filters(), QList<QString>({""}));
    answer = zentatest::closeNextPopup();
    table.ShowContextMenu(QPoint(5, 5));
    EXPECT_EQ(answer->entries, QStringList({"Rebuild", "Delete"}));
    // The rebuild left no selected rows, so the generator got an empty list on the second menu.
    EXPECT_TRUE(given.isEmpty());
    EXPECT_EQ(runs, 1);
}

// The header never shares the rows' selection (asked at every paint, column by column, it costs
// every range of the selection for every row), on a new table, a refreshed one and a rebuilt
// one alike; the rows' selection is the one the menu reads.
TEST_F(TableTest, HeaderPaintsWithoutTheRowsSelection)
{
    ZentaTableWidget table;
    table.resize(600, 300);
    table.show();
    const std::vector<std::pair<const char*, std::function<void()>>> fills = {
        {"built", [&] { table.SetupTable(sampleRows(), kHeaders); }},
        {"refreshed",
         [&] {
             // RefreshTable takes plain value lists in header order rather than header-keyed maps.
             table.RefreshTable({{"c", "Hall", "z"}, {"d", "Hall", "z"}}, kHeaders);
         }},
        {"rebuilt with other headers",
         [&] {
             table.SetupTable({row({{"Other", "1"}}), row({{"Other", "2"}})}, {"Other"});
         }},
    };
    for (const auto& [name, fill] : fills) {
        fill();
        QTableView* view = table.GetTableView();
        QHeaderView* header = view->horizontalHeader();
        // Every data row is selected, so the header has a full row selection to ignore.
        for (int r = 1; r < table.GetProxy()->rowCount(); ++r)
            view->selectionModel()->select(table.GetProxy()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_NE(header->selectionModel(), nullptr) << name;
        EXPECT_NE(header->selectionModel(), view->selectionModel()) << name;
        EXPECT_EQ(header->selectionModel()->model(), table.GetProxy()) << name;
        EXPECT_FALSE(header->selectionModel()->hasSelection()) << name;
        EXPECT_FALSE(header->highlightSections()) << name;
        // grab forces a paint of the header with the selection in place.
        EXPECT_FALSE(header->grab().isNull()) << name;
        auto answer = zentatest::closeNextPopup();
        table.ShowContextMenu(QPoint(5, 5));
        // The count is the proxy's row count minus the filter row, for each of the three fills.
        EXPECT_EQ(answer->entries,
                  QStringList({QString("Selected: %1").arg(table.GetProxy()->rowCount() - 1)}))
            << name;
    }
}

TEST_F(TableTest, RightClickBeforeAnyTableShowsNothing)
{
    ZentaTableWidget table;
    table.show();
    table.ShowContextMenu(QPoint(1, 1)); // returns at once: no menu to answer
    // No answer was queued or taken.
    EXPECT_EQ(zentatest::pendingPopupAnswers(), 0);
}

TEST_F(TableTest, ModelTesterStaysSilentThroughSortsAndFilters)
{
    g_modelWarnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(collectModelWarnings);
    {
        ZentaTableWidget table;
        table.SetupTable(sampleRows(), kHeaders);
        table.show();
        // Both testers report through warnings, which the installed handler collects instead of
        // failing at once.
        QAbstractItemModelTester sourceTester(
            table.GetSourceModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QAbstractItemModelTester proxyTester(
            table.GetProxy(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QTableView* view = table.GetTableView();
        const QList<QLineEdit*> edits = table.GetFilterEdits();
        view->selectionModel()->select(table.GetProxy()->index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const struct
        {
            int column;
            Qt::SortOrder order;
            QString filter;
        } steps[] = {{0, Qt::DescendingOrder, ""},  {1, Qt::AscendingOrder, "x"},
                     {2, Qt::DescendingOrder, "X"}, {0, Qt::AscendingOrder, ""},
                     {1, Qt::DescendingOrder, "y"}, {2, Qt::AscendingOrder, ""}};
        // Each step changes the note filter and then sorts. Selecting row 1 at the end gives the
        // next sort a selection to clear.
        for (const auto& step : steps) {
            edits[2]->setText(step.filter);
            view->sortByColumn(step.column, step.order);
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(view->indexWidget(table.GetProxy()->index(0, c)), edits[c]);
            // A sort never leaves a selection on rows that moved there.
            EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
            view->selectionModel()->select(table.GetProxy()->index(1, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // The previous handler is restored only after the block closes, so warnings raised while the
    // testers and table are destroyed are still collected.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_modelWarnings.isEmpty()) << g_modelWarnings.join("\n").toStdString();
}

namespace {
// Points at the table under test only while that test runs, and is reset to null at its end.
ZentaTableWidget* g_unansweredTable = nullptr;
} // namespace

TEST_F(TableTest, AMenuNoAnswerWaitsForIsClosedNotLeftOpen)
{
    ZentaTableWidget table;
    table.SetupTable(sampleRows(), kHeaders);
    table.show();
    g_unansweredTable = &table;
    // The guard is set to 50 around the unanswered menu and back to 2000 afterwards, so later
    // tests run with the 2000 setting.
    zentatest::installPopupGuard(50);
    EXPECT_NONFATAL_FAILURE(g_unansweredTable->ShowContextMenu(QPoint(5, 5)),
                            "Unexpected popup menu");
    zentatest::installPopupGuard(2000);
    // Exactly one popup was counted as unexpected, and taking the count leaves nothing over for
    // later tests.
    EXPECT_EQ(zentatest::takeUnexpectedPopupCount(), 1);
    g_unansweredTable = nullptr;
}
