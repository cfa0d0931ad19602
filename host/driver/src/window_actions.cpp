// Script actions on the application's windows: widgets are found by the object names their
// forms give them and worked the way a user works them, with the signals a user's input emits.
#include "window_actions.h"
#include "app_internal.h"
#include "driver_internal.h"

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

namespace zhost::detail {

namespace windows {

// ---- Which window was shown last ------------------------------------------------------------

class ShowOrder : public QObject
{
public:
    // Null without an application.
    static ShowOrder* get()
    {
        // The QPointer goes null when the application, its parent, is destroyed, so a later
        // application gets a fresh filter.
        static QPointer<ShowOrder> order;
        if (!order && QCoreApplication::instance()) {
            order = new ShowOrder;
            order->setParent(QCoreApplication::instance());
            // An event filter on the application sees the events of every object, so the Show of
            // each window is counted.
            QCoreApplication::instance()->installEventFilter(order);
        }
        return order;
    }

    // Windows never seen shown get 0 and sort after every shown one.
    quint64 serial(const QWidget* window) const { return m_shown.value(window, 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            // The destroyed hook is connected only on the first show, so a window has one hook; it
            // drops the entry, so a later object at the same address starts unseen.
            if (!m_shown.contains(watched))
                connect(watched, &QObject::destroyed, this,
                        [this](QObject* gone) { m_shown.remove(gone); });
            // A window shown again takes a new, higher serial and so counts as shown last.
            m_shown.insert(watched, ++m_last);
        }
        // Returning false lets every event go on to its object.
        return false;
    }

private:
    QHash<const QObject*, quint64> m_shown;
    quint64 m_last = 0;
};

// Installed when the application is made, so every window shown is seen.
void installShowOrder()
{
    ShowOrder::get();
}
// Runs as each core application is constructed.
Q_COREAPP_STARTUP_FUNCTION(installShowOrder)

// ---- Finding widgets ------------------------------------------------------------------------

QString qs(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

std::string str(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The windows, visible ones first, each group the most recently shown first.
QList<QWidget*> windowsInOrder()
{
    // Needs a QApplication: a core application alone has no widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw ScriptError("there are no windows without a Qt application");
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() != Qt::Desktop)
            windows.append(w);
    const ShowOrder* order = ShowOrder::get();
    // Stable sort: visible before hidden, then higher serial first; windows with equal serials,
    // such as two never shown, keep the order topLevelWidgets gave.
    std::stable_sort(windows.begin(), windows.end(), [order](QWidget* a, QWidget* b) {
        if (a->isVisible() != b->isVisible())
            return a->isVisible();
        return order->serial(a) > order->serial(b);
    });
    return windows;
}

// Widgets of one window (not of the windows it owns) with this name, the window included.
QList<QWidget*> namedInWindow(QWidget* window, const QString& name)
{
    QList<QWidget*> found;
    if (window->objectName() == name)
        found.append(window);
    for (QWidget* w : window->findChildren<QWidget*>(name))
        if (w->window() == window)
            found.append(w);
    return found;
}

// Visible matches before hidden ones, keeping the order otherwise.
QList<QWidget*> visibleFirst(const QList<QWidget*>& widgets)
{
    QList<QWidget*> ordered;
    for (QWidget* w : widgets)
        if (w->isVisible())
            ordered.append(w);
    for (QWidget* w : widgets)
        if (!w->isVisible())
            ordered.append(w);
    return ordered;
}

// "QLineEdit[2]": a widget without a name, as the N-th (from 1) visible widget of that class
// inside `from`, counted left to right and then top to bottom (a filter row's edit by column).
QWidget* byClassAndPlace(QWidget* from, const QString& part)
{
    // Accepts a class name of letters, digits, underscores and colons followed by a 1-based index
    // in brackets; any other part gives null.
    static const QRegularExpression form(QStringLiteral("^([A-Za-z_][A-Za-z0-9_:]*)\\[(\\d+)\\]$"));
    const QRegularExpressionMatch m = form.match(part);
    if (!m.hasMatch())
        return nullptr;
    const QByteArray cls = m.captured(1).toLatin1();
    const int n = m.captured(2).toInt();
    QList<QWidget*> found;
    // Searches all descendants of from, but only visible ones count.
    for (QWidget* w : from->findChildren<QWidget*>())
        if (w->inherits(cls.constData()) && w->isVisible())
            found.append(w);
    QWidget* window = from->window();
    // Sorted by position mapped into the window, x first and y only for ties: edits at (10,50) and
    // (10,20) come as (10,20) first, then (10,50).
    std::stable_sort(found.begin(), found.end(), [window](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(window, QPoint(0, 0));
        const QPoint pb = b->mapTo(window, QPoint(0, 0));
        return pa.x() != pb.x() ? pa.x() < pb.x() : pa.y() < pb.y();
    });
    // An index of zero or past the count gives null.
    return n >= 1 && n <= found.size() ? found[n - 1] : nullptr;
}

QWidget* descend(QWidget* from, const QStringList& rest)
{
    if (rest.isEmpty())
        return from;
    // When a part finds a widget by class and place, only that widget is descended into, and the
    // path fails if the rest does not resolve under it.
    if (QWidget* placed = byClassAndPlace(from, rest.first()))
        return descend(placed, rest.mid(1));
    // Otherwise every descendant with that name is tried, visible ones first, backtracking until
    // one resolves the rest of the path.
    for (QWidget* w : visibleFirst(from->findChildren<QWidget*>(rest.first())))
        if (QWidget* found = descend(w, rest.mid(1)))
            return found;
    return nullptr;
}

QWidget* lookUp(const QString& path)
{
    // The first dot-separated part names a widget in some window; visible matches across all
    // windows, in show order, are tried before any hidden one.
    const QStringList parts = path.split(QLatin1Char('.'));
    const QList<QWidget*> windows = windowsInOrder();
    QList<QWidget*> candidates;
    for (QWidget* window : windows)
        for (QWidget* w : namedInWindow(window, parts.first()))
            if (w->isVisible())
                candidates.append(w);
    for (QWidget* window : windows)
        for (QWidget* w : namedInWindow(window, parts.first()))
            if (!w->isVisible())
                candidates.append(w);
    // For "filters.QLineEdit[2]" each widget named filters is tried in turn until one has a second
    // visible line edit.
    for (QWidget* w : candidates)
        if (QWidget* found = descend(w, parts.mid(1)))
            return found;
    return nullptr;
}

QWidget* widgetNamed(const QString& name)
{
    QWidget* w = lookUp(name);
    // A name with a dot of its own.
    if (!w && name.contains(QLatin1Char('.')))
        for (QWidget* window : windowsInOrder())
            if (const QList<QWidget*> found = visibleFirst(namedInWindow(window, name));
                !found.isEmpty())
                return found.first();
    if (!w)
        throw ScriptError("no widget named \"" + str(name) + "\"");
    return w;
}

std::string describe(const QWidget* w)
{
    // Gives, for example, "ok" (QPushButton), from the object name and the class name of the
    // meta-object.
    return "\"" + str(w->objectName()) + "\" (" + w->metaObject()->className() + ")";
}

void needEnabled(const QWidget* w)
{
    if (!w->isEnabled())
        throw ScriptError(describe(w) + " is disabled");
}

// ---- Arguments ------------------------------------------------------------------------------

struct NameAndText
{
    QString name;
    QString text;
};

// "NAME TEXT": the text is the rest of the line; double quotes around it keep blanks at its ends.
NameAndText splitArgument(const std::string& verb, const std::string& argument, bool textNeeded)
{
    // The name ends at the first blank or tab; everything after it, trimmed, is the text.
    const size_t blank = argument.find_first_of(" \t");
    NameAndText parts;
    parts.name = qs(argument.substr(0, blank));
    if (blank != std::string::npos)
        parts.text = qs(trimmed(argument.substr(blank)));
    // A trimmed rest of "  a b " with its quotes becomes  a b  with inner blanks kept; a lone
    // quote character is kept as text.
    if (parts.text.size() >= 2 && parts.text.startsWith(QLatin1Char('"'))
        && parts.text.endsWith(QLatin1Char('"')))
        parts.text = parts.text.mid(1, parts.text.size() - 2);
    if (parts.name.isEmpty())
        throw ScriptError(verb + " needs a widget name");
    // A needed text counts as missing only when there is no blank at all; an argument ending in
    // blanks passes with empty text.
    if (textNeeded && blank == std::string::npos)
        throw ScriptError(verb + " " + str(parts.name) + " needs a text");
    return parts;
}

std::string listed(const QStringList& texts)
{
    QStringList quoted;
    // At most twelve texts are quoted, then "..."; an empty list reads "none".
    for (const QString& t : texts.mid(0, 12))
        quoted.append(QLatin1Char('"') + t + QLatin1Char('"'));
    if (texts.size() > 12)
        quoted.append(QStringLiteral("..."));
    return texts.isEmpty() ? std::string("none") : str(quoted.join(QStringLiteral(", ")));
}

// ---- click ----------------------------------------------------------------------------------

void clickAction(const std::string& argument)
{
    const NameAndText a = splitArgument("click", argument, false);
    QWidget* w = widgetNamed(a.name);
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button)
        throw ScriptError(describe(w) + " is not a button");
    // Refused when disabled; click() then emits the press, release and click signals a mouse click
    // gives.
    needEnabled(button);
    button->click();
}

// ---- type -----------------------------------------------------------------------------------

void typeIntoLine(QLineEdit* edit, const QString& text)
{
    if (edit->isReadOnly())
        throw ScriptError(describe(edit) + " is read-only");
    // Typing over the whole text: insert() goes through the validator and the length limit
    // like keys do and emits textEdited and textChanged.
    edit->selectAll();
    edit->insert(text);
    // A validator or length limit that rejects or cuts the text leaves a different value, which
    // fails the action; the edit keeps what insert left.
    if (edit->text() != text)
        throw ScriptError(describe(edit) + " does not take \"" + str(text) + "\"");
    // Leaving the field (or Enter) ends the editing.
    if (edit->hasAcceptableInput())
        emit edit->editingFinished();
}

template <typename Number>
Number parseNumber(const QString& text, const QLocale& locale, bool* ok);

template <>
int parseNumber<int>(const QString& text, const QLocale& locale, bool* ok)
{
    // C-locale digits are tried first, so 2.5 reads the same whatever the box's locale; only text
    // the C locale rejects is read in the box's locale.
    const int value = QLocale::c().toInt(text.trimmed(), ok);
    return *ok ? value : locale.toInt(text.trimmed(), ok);
}

template <>
double parseNumber<double>(const QString& text, const QLocale& locale, bool* ok)
{
    const double value = QLocale::c().toDouble(text.trimmed(), ok);
    return *ok ? value : locale.toDouble(text.trimmed(), ok);
}

template <typename Box, typename Number>
void typeIntoSpinBox(Box* box, const QString& text)
{
    if (box->isReadOnly())
        throw ScriptError(describe(box) + " is read-only");
    bool ok = false;
    const Number value = parseNumber<Number>(text, box->locale(), &ok);
    if (!ok)
        throw ScriptError(describe(box) + " takes a number, not \"" + str(text) + "\"");
    // The range is checked before setValue, which would otherwise clamp an out-of-range number
    // without a word.
    if (value < box->minimum() || value > box->maximum())
        throw ScriptError(describe(box) + " takes " + str(QString::number(box->minimum())) + " to "
                          + str(QString::number(box->maximum())) + ", not " + str(text));
    box->setValue(value);
    // setValue emits the value signals; editingFinished is emitted here as leaving the box would.
    emit box->editingFinished();
}

template void typeIntoSpinBox<QSpinBox, int>(QSpinBox* box, const QString& text);
template void typeIntoSpinBox<QDoubleSpinBox, double>(QDoubleSpinBox* box, const QString& text);

void typeAction(const std::string& argument)
{
    const NameAndText a = splitArgument("type", argument, false);
    QWidget* w = widgetNamed(a.name);
    needEnabled(w);
    // An editable combo box is typed into through its line edit, so its validator and signals
    // apply; the enabled check above was on the combo itself.
    if (auto* combo = qobject_cast<QComboBox*>(w);
        combo && combo->isEditable() && combo->lineEdit())
        w = combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        typeIntoLine(edit, a.text);
    } else if (auto* textEdit = qobject_cast<QTextEdit*>(w)) {
        if (textEdit->isReadOnly())
            throw ScriptError(describe(textEdit) + " is read-only");
        // Text edits take the text as plain text with no validation, and no editingFinished is
        // emitted for them.
        textEdit->setPlainText(a.text);
    } else if (auto* plainEdit = qobject_cast<QPlainTextEdit*>(w)) {
        if (plainEdit->isReadOnly())
            throw ScriptError(describe(plainEdit) + " is read-only");
        plainEdit->setPlainText(a.text);
    } else if (auto* spinBox = qobject_cast<QSpinBox*>(w)) {
        typeIntoSpinBox<QSpinBox, int>(spinBox, a.text);
    } else if (auto* doubleBox = qobject_cast<QDoubleSpinBox*>(w)) {
        typeIntoSpinBox<QDoubleSpinBox, double>(doubleBox, a.text);
    } else {
        throw ScriptError(describe(w) + " takes no typing");
    }
}

// ---- check ----------------------------------------------------------------------------------

void checkAction(const std::string& argument)
{
    const NameAndText a = splitArgument("check", argument, true);
    // On and off are matched case-insensitively, and before the widget is looked up.
    const QString state = a.text.toLower();
    if (state != QLatin1String("on") && state != QLatin1String("off"))
        throw ScriptError("check " + str(a.name) + " needs on or off, not \"" + str(a.text) + "\"");
    const bool on = state == QLatin1String("on");
    QWidget* w = widgetNamed(a.name);
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button || !button->isCheckable())
        throw ScriptError(describe(w) + " cannot be checked");
    needEnabled(button);
    // A tristate box that is partly checked counts as neither on nor off.
    auto isOn = [button]() {
        if (auto* box = qobject_cast<QCheckBox*>(button))
            return box->checkState() == Qt::Checked;
        return button->isChecked();
    };
    auto isOff = [button]() {
        if (auto* box = qobject_cast<QCheckBox*>(button))
            return box->checkState() == Qt::Unchecked;
        return !button->isChecked();
    };
    if (on ? isOn() : isOff())
        return; // a user leaves a box alone that already shows what is wanted
    // Clicking a checked auto-exclusive radio button leaves it checked, so turning one off
    // directly is refused.
    if (!on && button->autoExclusive() && qobject_cast<QRadioButton*>(button))
        throw ScriptError(describe(w) + " is switched off by checking another one");
    // Clicks, as a user does; a tristate box may need two.
    for (int i = 0; i < 3 && !(on ? isOn() : isOff()); ++i)
        button->click();
    if (!(on ? isOn() : isOff()))
        throw ScriptError(describe(w) + " did not turn " + (on ? "on" : "off"));
}

// ---- choose ---------------------------------------------------------------------------------

void chooseInComboBox(QComboBox* box, const QString& text)
{
    // Exact, case-sensitive text first, then MatchFixedString, which ignores case; the first
    // matching item wins.
    int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = box->findText(text, Qt::MatchFixedString);
    if (index < 0) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        throw ScriptError("no item \"" + str(text) + "\" in " + describe(box) + "; it holds "
                          + listed(items));
    }
    // The item's flags are read at the box's model column under its root index, where its items
    // live.
    const QModelIndex item = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
    if (!(box->model()->flags(item) & Qt::ItemIsEnabled))
        throw ScriptError("item \"" + str(text) + "\" of " + describe(box) + " is disabled");
    // setCurrentIndex alone does not emit activated, so activated and textActivated are emitted by
    // hand, as a user's choice would emit them.
    box->setCurrentIndex(index);
    emit box->activated(index);
    emit box->textActivated(box->itemText(index));
}

void chooseTab(QTabWidget* tabs, const QString& text)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.append(plainText(tabs->tabText(i)));
    int index = titles.indexOf(plainText(text));
    if (index < 0)
        for (int i = 0; i < titles.size() && index < 0; ++i)
            if (titles[i].compare(plainText(text), Qt::CaseInsensitive) == 0)
                index = i;
    if (index < 0)
        throw ScriptError("no page \"" + str(text) + "\" in " + describe(tabs) + "; it holds "
                          + listed(titles));
    if (!tabs->isTabEnabled(index))
        throw ScriptError("page \"" + str(text) + "\" of " + describe(tabs) + " is disabled");
    // tabBarClicked is emitted before the page changes, the order a click on the bar gives.
    emit tabs->tabBar()->tabBarClicked(index);
    tabs->setCurrentIndex(index);
}

bool rowHidden(const QAbstractItemView* view, int row, const QModelIndex& parent)
{
    if (auto* list = qobject_cast<const QListView*>(view))
        return list->isRowHidden(row);
    if (auto* table = qobject_cast<const QTableView*>(view))
        return table->isRowHidden(row);
    if (auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->isRowHidden(row, parent);
    return false;
}

bool columnHidden(const QAbstractItemView* view, int column)
{
    if (auto* table = qobject_cast<const QTableView*>(view))
        return table->isColumnHidden(column);
    if (auto* tree = qobject_cast<const QTreeView*>(view))
        return tree->isColumnHidden(column);
    // A list view shows only its model column, so every other column counts as hidden.
    if (auto* list = qobject_cast<const QListView*>(view))
        return column != list->modelColumn();
    // Other views hide nothing.
    return false;
}

bool holdsWidget(const QAbstractItemView* view, const QModelIndex& index)
{
    return view->indexWidget(index) != nullptr;
}

// The first item showing the text, rows in the order shown, a tree's branches under their row;
// cells that hold a widget are passed over.
QModelIndex findItem(const QAbstractItemView* view, const QModelIndex& parent, const QString& text,
                     Qt::CaseSensitivity cs, QStringList* seen)
{
    const QAbstractItemModel* model = view->model();
    const bool tree = qobject_cast<const QTreeView*>(view) != nullptr;
    // Depth first: the visible cells of each row from left to right, then, in a tree, the rows
    // under that row's first column before the next row.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        if (rowHidden(view, row, parent))
            continue;
        for (int column = 0; column < model->columnCount(parent); ++column) {
            if (columnHidden(view, column))
                continue;
            const QModelIndex index = model->index(row, column, parent);
            if (holdsWidget(view, index))
                continue;
            const QString shown = index.data(Qt::DisplayRole).toString();
            // seen gathers every text compared, in order, for the error message.
            if (seen)
                seen->append(shown);
            if (shown.compare(text, cs) == 0)
                return index;
        }
        const QModelIndex first = model->index(row, 0, parent);
        if (tree && model->hasChildren(first)) {
            const QModelIndex found = findItem(view, first, text, cs, seen);
            if (found.isValid())
                return found;
        }
    }
    return QModelIndex();
}

void chooseInView(QAbstractItemView* view, const QString& text)
{
    if (!view->model())
        throw ScriptError(describe(view) + " shows no items");
    // The case-sensitive pass collects nothing; texts are gathered only in the case-insensitive
    // pass, the one that comes before the error.
    QModelIndex index = findItem(view, view->rootIndex(), text, Qt::CaseSensitive, nullptr);
    QStringList seen;
    if (!index.isValid())
        index = findItem(view, view->rootIndex(), text, Qt::CaseInsensitive, &seen);
    if (!index.isValid())
        throw ScriptError("no item \"" + str(text) + "\" in " + describe(view) + "; it shows "
                          + listed(seen));
    const Qt::ItemFlags flags = view->model()->flags(index);
    if (!(flags & Qt::ItemIsEnabled))
        throw ScriptError("item \"" + str(text) + "\" of " + describe(view) + " is disabled");

    // Collapsed ancestors are expanded so scrollTo can bring the item into view.
    if (auto* tree = qobject_cast<QTreeView*>(view))
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            tree->expand(up);
    view->scrollTo(index);
    // What a left click does: the item becomes current and the selection, then the view
    // reports the press and the click (and the activation where the style activates on one).
    if (QItemSelectionModel* selection = view->selectionModel()) {
        // NoSelection views and unselectable items change only the current index; otherwise the
        // selection is replaced by the item, widened to its row or column to match the view's
        // behaviour.
        QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
        if (view->selectionMode() == QAbstractItemView::NoSelection
            || !(flags & Qt::ItemIsSelectable))
            how = QItemSelectionModel::NoUpdate;
        else if (view->selectionBehavior() == QAbstractItemView::SelectRows)
            how |= QItemSelectionModel::Rows;
        else if (view->selectionBehavior() == QAbstractItemView::SelectColumns)
            how |= QItemSelectionModel::Columns;
        selection->setCurrentIndex(index, how);
    }
    // A persistent index follows the item if slots on pressed change the model, and goes invalid
    // if the item is removed, which stops the later signals.
    const QPersistentModelIndex clicked(index);
    emit view->pressed(clicked);
    if (clicked.isValid())
        emit view->clicked(clicked);
    // activated follows a single click only when the style says items activate on one.
    if (clicked.isValid()
        && view->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, view))
        emit view->activated(clicked);
}

void chooseAction(const std::string& argument)
{
    const NameAndText a = splitArgument("choose", argument, true);
    QWidget* w = widgetNamed(a.name);
    needEnabled(w);
    // Combo boxes are tested before item views and tab widgets; any other widget has nothing to
    // choose.
    if (auto* box = qobject_cast<QComboBox*>(w))
        chooseInComboBox(box, a.text);
    else if (auto* view = qobject_cast<QAbstractItemView*>(w))
        chooseInView(view, a.text);
    else if (auto* tabs = qobject_cast<QTabWidget*>(w))
        chooseTab(tabs, a.text);
    else
        throw ScriptError(describe(w) + " has no items to choose from");
}

// ---- answer, close --------------------------------------------------------------------------

// The message box or dialog waiting for the user: the modal one, else the dialog shown last.
QWidget* windowToAnswer()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw ScriptError("there are no windows without a Qt application");
    // A visible modal widget wins; else the visible dialog shown most recently, message boxes
    // included, since they are dialogs.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    for (QWidget* w : windowsInOrder())
        if (w->isVisible() && qobject_cast<QDialog*>(w))
            return w;
    return nullptr;
}

void answerAction(const std::string& argument)
{
    // The whole argument is the button text; surrounding quotes are removed but nothing is
    // trimmed.
    QString wanted = qs(argument);
    if (wanted.size() >= 2 && wanted.startsWith(QLatin1Char('"'))
        && wanted.endsWith(QLatin1Char('"')))
        wanted = wanted.mid(1, wanted.size() - 2);
    if (wanted.isEmpty())
        throw ScriptError("answer needs a button text");
    QWidget* window = windowToAnswer();
    if (!window)
        throw ScriptError("no message box or dialog is open to answer \"" + str(wanted) + "\"");

    QList<QAbstractButton*> buttons;
    // A message box's own buttons come first, in its order, then the other visible buttons of that
    // window, each once.
    if (auto* box = qobject_cast<QMessageBox*>(window))
        buttons = box->buttons();
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->window() == window && !buttons.contains(b))
            buttons.append(b);
    const QString plain = plainText(wanted);
    QAbstractButton* chosen = nullptr;
    // An exact match of the accelerator-free text first, then a case-insensitive one; the first
    // button in list order wins.
    for (QAbstractButton* b : buttons)
        if (!chosen && plainText(b->text()) == plain)
            chosen = b;
    for (QAbstractButton* b : buttons)
        if (!chosen && plainText(b->text()).compare(plain, Qt::CaseInsensitive) == 0)
            chosen = b;
    if (!chosen) {
        QStringList texts;
        // Buttons without text are left out of the listing.
        for (QAbstractButton* b : buttons)
            if (!b->text().isEmpty())
                texts.append(plainText(b->text()));
        throw ScriptError("no button \"" + str(wanted) + "\" in \"" + str(window->windowTitle())
                          + "\"; it has " + listed(texts));
    }
    // The enabled check comes after the choice, so a disabled match is reported as disabled rather
    // than missing.
    needEnabled(chosen);
    chosen->click();
}

void closeAction(const std::string& argument)
{
    const NameAndText a = splitArgument("close", argument, false);
    QWidget* w = widgetNamed(a.name);
    // Only a window can be closed; close() sends it a close event, which it may ignore.
    if (!w->isWindow())
        throw ScriptError(describe(w) + " is not a window");
    w->close();
}

} // namespace windows

using namespace windows;

void addWindowActions(ScriptRunner& runner)
{
    // Registers the handler of each verb with the runner.
    runner.setWindowAction("click", clickAction);
    runner.setWindowAction("type", typeAction);
    runner.setWindowAction("check", checkAction);
    runner.setWindowAction("choose", chooseAction);
    runner.setWindowAction("answer", answerAction);
    runner.setWindowAction("close", closeAction);
    runner.setWindowAction("select", selectAction);
    runner.setWindowAction("doubleclick", doubleClickAction);
    runner.setWindowAction("header", headerAction);
    runner.setWindowAction("edit", editAction);
    runner.setWindowAction("menu", menuAction);
}

} // namespace zhost::detail

namespace zhost {

// A button or item text without the '&' accelerator markers ("&&" is a literal '&').
QString plainText(const QString& text)
{
    // "&&" becomes one '&' and any other '&' is dropped, a trailing one included: "Save &&&As"
    // gives "Save &As".
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace zhost
