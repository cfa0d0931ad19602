// The script's actions on tables, lists, headers and context menus, and on widgets without a
// name, driving a small window of the test's own.
#include "zentatest.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <memory>

#include "arxhost.h"

namespace {

// A device table with a context menu (Rename, Delete, a disabled Locked), sorting and editable
// cells but one; a filter row of line edits without names; a list that reports double clicks;
// a button without a menu.
class ViewsWindow : public QWidget
{
public:
    // Every child hangs off this window, and the view takes ownership of each index widget, so
    // resetting the unique_ptr in TearDown frees the whole tree.
    ViewsWindow()
    {
        // Qualified script names can start here, as in "ViewsWindow.filterRow.QLineEdit[3]".
        setObjectName(QStringLiteral("ViewsWindow"));
        auto* layout = new QVBoxLayout(this);
        filterRow = new QWidget(this);
        filterRow->setObjectName(QStringLiteral("filterRow"));
        auto* filters = new QHBoxLayout(filterRow);
        // The three edits stay nameless, so the script finds them by class and a one-based place:
        // "filterRow.QLineEdit[2]" reaches filterEdits[1], and "[4]" finds nothing.
        for (int i = 0; i < 3; ++i) {
            auto* edit = new QLineEdit(filterRow); // no names, as a filter row builds them
            filters->addWidget(edit);
            filterEdits.append(edit);
        }
        layout->addWidget(filterRow);

        // The rows are left unsorted (Beta, Alpha, Gamma) so that a text and a #N point at
        // different rows: "Alpha" is row index 1, and "#3" is Gamma at index 2.
        table = new QTableWidget(3, 3, this);
        table->setObjectName(QStringLiteral("devicesTable"));
        table->setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Model"), QStringLiteral("Qty")});
        const char* rows[3][3] = {
            {"Beta", "DSP-2", "2"}, {"Alpha", "AMP-1", "1"}, {"Gamma", "CAM-3", "3"}};
        // The items go in with sorting still off (it is turned off only further down), so each row
        // keeps the place it was put in.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                table->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(rows[r][c])));
        // Models are not typed in.
        for (int r = 0; r < 3; ++r)
            table->item(r, 1)->setFlags(table->item(r, 1)->flags() & ~Qt::ItemIsEditable);
        // With whole-row selection, selectedRows() reports one index per chosen row, which is what
        // the fixture's selectedRows() and the select test compare.
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Rows stay in insertion order until HeaderClickSortsLikeAPersonsClick turns sorting on
        // itself.
        table->setSortingEnabled(false);
        // Header clicks must emit sectionClicked for the logging connection below; it logs the
        // section index, so clicking Name gives "header 0".
        table->horizontalHeader()->setSectionsClickable(true);
        // A right click emits customContextMenuRequested with the point in viewport coordinates,
        // and the lambda builds a fresh menu on every request.
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // exec blocks in its own event loop until an entry is taken or the menu closes; when
            // it closes, chosen is null and "no choice" is logged, which is how a failed "menu"
            // line shows it closed the menu it opened.
            QMenu menu(this);
            // The ampersand makes a mnemonic, yet the tests name the entry "Rename" and the error
            // message lists it without the ampersand.
            QAction* rename = menu.addAction(QStringLiteral("&Rename"));
            QAction* remove = menu.addAction(QStringLiteral("Delete"));
            menu.addSeparator();
            // This gives a disabled entry, so "menu ... Locked" can fail as disabled rather than
            // missing.
            menu.addAction(QStringLiteral("Locked"))->setEnabled(false);
            // The index is taken from the click point before exec. A point off every item gives an
            // invalid index and an empty name.
            const QModelIndex index = table->indexAt(at);
            QAction* chosen = menu.exec(table->viewport()->mapToGlobal(at));
            // The logged name always comes from column 0 of the clicked row, whatever column was
            // hit.
            const QString name = index.isValid() ? table->item(index.row(), 0)->text() : QString();
            if (chosen == rename)
                log.append(QStringLiteral("rename ") + name);
            else if (chosen == remove)
                log.append(QStringLiteral("delete ") + name);
            else
                log.append(QStringLiteral("no choice"));
        });
        connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int section) { log.append(QStringLiteral("header %1").arg(section)); });
        layout->addWidget(table);

        list = new QListWidget(this);
        list->setObjectName(QStringLiteral("pickList"));
        list->addItems({QStringLiteral("Apple"), QStringLiteral("Banana")});
        // With single selection, "select pickList Apple Banana" is expected to fail with "selects
        // one item at a time".
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        // Without edit triggers, a double click reaches itemDoubleClicked instead of opening an
        // editor.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            log.append(QStringLiteral("double ") + item->text());
        });
        layout->addWidget(list);

        // A table whose first row is a filter row of edits set into its cells, as a filterable
        // table builds it; its menu acts on the selected rows below that row.
        filteredTable = new QTableWidget(4, 3, this);
        filteredTable->setObjectName(QStringLiteral("filteredTable"));
        filteredTable->setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Model"), QStringLiteral("Qty")});
        // Row 0 gets empty items with a QLineEdit over each cell, like a filter row. The tests
        // expect this row not to count: #1 is Delta, #4 does not exist, and the empty cells do not
        // appear among the items a message lists.
        for (int c = 0; c < 3; ++c) {
            filteredTable->setItem(0, c, new QTableWidgetItem());
            filteredTable->setIndexWidget(filteredTable->model()->index(0, c), new QLineEdit);
        }
        const char* filteredTexts[3][3] = {
            {"Delta", "MX-4", "4"}, {"Echo", "MX-5", "5"}, {"Foxtrot", "MX-6", "6"}};
        // Data rows sit at table rows 1 to 3, one below their place in filteredTexts.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                filteredTable->setItem(
                    r + 1, c, new QTableWidgetItem(QString::fromLatin1(filteredTexts[r][c])));
        filteredTable->setSelectionBehavior(QAbstractItemView::SelectRows);
        filteredTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // No editing here, so a double click goes to doubleClicked and is logged.
        filteredTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        filteredTable->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(filteredTable, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) {
                    QMenu menu(this);
                    QAction* rename = menu.addAction(QStringLiteral("Rename"));
                    // "Mark" lives only in the "More" submenu and is reached as "More > Mark";
                    // naming "More" alone is expected to fail.
                    QAction* mark =
                        menu.addMenu(QStringLiteral("More"))->addAction(QStringLiteral("Mark"));
                    QAction* chosen = menu.exec(filteredTable->viewport()->mapToGlobal(at));
                    // Unlike the first table's menu, the names come from the selection after exec,
                    // not from the click point. After "select filteredTable #2 #3", a right click
                    // on #3 logs "mark Echo,Foxtrot". Row 0 is skipped, and sorting fixes an order
                    // the selection model does not guarantee.
                    QStringList names;
                    for (const QModelIndex& row : filteredTable->selectionModel()->selectedRows(0))
                        if (row.row() > 0)
                            names.append(row.data().toString());
                    names.sort();
                    const QString chosenRows =
                        names.isEmpty() ? QStringLiteral("(none)") : names.join(QLatin1Char(','));
                    if (chosen == rename)
                        log.append(QStringLiteral("rename ") + chosenRows);
                    else if (chosen == mark)
                        log.append(QStringLiteral("mark ") + chosenRows);
                    else
                        log.append(QStringLiteral("no choice"));
                });
        connect(filteredTable, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) {
                    // The logged text comes from the cell actually clicked, so "doubleclick
                    // filteredTable #1" logs "double Delta" from column 0.
                    log.append(QStringLiteral("double ") + index.data().toString());
                });
        layout->addWidget(filteredTable);

        // plainPanel keeps the default context menu policy and has no menu, so "menu plainPanel
        // Delete" should fail as "opened no menu". Its minimum size gives it an area to click.
        auto* plain = new QWidget(this);
        plain->setObjectName(QStringLiteral("plainPanel"));
        plain->setMinimumSize(20, 20);
        layout->addWidget(plain);
        // This gives the views room. The last test shrinks devicesTable to header height plus 2 to
        // push its rows out of view.
        resize(500, 700);
    }

    // This reads by the current row, so after a sort it sees the reordered rows. The header test
    // relies on that.
    QString cell(int row, int column) const { return table->item(row, column)->text(); }

    QWidget* filterRow = nullptr;
    QList<QLineEdit*> filterEdits;
    QTableWidget* table = nullptr;
    QTableWidget* filteredTable = nullptr;
    QListWidget* list = nullptr;
    // Each handler appends one entry per event, in order. The tests compare the whole list.
    QStringList log;
};

class ViewActions : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        // A fresh window for each test, so logs, selections and sort state never carry over.
        window = std::make_unique<ViewsWindow>();
        window->show();
    }
    void TearDown() override
    {
        // The window goes before the base TearDown runs.
        window.reset();
        ZentaTest::TearDown();
    }

    // Runs the lines; any stop fails the test and prints the runner's message.
    void run(const std::vector<std::string>& lines)
    {
        runner.run(lines);
        EXPECT_FALSE(runner.stopped()) << runner.error();
    }
    // Runs one line that must stop the script; its message.
    std::string failing(const std::string& line)
    {
        runner.runLines({{2, line}});
        EXPECT_TRUE(runner.stopped()) << line;
        return runner.error();
    }

    // Sorted because the selection model returns rows in selection order. "#1 Gamma" gives {0, 2}.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex& i : window->table->selectionModel()->selectedRows())
            rows.append(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<ViewsWindow> window;
    // One runner serves all the run and failing calls of a test.
    zhost::ScriptRunner runner;
};

} // namespace

TEST_F(ViewActions, MenuRightClicksARowAndChoosesTheEntry)
{
    // "#3" counts rows from one, giving Gamma. A quoted entry name works like a bare one.
    run({"menu devicesTable Alpha Rename", "menu devicesTable #3 \"Delete\""});
    EXPECT_EQ(window->log, QStringList({"rename Alpha", "delete Gamma"}));
    // The right click also selected the row it hit, and the two lines together leave only Gamma's
    // row, index 2, selected.
    EXPECT_EQ(selectedRows(), QList<int>{2}) << "the right click chose the row";
    // No popup is left open once the script ends.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ViewActions, MenuFailuresNameTheLineAndCloseTheMenu)
{
    // The unknown entry closes the menu without a choice, hence the single "no choice" in the log.
    // The message lists every entry, including the disabled one.
    EXPECT_EQ(
        failing("menu devicesTable #1 Copy"),
        "Script line 2: no menu entry \"Copy\"; the menu has \"Rename\", \"Delete\", \"Locked\".");
    EXPECT_EQ(window->log, QStringList{"no choice"});
    EXPECT_EQ(failing("menu devicesTable #1 Locked"),
              "Script line 2: menu entry \"Locked\" is disabled.");
    EXPECT_EQ(failing("menu plainPanel Delete"),
              "Script line 2: a right click on \"plainPanel\" (QWidget) opened no menu.");
    EXPECT_EQ(failing("menu devicesTable #9 Delete"),
              "Script line 2: \"devicesTable\" (QTableWidget) has no row #9; it shows 3 rows.");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ViewActions, SelectChoosesSeveralRows)
{
    // #N and texts mix in one line: #1 is Beta at row 0 and Gamma is row 2.
    run({"select devicesTable #1 Gamma"});
    EXPECT_EQ(selectedRows(), (QList<int>{0, 2}));
    // A new select replaces the earlier selection; it does not add to it.
    run({"select devicesTable Alpha"});
    EXPECT_EQ(selectedRows(), QList<int>{1});
    EXPECT_EQ(failing("select pickList Apple Banana"),
              "Script line 2: \"pickList\" (QListWidget) selects one item at a time.");
    EXPECT_EQ(failing("select devicesTable"),
              "Script line 2: select takes a view's name and its items (#N or texts).");
}

TEST_F(ViewActions, DoubleClickReachesTheItem)
{
    run({"doubleclick pickList Banana"});
    EXPECT_EQ(window->log, QStringList{"double Banana"});
    // The double click also makes the item current.
    EXPECT_EQ(window->list->currentItem()->text(), "Banana");
    EXPECT_EQ(failing("doubleclick pickList Cherry"),
              "Script line 2: no item \"Cherry\" in \"pickList\" (QListWidget); it shows "
              "\"Apple\", \"Banana\".");
}

TEST_F(ViewActions, HeaderClickSortsLikeAPersonsClick)
{
    // Sorting by Qty first puts the indicator on column 2. Clicking Name moves it to column 0, and
    // the test reads the order the click chose instead of assuming one.
    window->table->setSortingEnabled(true);
    window->table->sortByColumn(2, Qt::AscendingOrder);
    window->log.clear();
    run({"header devicesTable Name"});
    EXPECT_EQ(window->log, QStringList{"header 0"});
    QHeaderView* header = window->table->horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    const auto names = [this]() {
        return QStringList({window->cell(0, 0), window->cell(1, 0), window->cell(2, 0)});
    };
    const QStringList up = {"Alpha", "Beta", "Gamma"};
    const QStringList down = {"Gamma", "Beta", "Alpha"};
    const Qt::SortOrder firstOrder = header->sortIndicatorOrder();
    EXPECT_EQ(names(), firstOrder == Qt::AscendingOrder ? up : down);
    // "#1" is the same Name column by its one-based place; clicking it again must flip the order
    // and reverse the names.
    run({"header devicesTable #1"});
    EXPECT_NE(header->sortIndicatorOrder(), firstOrder) << "a second click turns the order";
    EXPECT_EQ(names(), firstOrder == Qt::AscendingOrder ? down : up);
    EXPECT_EQ(failing("header devicesTable Colour"),
              "Script line 2: no column \"Colour\" in \"devicesTable\" (QTableWidget); it has "
              "\"Name\", \"Model\", \"Qty\".");
}

TEST_F(ViewActions, EditWritesOneCell)
{
    // "Beta Qty" picks the row by text and the column by header. "#2 #1" is row 2, column 1, the
    // Alpha name cell, and the quotes keep the space in "Alpha 2".
    run({"edit devicesTable Beta Qty 7", "edit devicesTable #2 #1 \"Alpha 2\""});
    EXPECT_EQ(window->cell(0, 2), "7");
    EXPECT_EQ(window->cell(1, 0), "Alpha 2");
    // Beta's name is untouched, so "#2" did not land on row 1.
    EXPECT_EQ(window->cell(0, 0), "Beta");
    EXPECT_EQ(failing("edit devicesTable Beta Model X-1"),
              "Script line 2: row Beta, column Model of \"devicesTable\" (QTableWidget) cannot be "
              "edited.");
    // The refused edit leaves the read-only Model cell as it was.
    EXPECT_EQ(window->cell(0, 1), "DSP-2");
}

TEST_F(ViewActions, UnnamedChildIsFoundByClassAndPlace)
{
    // "[2]" is the second nameless edit, and the longer path through the window name reaches the
    // third. The first edit is never touched.
    run({"type filterRow.QLineEdit[2] AMP", "type ViewsWindow.filterRow.QLineEdit[3] 4"});
    EXPECT_EQ(window->filterEdits[0]->text(), "");
    EXPECT_EQ(window->filterEdits[1]->text(), "AMP");
    EXPECT_EQ(window->filterEdits[2]->text(), "4");
    EXPECT_EQ(failing("type filterRow.QLineEdit[4] x"),
              "Script line 2: no widget named \"filterRow.QLineEdit[4]\".");
}

// A row whose cells all hold widgets of their own (a filter row's edits) is no item: #N counts the
// rows of items below it, and no text finds the cells under the edits.
TEST_F(ViewActions, RowsOfWidgetsAreNoItems)
{
    // The rows counted are only the three data rows. Opening the menu on #3 keeps the #2 #3
    // selection, so Mark acts on both rows.
    run({"menu filteredTable #1 Rename", "select filteredTable #2 #3",
         "menu filteredTable #3 \"More > Mark\"", "doubleclick filteredTable #1"});
    EXPECT_EQ(window->log, (QStringList{"rename Delta", "mark Echo,Foxtrot", "double Delta"}));
    EXPECT_EQ(failing("menu filteredTable #4 Rename"),
              "Script line 2: \"filteredTable\" (QTableWidget) has no row #4; it shows 3 rows.");
    EXPECT_EQ(
        failing("choose filteredTable \"\""),
        "Script line 2: no item \"\" in \"filteredTable\" (QTableWidget); it shows "
        "\"Delta\", \"MX-4\", \"4\", \"Echo\", \"MX-5\", \"5\", \"Foxtrot\", \"MX-6\", \"6\".");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Lines that would act on nothing stop the script with a message: an item a click cannot select,
// a menu entry that only opens a submenu or has none to go on with, a cell that holds a widget of
// its own, an item the right click cannot reach.
TEST_F(ViewActions, LinesThatWouldActOnNothingStopTheScript)
{
    // Foxtrot becomes unselectable, and Echo's Qty cell (model row 2, column 2) is covered by a
    // widget. Each case below is built on one of these.
    QTableWidgetItem* foxtrot = window->filteredTable->item(3, 0);
    foxtrot->setFlags(foxtrot->flags() & ~Qt::ItemIsSelectable);
    window->filteredTable->setIndexWidget(window->filteredTable->model()->index(2, 2),
                                          new QLineEdit);
    struct Case
    {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"select filteredTable Foxtrot",
         "item \"Foxtrot\" of \"filteredTable\" (QTableWidget) cannot be selected."},
        {"menu filteredTable #1 More",
         "menu entry \"More\" opens a submenu; name one of its entries."},
        {"menu filteredTable #1 \"Rename > Now\"", "menu entry \"Rename\" has no submenu."},
        {"edit filteredTable Echo Qty 7",
         "row Echo, column Qty of \"filteredTable\" (QTableWidget) holds a widget of its own, "
         "which is worked by its name."},
    };
    // Each line runs alone. Only the two menu cases open a menu, and each closes it without a
    // choice, giving exactly two "no choice" entries.
    for (const Case& c : cases)
        EXPECT_EQ(failing(c.line), std::string("Script line 2: ") + c.message) << c.line;
    EXPECT_EQ(window->log, (QStringList{"no choice", "no choice"})) << "no entry was chosen";

    // A table too low to show its rows: the right click would land off the item.
    window->table->setFixedHeight(window->table->horizontalHeader()->height() + 2);
    // Lets the new height take effect before the script measures where Gamma's row lies.
    QApplication::processEvents();
    EXPECT_EQ(failing("menu devicesTable #3 Rename"),
              "Script line 2: item \"Gamma\" of \"devicesTable\" (QTableWidget) is not in view.");
    // The failed right click leaves no popup open.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
