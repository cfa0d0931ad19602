// Script actions on the items of views (rows, cells, headers, context menus, double clicks).
#include "app_internal.h"
#include "driver_internal.h"
#include "window_actions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

#include "zhost.h"

namespace zhost::detail::windows {

// The words of an argument; double quotes keep blanks inside one word.
QStringList words(const std::string& verb, const std::string& argument, int least, int most,
                  const char* usage)
{
    // Each double quote toggles quoting and is dropped, so `Grid "New York" #2` gives the three
    // words Grid, New York and #2, and a"b c"d gives the single word ab cd.
    QStringList out;
    const QString text = qs(argument);
    QString word;
    bool quoted = false, inWord = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            // Marking the word as started here lets an empty pair "" stand as an empty word
            // instead of vanishing.
            inWord = true;
        } else if (!quoted && c.isSpace()) {
            if (inWord)
                out.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        throw ScriptError(verb + ": a quote is not closed");
    if (inWord)
        out.append(word);
    // A negative most means no upper limit, as select passes -1 to take any number of items after
    // the view's name.
    if (out.size() < least || (most >= 0 && out.size() > most))
        throw ScriptError(verb + " takes " + usage);
    return out;
}

QAbstractItemView* viewNamed(const QString& name)
{
    // The name is resolved first so that the error for a widget that is not a view can still
    // describe it.
    QWidget* w = widgetNamed(name);
    auto* view = qobject_cast<QAbstractItemView*>(w);
    if (!view)
        throw ScriptError(describe(w) + " is not a list, table or tree");
    if (!view->model())
        throw ScriptError(describe(view) + " shows no items");
    needEnabled(view);
    return view;
}

// The first shown column of a top-level row whose cell is an item, not a widget of its own (a
// filter row's edit); -1 when the row has none.
int firstItemColumn(const QAbstractItemView* view, int row)
{
    const QModelIndex root = view->rootIndex();
    // Columns are walked by model index here, not in on-screen order, and a column counts only
    // when it is not hidden and its cell is no widget.
    for (int c = 0; c < view->model()->columnCount(root); ++c)
        if (!columnHidden(view, c) && !holdsWidget(view, view->model()->index(row, c, root)))
            return c;
    return -1;
}

// Top-level rows of items in the order shown (sorting applied by the model): hidden rows and
// rows made only of widgets (a filter row) left out.
QList<int> shownRows(const QAbstractItemView* view)
{
    QList<int> rows;
    const QModelIndex root = view->rootIndex();
    // Rows are taken in model order under the view's root index, so a sorting proxy model decides
    // the order; nested tree rows are not counted.
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        if (!rowHidden(view, row, root) && firstItemColumn(view, row) >= 0)
            rows.append(row);
    return rows;
}

// An item: "#N" is row N (from 1) of the rows of items as shown, in its first shown column that
// is an item; otherwise the item showing the text (as choose finds it).
QModelIndex itemOf(const QAbstractItemView* view, const QString& which)
{
    // For "#N", N counts only the rows shownRows keeps: with rows 0, 2 and 5 shown, "#2" is model
    // row 2, in that row's first item column.
    static const QRegularExpression number(QStringLiteral("^#(\\d+)$"));
    if (const QRegularExpressionMatch m = number.match(which); m.hasMatch()) {
        const QList<int> rows = shownRows(view);
        const int n = m.captured(1).toInt();
        if (n < 1 || n > rows.size())
            throw ScriptError(describe(view) + " has no row " + str(which) + "; it shows "
                              + std::to_string(rows.size()) + " rows");
        return view->model()->index(rows[n - 1], firstItemColumn(view, rows[n - 1]),
                                    view->rootIndex());
    }
    // A case-sensitive pass runs first and collects nothing, so an exact match wins over an
    // earlier row that matches only when case is ignored; only the second pass records the texts
    // seen for the error message.
    QModelIndex index = findItem(view, view->rootIndex(), which, Qt::CaseSensitive, nullptr);
    QStringList seen;
    if (!index.isValid())
        index = findItem(view, view->rootIndex(), which, Qt::CaseInsensitive, &seen);
    if (!index.isValid())
        throw ScriptError("no item \"" + str(which) + "\" in " + describe(view) + "; it shows "
                          + listed(seen));
    return index;
}

QHeaderView* horizontalHeaderOf(QAbstractItemView* view)
{
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    return nullptr;
}

// A column: "#N" is the N-th shown column (from 1), otherwise the header text.
int columnOf(QAbstractItemView* view, const QString& which)
{
    const QAbstractItemModel* model = view->model();
    QList<int> columns;
    QStringList titles;
    QHeaderView* header = horizontalHeaderOf(view);
    for (int v = 0; v < model->columnCount(view->rootIndex()); ++v) {
        // logicalIndex maps the visual position to the model column, so "#N" counts columns as
        // they stand on screen after a user moved them; a list view has no header, and there
        // visual and logical positions are the same.
        const int logical = header ? header->logicalIndex(v) : v;
        if (columnHidden(view, logical))
            continue;
        columns.append(logical);
        titles.append(model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    static const QRegularExpression number(QStringLiteral("^#(\\d+)$"));
    if (const QRegularExpressionMatch m = number.match(which); m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n < 1 || n > columns.size())
            throw ScriptError(describe(view) + " has no column " + str(which) + "; it shows "
                              + std::to_string(columns.size()) + " columns");
        return columns[n - 1];
    }
    // Every title is tried case-sensitively before any is tried without case, so an exact title
    // wins; plainText drops '&' accelerator markers on both sides.
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (int i = 0; i < titles.size(); ++i)
            if (plainText(titles[i]).compare(plainText(which), cs) == 0)
                return columns[i];
    throw ScriptError("no column \"" + str(which) + "\" in " + describe(view) + "; it has "
                      + listed(titles));
}

void needItemEnabled(const QAbstractItemView* view, const QModelIndex& index)
{
    if (!(view->model()->flags(index) & Qt::ItemIsEnabled))
        throw ScriptError("item \"" + str(index.data().toString()) + "\" of " + describe(view)
                          + " is disabled");
}

// NoUpdate adds no flag, so ORing it into ClearAndSelect or Select leaves those flags acting on
// single items.
QItemSelectionModel::SelectionFlags rowsOrItems(const QAbstractItemView* view)
{
    if (view->selectionBehavior() == QAbstractItemView::SelectRows)
        return QItemSelectionModel::Rows;
    if (view->selectionBehavior() == QAbstractItemView::SelectColumns)
        return QItemSelectionModel::Columns;
    return QItemSelectionModel::NoUpdate;
}

// ---- select (several rows) ------------------------------------------------------------------

void selectAction(const std::string& argument)
{
    const QStringList w =
        words("select", argument, 2, -1, "a view's name and its items (#N or texts)");
    QAbstractItemView* view = viewNamed(w.first());
    const QAbstractItemView::SelectionMode mode = view->selectionMode();
    // Only a view that selects nothing is refused outright; a single-selection view is refused
    // only when more than one item is named.
    if (mode == QAbstractItemView::NoSelection)
        throw ScriptError(describe(view) + " selects nothing");
    if (w.size() > 2 && (mode == QAbstractItemView::SingleSelection))
        throw ScriptError(describe(view) + " selects one item at a time");
    QItemSelectionModel* selection = view->selectionModel();
    QList<QModelIndex> items;
    // Every item is resolved and checked before the selection changes, so an unknown, disabled or
    // unselectable item leaves the old selection as it was.
    for (const QString& which : w.mid(1)) {
        const QModelIndex index = itemOf(view, which);
        needItemEnabled(view, index);
        // A click on it would select nothing.
        if (!(view->model()->flags(index) & Qt::ItemIsSelectable))
            throw ScriptError("item \"" + str(index.data().toString()) + "\" of " + describe(view)
                              + " cannot be selected");
        items.append(index);
    }
    // The first as a click, the others as Ctrl+clicks.
    selection->setCurrentIndex(items.first(),
                               QItemSelectionModel::ClearAndSelect | rowsOrItems(view));
    // Select adds to what the first call chose, as a Ctrl+click does.
    for (const QModelIndex& index : items.mid(1))
        selection->setCurrentIndex(index, QItemSelectionModel::Select | rowsOrItems(view));
}

// ---- doubleclick ----------------------------------------------------------------------------

void doubleClickAction(const std::string& argument)
{
    const QStringList w =
        words("doubleclick", argument, 2, 2, "a view's name and an item (#N or text)");
    QAbstractItemView* view = viewNamed(w[0]);
    const QModelIndex index = itemOf(view, w[1]);
    needItemEnabled(view, index);
    // Scrolling first matches a person, who can only double-click an item that is in view.
    view->scrollTo(index);
    // The first click of the two chooses the item, as choose does.
    if (QItemSelectionModel* selection = view->selectionModel();
        selection && view->selectionMode() != QAbstractItemView::NoSelection)
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rowsOrItems(view));
    // A persistent index follows the item if a slot connected to pressed or clicked changes the
    // model, and becomes invalid if the item is removed, which ends the action quietly.
    const QPersistentModelIndex item(index);
    // Signals are emitted directly rather than sent as mouse events, so no position on the
    // viewport is involved.
    emit view->pressed(item);
    if (item.isValid())
        emit view->clicked(item);
    if (!item.isValid())
        return;
    emit view->doubleClicked(item);
    // An editable item opens its editor where the view edits on a double click; otherwise the
    // double click activates the item.
    if (item.isValid() && (view->editTriggers() & QAbstractItemView::DoubleClicked)
        && (view->model()->flags(item) & Qt::ItemIsEditable)) {
        view->edit(item);
        return;
    }
    // activated is emitted only when the style's hint says that items are not activated by a
    // single click.
    if (item.isValid()
        && !view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view))
        emit view->activated(item);
}

// ---- header ---------------------------------------------------------------------------------

void headerAction(const std::string& argument)
{
    const QStringList w =
        words("header", argument, 2, 2, "a table's name and a column (#N or its title)");
    QAbstractItemView* view = viewNamed(w[0]);
    QHeaderView* header = horizontalHeaderOf(view);
    // A list view has no horizontal header, so horizontalHeaderOf gives null and the same error is
    // raised.
    if (!header || header->isHidden())
        throw ScriptError(describe(view) + " shows no header");
    const int section = columnOf(view, w[1]);
    if (!header->sectionsClickable())
        throw ScriptError("the header of " + describe(view) + " does not take clicks");
    if (!header->isVisible())
        throw ScriptError(describe(view) + " is not shown");
    // Scrolling to the column's first row brings the section into the header's visible part, so
    // the position computed next lies on it.
    view->scrollTo(view->model()->index(0, section, view->rootIndex()));
    // The click lands in the middle of the section: a section that starts at 120 and is 80 wide
    // gives x = 160.
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    const QPoint at(x, header->viewport()->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(at);
    // A real click, so the header sorts (or not) exactly as it does for a person.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // Press then release, both delivered synchronously, so any sorting is done when the action
    // returns.
    QApplication::sendEvent(header->viewport(), &press);
    QApplication::sendEvent(header->viewport(), &release);
}

// ---- edit (one cell) ------------------------------------------------------------------------

void editAction(const std::string& argument)
{
    const QStringList w = words(
        "edit", argument, 4, 4,
        "a view's name, a row (#N or an item's text), a column (#N or its title) and the text");
    QAbstractItemView* view = viewNamed(w[0]);
    const QModelIndex rowItem = itemOf(view, w[1]);
    // A list view has one column, so the item's own column is used and the third word is required
    // but not read.
    const int column = qobject_cast<QListView*>(view) ? rowItem.column() : columnOf(view, w[2]);
    // The row's parent is kept so that a child row of a tree addresses its own cell, not a
    // top-level one.
    const QModelIndex cell = view->model()->index(rowItem.row(), column, rowItem.parent());
    needItemEnabled(view, cell);
    const std::string where =
        "row " + str(w[1]) + ", column " + str(w[2]) + " of " + describe(view);
    // Such a cell's widget hides the item under it, as holdsWidget describes.
    if (holdsWidget(view, cell))
        throw ScriptError(where + " holds a widget of its own, which is worked by its name");
    if (!(view->model()->flags(cell) & Qt::ItemIsEditable))
        throw ScriptError(where + " cannot be edited");
    if (view->editTriggers() == QAbstractItemView::NoEditTriggers)
        throw ScriptError(describe(view) + " takes no edits");
    view->scrollTo(cell);
    if (QItemSelectionModel* selection = view->selectionModel();
        selection && view->selectionMode() != QAbstractItemView::NoSelection)
        selection->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | rowsOrItems(view));
    // The delegate's editor is the viewport's new child.
    const QList<QWidget*> before =
        view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // edit() honours the view's own triggers and the item's flags, and may open no editor; the
    // check below reports that case.
    view->edit(cell);
    QWidget* editor = nullptr;
    // The first new child is taken, then replaced by any later new child that is visible, so the
    // last visible new child wins and an invisible one is used only when no new child is visible.
    for (QWidget* child :
         view->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!before.contains(child) && (!editor || child->isVisible()))
            editor = child;
    if (!editor)
        throw ScriptError(where + " opened no editor");
    QWidget* input = editor;
    // A combo box that takes no typing is worked by choosing one of its entries.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && !combo->isEditable()) {
        chooseInComboBox(combo, w[3]);
    } else {
        // An editable combo box is typed into through its line edit, while Enter still goes to the
        // editor itself.
        if (auto* editable = qobject_cast<QComboBox*>(editor); editable && editable->lineEdit())
            input = editable->lineEdit();
        if (auto* line = qobject_cast<QLineEdit*>(input)) {
            if (line->isReadOnly())
                throw ScriptError(where + " is read-only");
            // Selecting everything and inserting replaces the text as typing over it would, so the
            // line edit's validator and length limit apply.
            line->selectAll();
            line->insert(w[3]);
            // When the edit refuses the text, Escape closes the editor without writing into the
            // model before the error is raised.
            if (line->text() != w[3]) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(editor, &escape);
                throw ScriptError(where + " does not take \"" + str(w[3]) + "\"");
            }
        } else if (auto* box = qobject_cast<QSpinBox*>(input)) {
            typeIntoSpinBox<QSpinBox, int>(box, w[3]);
        } else if (auto* doubleBox = qobject_cast<QDoubleSpinBox*>(input)) {
            typeIntoSpinBox<QDoubleSpinBox, double>(doubleBox, w[3]);
        } else {
            throw ScriptError(where + " opened an editor that takes no typing");
        }
    }
    // Enter ends the editing: the delegate writes the text into the model and closes the editor.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    // Queued slot calls posted while the editor was committed and closed are delivered before the
    // action returns, so the next script line sees their result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// ---- menu (right click and a context-menu entry) --------------------------------------------

// Watches for the popup menu a right click opens and picks the entry in it: the entry becomes
// the menu's active action and Enter triggers it, so exec() returns it and it emits triggered().
class MenuPicker : public QObject
{
public:
    // A path such as "Edit > Copy" becomes the entries Edit and Copy, one per menu level; the
    // filter is installed on the application, so the Show events of every widget pass through
    // eventFilter.
    explicit MenuPicker(const QString& path) : m_path(path.split(QStringLiteral(" > ")))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool sawMenu() const { return m_sawMenu; }
    const std::string& failure() const { return m_failure; }
    bool done() const { return m_done; }
    // The menu last seen shown; the QPointer becomes null if that menu is deleted.
    QPointer<QMenu> pending;

    // Picks in the menu shown (also when shown without exec, after the right click returns).
    void pick(QMenu* menu)
    {
        // Once the path is finished or has failed, later menus are left alone.
        if (m_done)
            return;
        QAction* action = nullptr;
        QStringList entries;
        // The first pass wants the exact text and gathers the visible entries for the error
        // message.
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible()) {
                entries.append(plainText(a->text()));
                if (!action && plainText(a->text()) == plainText(m_path[m_level]))
                    action = a;
            }
        // Only when no exact match was found is case ignored, so an exact entry always wins.
        for (QAction* a : menu->actions())
            if (!action && !a->isSeparator() && a->isVisible()
                && plainText(a->text()).compare(plainText(m_path[m_level]), Qt::CaseInsensitive)
                       == 0)
                action = a;
        // A missing or disabled entry records the failure and closes the open menus so the right
        // click returns.
        if (!action || !action->isEnabled()) {
            m_failure = action ? "menu entry \"" + str(m_path[m_level]) + "\" is disabled"
                               : "no menu entry \"" + str(m_path[m_level]) + "\"; the menu has "
                                     + listed(entries);
            m_done = true;
            closeAll(menu);
            return;
        }
        // An entry that opens a submenu does nothing itself; one that does not ends the path.
        const bool last = m_level + 1 == m_path.size();
        // An entry with a submenu must not end the path and one without must end it: in "File >
        // Open", Open is the last name, so a submenu on it is a failure.
        if (action->menu() ? last : !last) {
            m_failure = action->menu()
                            ? "menu entry \"" + str(m_path[m_level])
                                  + "\" opens a submenu; name one of its entries"
                            : "menu entry \"" + str(m_path[m_level]) + "\" has no submenu";
            m_done = true;
            closeAll(menu);
            return;
        }
        // Making the entry active first lets the key that follows act on it.
        menu->setActiveAction(action);
        if (action->menu()) {
            // The level moves on before Right opens the submenu, whose own Show event then picks
            // the next name through eventFilter.
            ++m_level;
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QApplication::sendEvent(menu, &right);
            return;
        }
        // Done is set before Enter so that a menu shown while the triggered action runs is not
        // picked in.
        m_done = true;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !m_done) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                m_sawMenu = true;
                pending = menu;
                // Picked from the menu's own loop, once it runs.
                QTimer::singleShot(0, this, [this, menu = QPointer<QMenu>(menu)]() {
                    if (menu && menu->isVisible())
                        pick(menu);
                });
            }
        }
        // The filter only watches: the Show event still reaches the menu.
        return false;
    }

private:
    static void closeAll(QMenu* menu)
    {
        // Walking up the widget parents closes every menu among them, so a failure in a submenu
        // also closes the menus above it.
        for (QWidget* up = menu; up; up = up->parentWidget())
            if (auto* m = qobject_cast<QMenu*>(up))
                m->close();
        menu->close();
    }

    QStringList m_path;
    int m_level = 0;
    bool m_sawMenu = false;
    bool m_done = false;
    std::string m_failure;
};

void menuAction(const std::string& argument)
{
    const QStringList w =
        words("menu", argument, 2, 3,
              "a widget's name, for a view an item (#N or text), and the menu entry");
    QWidget* target = widgetNamed(w[0]);
    needEnabled(target);
    // A right click needs the widget on screen, since its position is mapped to global coordinates
    // below.
    if (!target->isVisible())
        throw ScriptError(describe(target) + " is not shown");
    QWidget* receiver = target;
    QPoint at = target->rect().center();
    if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
        // A view takes its context menu on its viewport, so positions are in viewport coordinates.
        receiver = view->viewport();
        at = receiver->rect().center();
        // With two words no item is named and the click lands at the viewport's centre; the last
        // word is always the menu path.
        if (w.size() == 3) {
            if (!view->model())
                throw ScriptError(describe(view) + " shows no items");
            const QModelIndex index = itemOf(view, w[1]);
            needItemEnabled(view, index);
            view->scrollTo(index);
            // A right press chooses the item unless it is chosen already.
            QItemSelectionModel* selection = view->selectionModel();
            // This follows a right press: an unselected item becomes the only selection, while a
            // selected one only becomes current, keeping a multiple selection intact.
            if (selection && view->selectionMode() != QAbstractItemView::NoSelection
                && !selection->isSelected(index))
                selection->setCurrentIndex(index,
                                           QItemSelectionModel::ClearAndSelect | rowsOrItems(view));
            else if (selection)
                selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            at = view->visualRect(index).center();
            // A right click elsewhere would act on something else, or on nothing.
            if (!receiver->rect().contains(at) || view->indexAt(at) != index)
                throw ScriptError("item \"" + str(index.data().toString()) + "\" of "
                                  + describe(view) + " is not in view");
        }
    } else if (w.size() == 3) {
        throw ScriptError(describe(target) + " has no items to right-click");
    }
    // The picker must exist before the event is sent so that its filter sees the menu's Show; it
    // lives only for this call.
    MenuPicker picker(w.last());
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, receiver->mapToGlobal(at));
    // sendEvent is synchronous: when the handler runs exec(), the menu's loop runs inside this
    // call and the pick happens within it.
    QApplication::sendEvent(receiver, &event);
    // A menu shown with popup() (not exec) is still up: pick in it now.
    if (picker.pending && picker.pending->isVisible() && !picker.done())
        picker.pick(picker.pending);
    // sawMenu is set only by the Show event of a QMenu, so a handler that opens nothing is
    // reported here.
    if (!picker.sawMenu())
        throw ScriptError("a right click on " + describe(target) + " opened no menu");
    if (!picker.failure().empty())
        throw ScriptError(picker.failure());
}

} // namespace zhost::detail::windows
