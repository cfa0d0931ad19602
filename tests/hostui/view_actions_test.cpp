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
    ViewsWindow()
    {
        setObjectName(QStringLiteral("ViewsWindow"));
        auto* layout = new QVBoxLayout(this);
        filterRow = new QWidget(this);
        filterRow->setObjectName(QStringLiteral("filterRow"));
        auto* filters = new QHBoxLayout(filterRow);
        for (int i = 0; i < 3; ++i) {
            auto* edit = new QLineEdit(filterRow); // no names, as a filter row builds them
            filters->addWidget(edit);
            filterEdits.append(edit);
        }
        layout->addWidget(filterRow);

        table = new QTableWidget(3, 3, this);
        table->setObjectName(QStringLiteral("devicesTable"));
        table->setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Model"), QStringLiteral("Qty")});
        const char* rows[3][3] = {
            {"Beta", "DSP-2", "2"}, {"Alpha", "AMP-1", "1"}, {"Gamma", "CAM-3", "3"}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                table->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(rows[r][c])));
        // Models are not typed in.
        for (int r = 0; r < 3; ++r)
            table->item(r, 1)->setFlags(table->item(r, 1)->flags() & ~Qt::ItemIsEditable);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        table->setSortingEnabled(false);
        table->horizontalHeader()->setSectionsClickable(true);
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QMenu menu(this);
            QAction* rename = menu.addAction(QStringLiteral("&Rename"));
            QAction* remove = menu.addAction(QStringLiteral("Delete"));
            menu.addSeparator();
            menu.addAction(QStringLiteral("Locked"))->setEnabled(false);
            const QModelIndex index = table->indexAt(at);
            QAction* chosen = menu.exec(table->viewport()->mapToGlobal(at));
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
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            log.append(QStringLiteral("double ") + item->text());
        });
        layout->addWidget(list);

        auto* plain = new QWidget(this);
        plain->setObjectName(QStringLiteral("plainPanel"));
        plain->setMinimumSize(20, 20);
        layout->addWidget(plain);
        resize(500, 500);
    }

    QString cell(int row, int column) const { return table->item(row, column)->text(); }

    QWidget* filterRow = nullptr;
    QList<QLineEdit*> filterEdits;
    QTableWidget* table = nullptr;
    QListWidget* list = nullptr;
    QStringList log;
};

class ViewActions : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        window = std::make_unique<ViewsWindow>();
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        ZentaTest::TearDown();
    }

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

    QList<int> selectedRows() const
    {
        QList<int> rows;
        for (const QModelIndex& i : window->table->selectionModel()->selectedRows())
            rows.append(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<ViewsWindow> window;
    zhost::ScriptRunner runner;
};

} // namespace

TEST_F(ViewActions, MenuRightClicksARowAndChoosesTheEntry)
{
    run({"menu devicesTable Alpha Rename", "menu devicesTable #3 \"Delete\""});
    EXPECT_EQ(window->log, QStringList({"rename Alpha", "delete Gamma"}));
    EXPECT_EQ(selectedRows(), QList<int>{2}) << "the right click chose the row";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(ViewActions, MenuFailuresNameTheLineAndCloseTheMenu)
{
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
    run({"select devicesTable #1 Gamma"});
    EXPECT_EQ(selectedRows(), (QList<int>{0, 2}));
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
    EXPECT_EQ(window->list->currentItem()->text(), "Banana");
    EXPECT_EQ(failing("doubleclick pickList Cherry"),
              "Script line 2: no item \"Cherry\" in \"pickList\" (QListWidget); it shows "
              "\"Apple\", \"Banana\".");
}

TEST_F(ViewActions, HeaderClickSortsLikeAPersonsClick)
{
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
    run({"header devicesTable #1"});
    EXPECT_NE(header->sortIndicatorOrder(), firstOrder) << "a second click turns the order";
    EXPECT_EQ(names(), firstOrder == Qt::AscendingOrder ? down : up);
    EXPECT_EQ(failing("header devicesTable Colour"),
              "Script line 2: no column \"Colour\" in \"devicesTable\" (QTableWidget); it has "
              "\"Name\", \"Model\", \"Qty\".");
}

TEST_F(ViewActions, EditWritesOneCell)
{
    run({"edit devicesTable Beta Qty 7", "edit devicesTable #2 #1 \"Alpha 2\""});
    EXPECT_EQ(window->cell(0, 2), "7");
    EXPECT_EQ(window->cell(1, 0), "Alpha 2");
    EXPECT_EQ(window->cell(0, 0), "Beta");
    EXPECT_EQ(failing("edit devicesTable Beta Model X-1"),
              "Script line 2: row Beta, column Model of \"devicesTable\" (QTableWidget) cannot be "
              "edited.");
    EXPECT_EQ(window->cell(0, 1), "DSP-2");
}

TEST_F(ViewActions, UnnamedChildIsFoundByClassAndPlace)
{
    run({"type filterRow.QLineEdit[2] AMP", "type ViewsWindow.filterRow.QLineEdit[3] 4"});
    EXPECT_EQ(window->filterEdits[0]->text(), "");
    EXPECT_EQ(window->filterEdits[1]->text(), "AMP");
    EXPECT_EQ(window->filterEdits[2]->text(), "4");
    EXPECT_EQ(failing("type filterRow.QLineEdit[4] x"),
              "Script line 2: no widget named \"filterRow.QLineEdit[4]\".");
}
