#include "GUI/ZentaTableWidget.h"

#include "GUI/FilterProxy.h"
#include "GUI/OperationGuard.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMultiHash>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace {

const int kFilterRowHeight = 28;
const int kMinimumColumnWidth = 125;

// The column of the initial sort. The index stays 2 wherever "Number" stands: in the equipment
// list it is the third column.
int initialSortColumn(const QList<QString>& headers)
{
    return headers.contains("Number") ? 2 : 0;
}

// The rows in the order of the initial sort, given each row's key: by plain text, rows of equal
// keys in list order, so a table built anew and one refreshed in place agree row for row.
std::vector<int> initialOrder(const std::vector<QString>& keys)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    const auto before = [&keys](int a, int b) {
        return QString::compare(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)],
                                Qt::CaseSensitive)
               < 0;
    };
    // Lists usually come in that order already.
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    return order;
}

QList<QString> headerTexts(const QStandardItemModel* model)
{
    QList<QString> headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    return headers;
}

// The texts of a source row, in column order.
QList<QString> rowTexts(const QStandardItemModel* model, int row)
{
    QList<QString> texts;
    texts.reserve(model->columnCount());
    for (int c = 0; c < model->columnCount(); ++c) {
        const QStandardItem* item = model->item(row, c);
        texts.append(item ? item->text() : QString());
    }
    return texts;
}

// Removes the source rows given (ascending), in runs from the bottom up.
void removeRuns(QStandardItemModel* model, const std::vector<int>& rows)
{
    size_t end = rows.size();
    while (end > 0) {
        size_t start = end - 1;
        while (start > 0 && rows[start - 1] == rows[start] - 1)
            --start;
        model->removeRows(rows[start], static_cast<int>(end - start));
        end = start;
    }
}

} // namespace

ZentaTableWidget::ZentaTableWidget(QWidget* parent) : QWidget(parent)
{
    m_tableView = new QTableView(this);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_tableView);
    setLayout(m_layout);
    connect(m_tableView, &QTableView::customContextMenuRequested, this,
            &ZentaTableWidget::ShowContextMenu);
    // The inner widgets carry names after the table's, so scripts and tests can reach them.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        m_tableView->setObjectName(name + "View");
        for (QLineEdit* edit : m_filterEdits)
            edit->setObjectName(name + "Filter" + edit->placeholderText());
    });
}

ZentaTableWidget::~ZentaTableWidget() = default;

void ZentaTableWidget::SetupTable(const QList<QMap<QString, QVariant>>& rows,
                                  const QList<QString>& headers)
{
    QList<QList<QString>> texts;
    texts.reserve(rows.size());
    for (const QMap<QString, QVariant>& row : rows) {
        QList<QString> cells;
        cells.reserve(headers.size());
        for (const QString& header : headers)
            cells.append(row.value(header).toString());
        texts.append(std::move(cells));
    }
    SetupTableFromTexts(texts, headers);
}

void ZentaTableWidget::SetupTableFromTexts(const QList<QList<QString>>& rows,
                                           const QList<QString>& headers)
{
    const int n = static_cast<int>(headers.size());

    auto* model = new QStandardItemModel(this);
    model->setColumnCount(n);
    model->setHorizontalHeaderLabels(headers);

    model->insertRow(0);
    for (int c = 0; c < n; ++c) {
        auto* item = new QStandardItem();
        item->setFlags(Qt::ItemIsEnabled);
        model->setItem(0, c, item);
    }
    // The rows are put in the order of the initial sort as they are made, so the table is never
    // sorted a second time.
    const int sortColumn = initialSortColumn(headers);
    const bool presorted = sortColumn < n;
    std::vector<int> order(static_cast<size_t>(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    if (presorted) {
        std::vector<QString> keys;
        keys.reserve(order.size());
        for (const QList<QString>& row : rows)
            keys.push_back(row.value(sortColumn));
        order = initialOrder(keys);
    }
    for (int index : order) {
        const QList<QString>& row = rows.at(index);
        QList<QStandardItem*> items;
        items.reserve(n);
        for (int c = 0; c < n; ++c)
            items.append(new QStandardItem(row.value(c)));
        model->appendRow(items);
    }

    auto* proxy = new FilterProxy(this);
    proxy->setSourceModel(model);
    proxy->SetFilterCount(n);
    if (presorted)
        proxy->SetBuiltInOrder(sortColumn, Qt::AscendingOrder);

    // The models of an earlier call go once nothing can still be using them (an action of the
    // context menu may be rebuilding the table from inside the menu's loop).
    QItemSelectionModel* oldSelection = m_tableView->selectionModel();
    FilterProxy* oldProxy = m_proxy;
    QStandardItemModel* oldModel = m_sourceModel;
    m_sourceModel = model;
    m_proxy = proxy;
    m_tableView->setModel(proxy);
    if (oldSelection)
        oldSelection->deleteLater();
    if (oldProxy)
        oldProxy->deleteLater();
    if (oldModel)
        oldModel->deleteLater();

    // The indicator first, so enabling the sort asks for the order the rows were built in.
    m_tableView->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
    m_tableView->setSortingEnabled(true);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->setVisible(false);
    QHeaderView* header = m_tableView->horizontalHeader();
    // The header asks its selection model, at every paint, whether each column is wholly
    // selected, which costs every range of the selection for every row: with rows selected one
    // by one, the square of their number. Rows are selected here, never columns, so the header
    // gets a selection of its own that stays empty, and highlights nothing.
    header->setHighlightSections(false);
    header->setSelectionModel(new QItemSelectionModel(proxy, proxy));
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setSectionsMovable(true);

    const int idColumn = static_cast<int>(headers.indexOf("Id"));
    if (idColumn >= 0)
        m_tableView->setColumnHidden(idColumn, true);

    m_tableView->resizeColumnsToContents();
    for (int c = 0; c < n; ++c)
        m_tableView->setColumnWidth(c, qMax(m_tableView->columnWidth(c), kMinimumColumnWidth));
    const int description = static_cast<int>(headers.indexOf("Description"));
    if (description >= 0)
        m_tableView->setColumnWidth(
            description, qMax(2 * m_tableView->columnWidth(description), n == 4 ? 1300 : 400));
    const int quantity = static_cast<int>(headers.indexOf("Quantity"));
    if (quantity >= 0)
        m_tableView->setColumnWidth(quantity, 60);
    const int location = static_cast<int>(headers.indexOf("Location"));
    if (location >= 0)
        m_tableView->setColumnWidth(location, 300);

    qDeleteAll(m_filterEdits);
    m_filterEdits.clear();
    QPointer<FilterProxy> filterProxy(proxy);
    for (int i = 0; i < n; ++i) {
        auto* edit = new QLineEdit(m_tableView);
        edit->setPlaceholderText(headers.at(i));
        if (!objectName().isEmpty())
            edit->setObjectName(objectName() + "Filter" + headers.at(i));
        edit->setFrame(false);
        edit->setContentsMargins(4, 0, 4, 0);
        m_filterEdits.append(edit);
        m_tableView->setIndexWidget(proxy->index(0, i), edit);
        connect(edit, &QLineEdit::textChanged, this, [filterProxy, i](const QString& text) {
            if (!filterProxy)
                return;
            filterProxy->SetFilterText(i, text);
            filterProxy->updateFilter();
        });
    }

    m_tableView->setRowHeight(0, kFilterRowHeight);

    // A sort puts other rows where the selected ones were; a selection must never silently
    // move to them.
    connect(model, &QAbstractItemModel::layoutChanged, m_tableView, [this, model]() {
        if (m_sourceModel == model && m_tableView->selectionModel())
            m_tableView->selectionModel()->clearSelection();
    });

    m_tableView->sortByColumn(sortColumn, Qt::AscendingOrder);
}

void ZentaTableWidget::SetContextMenuGenerator(MenuGenerator generator)
{
    m_menuGenerator = std::move(generator);
}

void ZentaTableWidget::ShowContextMenu(const QPoint& pos)
{
    // Before the first table there is nothing to act on.
    QItemSelectionModel* selection = m_tableView->selectionModel();
    if (!m_proxy || !selection)
        return;
    const QList<QModelIndex> indexes = SelectedDataRows();

    // The menu's entries wait in dialogs; no close deletes the window (and this menu) under
    // them.
    OperationGuard busy(window());
    QMenu menu(this);
    if (m_menuGenerator) {
        m_menuGenerator(&menu, indexes);
    } else {
        QAction* count = menu.addAction(QString("Selected: %1").arg(indexes.size()));
        count->setEnabled(false);
    }
    menu.exec(m_tableView->viewport()->mapToGlobal(pos));
}

QList<QModelIndex> ZentaTableWidget::SelectedDataRows() const
{
    const QItemSelectionModel* selection = m_tableView->selectionModel();
    const QAbstractItemModel* model = m_proxy;
    QList<QModelIndex> indexes;
    if (!selection || !model)
        return indexes;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    // The selection model's own row list asks, for every row, every range of the selection:
    // a selection made row by row (Ctrl+clicks) would cost the square of its size.
    if (columns > 64) {
        indexes = selection->selectedRows(0);
        indexes.removeIf([](const QModelIndex& index) { return index.row() == 0; });
        return indexes;
    }
    // The columns of each row that the ranges cover, rows in the order the ranges name them.
    std::vector<quint64> covered(static_cast<size_t>(rows), 0);
    std::vector<int> named;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (range.model() != model || range.parent().isValid())
            continue;
        const int left = qMax(0, range.left());
        const int right = qMin(columns - 1, range.right());
        if (left > right)
            continue;
        const quint64 mask =
            (right - left == 63 ? ~quint64(0) : ((quint64(1) << (right - left + 1)) - 1)) << left;
        for (int row = qMax(0, range.top()); row <= range.bottom() && row < rows; ++row) {
            quint64& cells = covered[static_cast<size_t>(row)];
            if (cells == 0)
                named.push_back(row);
            cells |= mask;
        }
    }
    // A row is selected when each of its selectable cells is, as the selection model counts it.
    for (int row : named) {
        if (row == 0)
            continue;
        const quint64 cells = covered[static_cast<size_t>(row)];
        int selectable = 0;
        bool whole = true;
        for (int c = 0; c < columns && whole; ++c) {
            if (!(model->flags(model->index(row, c)) & Qt::ItemIsSelectable))
                continue;
            ++selectable;
            whole = (cells >> c) & 1;
        }
        if (whole && selectable > 0)
            indexes.append(model->index(row, 0));
    }
    return indexes;
}

void ZentaTableWidget::RefreshTable(const QList<QList<QString>>& rows,
                                    const QList<QString>& headers)
{
    const int n = static_cast<int>(headers.size());
    const int sortColumn = initialSortColumn(headers);
    if (!m_sourceModel || !m_proxy || sortColumn >= n || headerTexts(m_sourceModel) != headers) {
        SetupTableFromTexts(rows, headers);
        return;
    }
    QStandardItemModel* model = m_sourceModel;

    // Nothing selected and no filter typed, as in a new table.
    if (QItemSelectionModel* selection = m_tableView->selectionModel())
        selection->clear();
    bool filtered = false;
    for (QLineEdit* edit : m_filterEdits) {
        filtered = filtered || !edit->text().isEmpty();
        const QSignalBlocker quiet(edit);
        edit->clear();
    }
    m_proxy->SetFilterCount(n);

    // The rows wanted, in the initial order.
    std::vector<QString> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    for (const QList<QString>& texts : rows)
        keys.push_back(texts.value(sortColumn));
    const std::vector<int> order = initialOrder(keys);
    const auto wanted = [&rows, &order](size_t i) -> const QList<QString>& {
        return rows.at(order[i]);
    };
    const size_t count = order.size();
    const auto cell = [](const QList<QString>& texts, int c) { return texts.value(c); };

    // The rows shown now, compared cell by cell where they stand (no copy of every row).
    const int shown = model->rowCount() - 1;
    const auto same = [&](size_t i, int r) {
        const QList<QString>& texts = wanted(i);
        for (int c = 0; c < n; ++c) {
            const QStandardItem* item = model->item(r + 1, c);
            if (cell(texts, c) != (item ? item->text() : QString()))
                return false;
        }
        return true;
    };

    // Each wanted row keeps the shown row of the same texts: walked side by side, a few rows
    // ahead on either side where rows went or came. Where neither side finds the other but
    // both rows have the same key, the row changed where it stands (a rename, or every later
    // row renumbered after a row moved): it takes the shown row's items and is written over,
    // without its texts ever being hashed. What is left is paired by its texts.
    std::vector<int> source(count, -1);
    std::vector<bool> kept(static_cast<size_t>(shown), false);
    std::vector<size_t> rewritten;
    const int kLookAhead = 8;
    for (size_t i = 0, r = 0; i < count && static_cast<int>(r) < shown;) {
        if (same(i, static_cast<int>(r))) {
            source[i] = static_cast<int>(r);
            kept[r] = true;
            ++i;
            ++r;
            continue;
        }
        int skipShown = 0;
        for (int k = 1; k <= kLookAhead && skipShown == 0 && static_cast<int>(r) + k < shown; ++k)
            if (same(i, static_cast<int>(r) + k))
                skipShown = k;
        if (skipShown > 0) {
            r += static_cast<size_t>(skipShown);
            continue;
        }
        int skipWanted = 0;
        for (int k = 1; k <= kLookAhead && skipWanted == 0 && i + static_cast<size_t>(k) < count;
             ++k)
            if (same(i + static_cast<size_t>(k), static_cast<int>(r)))
                skipWanted = k;
        if (skipWanted > 0) {
            i += static_cast<size_t>(skipWanted);
            continue;
        }
        const QStandardItem* key = model->item(static_cast<int>(r) + 1, sortColumn);
        if (cell(wanted(i), sortColumn) == (key ? key->text() : QString())) {
            source[i] = static_cast<int>(r);
            kept[r] = true;
            rewritten.push_back(i);
        }
        ++i;
        ++r;
    }
    QMultiHash<QList<QString>, int> left;
    for (int r = 0; r < shown; ++r)
        if (!kept[static_cast<size_t>(r)])
            left.insert(rowTexts(model, r + 1), r);
    for (size_t i = 0; i < count && !left.isEmpty(); ++i) {
        if (source[i] >= 0 || wanted(i).size() != n)
            continue;
        const auto found = left.find(wanted(i));
        if (found == left.end())
            continue;
        source[i] = found.value();
        kept[static_cast<size_t>(found.value())] = true;
        left.erase(found);
    }
    // A changed row takes the items of a shown row that went, in order, so a row edited where
    // it stands stays there.
    std::vector<int> freed;
    for (int r = 0; r < shown; ++r)
        if (!kept[static_cast<size_t>(r)])
            freed.push_back(r);
    size_t reused = 0;
    for (size_t i = 0; i < count && reused < freed.size(); ++i) {
        if (source[i] >= 0)
            continue;
        source[i] = freed[reused++];
        rewritten.push_back(i);
    }

    // Rows that went leave the model; rows that came are added at its end.
    std::vector<int> gone;
    for (size_t k = reused; k < freed.size(); ++k)
        gone.push_back(freed[k] + 1);
    removeRuns(model, gone);
    std::vector<int> position(static_cast<size_t>(shown), -1); // shown row -> row after removal
    for (int r = 0, removed = 0; r < shown; ++r) {
        if (removed < static_cast<int>(gone.size())
            && gone[static_cast<size_t>(removed)] == r + 1) {
            ++removed;
            continue;
        }
        position[static_cast<size_t>(r)] = r - removed;
    }
    const int stay = shown - static_cast<int>(gone.size());
    const int added = static_cast<int>(count) - stay;
    if (added > 0)
        model->insertRows(stay + 1, added);

    // Which wanted row each row (data rows from 0) is to become; texts written where they
    // changed.
    std::vector<size_t> target(count);
    int firstChanged = static_cast<int>(count);
    int lastChanged = -1;
    bool moved = false;
    {
        const QSignalBlocker quiet(model);
        int next = stay;
        for (size_t i = 0; i < count; ++i) {
            int at = 0;
            if (source[i] >= 0) {
                at = position[static_cast<size_t>(source[i])];
            } else {
                at = next++;
                for (int c = 0; c < n; ++c)
                    model->setItem(at + 1, c, new QStandardItem(cell(wanted(i), c)));
                firstChanged = qMin(firstChanged, at);
                lastChanged = qMax(lastChanged, at);
            }
            target[static_cast<size_t>(at)] = i;
            moved = moved || at != static_cast<int>(i);
        }
        for (size_t i : rewritten) {
            const int at = position[static_cast<size_t>(source[i])];
            for (int c = 0; c < n; ++c) {
                const QString text = cell(wanted(i), c);
                QStandardItem* item = model->item(at + 1, c);
                if (!item)
                    model->setItem(at + 1, c, new QStandardItem(text));
                else if (item->text() != text)
                    item->setText(text);
                else
                    continue;
                firstChanged = qMin(firstChanged, at);
                lastChanged = qMax(lastChanged, at);
            }
        }
    }

    if (moved) {
        // One layout change puts the rows in order; only the rows that move are touched.
        emit model->layoutAboutToBeChanged();
        {
            const QSignalBlocker quiet(model);
            std::vector<std::pair<size_t, QList<QStandardItem*>>> moving;
            for (size_t at = 0; at < target.size(); ++at) {
                if (target[at] == at)
                    continue;
                QList<QStandardItem*> items;
                items.reserve(n);
                for (int c = 0; c < n; ++c)
                    items.append(model->takeItem(static_cast<int>(at) + 1, c));
                moving.emplace_back(target[at], std::move(items));
            }
            for (const auto& [to, items] : moving)
                for (int c = 0; c < n; ++c)
                    model->setItem(static_cast<int>(to) + 1, c, items.at(c));
        }
        emit model->layoutChanged();
    } else {
        if (lastChanged >= 0)
            emit model->dataChanged(model->index(firstChanged + 1, 0),
                                    model->index(lastChanged + 1, n - 1));
        if (filtered)
            m_proxy->updateFilter();
    }

    m_proxy->SetBuiltInOrder(sortColumn, Qt::AscendingOrder);
    m_tableView->horizontalHeader()->setSortIndicator(sortColumn, Qt::AscendingOrder);
    m_tableView->scrollToTop();
}
