#include "GUI/ZentaTableWidget.h"

#include "GUI/FilterProxy.h"
#include "GUI/OperationGuard.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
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
    // The index stays 2 wherever "Number" stands: in the equipment list it is the third column.
    // The rows are put in the order of the initial sort as they are made, so the table is never
    // sorted a second time.
    const int sortColumn = headers.contains("Number") ? 2 : 0;
    const bool presorted = sortColumn < n;
    std::vector<int> order(static_cast<size_t>(rows.size()));
    std::iota(order.begin(), order.end(), 0);
    if (presorted) {
        std::vector<QString> keys;
        keys.reserve(order.size());
        for (const QMap<QString, QVariant>& row : rows)
            keys.push_back(row.value(headers.at(sortColumn)).toString());
        std::sort(order.begin(), order.end(), [&keys](int a, int b) {
            return QString::compare(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)],
                                    Qt::CaseSensitive)
                   < 0;
        });
    }
    for (int index : order) {
        const QMap<QString, QVariant>& row = rows.at(index);
        QList<QStandardItem*> items;
        items.reserve(n);
        for (const QString& header : headers)
            items.append(new QStandardItem(row.value(header).toString()));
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
    QList<QModelIndex> indexes = selection->selectedRows(0);
    indexes.removeIf([](const QModelIndex& index) { return index.row() == 0; });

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
