#include "GUI/FilterProxy.h"

#include <QList>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>
#include <vector>

FilterProxy::~FilterProxy() = default;

bool FilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (sourceRow == 0)
        return true;
    return MultiColumnFilterProxy::filterAcceptsRow(sourceRow, sourceParent);
}

void FilterProxy::SetBuiltInOrder(int column, Qt::SortOrder order)
{
    forgetBuiltOrder();
    QAbstractItemModel* model = sourceModel();
    if (!model)
        return;
    m_builtColumn = column;
    m_builtOrder = order;
    const auto forget = [this]() { forgetBuiltOrder(); };
    m_builtOrderWatch = {
        connect(model, &QAbstractItemModel::dataChanged, this, forget),
        connect(model, &QAbstractItemModel::rowsInserted, this, forget),
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget),
        connect(model, &QAbstractItemModel::rowsMoved, this, forget),
        connect(model, &QAbstractItemModel::layoutChanged, this, forget),
        connect(model, &QAbstractItemModel::modelReset, this, forget),
    };
}

void FilterProxy::forgetBuiltOrder()
{
    m_builtColumn = -1;
    for (const QMetaObject::Connection& connection : m_builtOrderWatch)
        disconnect(connection);
    m_builtOrderWatch.clear();
}

void FilterProxy::sort(int column, Qt::SortOrder order)
{
    auto* model = qobject_cast<QStandardItemModel*>(sourceModel());
    if (!model || column < 0 || column >= model->columnCount())
        return;
    // The rows already stand in this order: a view asking for its first sort finds them so.
    if (column == m_builtColumn && order == m_builtOrder)
        return;
    forgetBuiltOrder();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    if (rows <= 2)
        return;

    emit model->layoutAboutToBeChanged();
    {
        // The items are taken out and set back in their new order without inserting or
        // removing rows, so the row count never changes inside the layout change; the model's
        // own item signals stay quiet, the layout change stands for them.
        const QSignalBlocker quiet(model);
        // Each row's key is read once, not at every comparison.
        struct Keyed
        {
            QString key;
            int row;
        };
        std::vector<Keyed> sorted;
        sorted.reserve(static_cast<size_t>(rows - 1));
        for (int row = 1; row < rows; ++row) {
            const QStandardItem* item = model->item(row, column);
            sorted.push_back({item ? item->text() : QString(), row});
        }
        // Plain UTF-16 code unit order, case-sensitive.
        const bool ascending = order == Qt::AscendingOrder;
        std::sort(sorted.begin(), sorted.end(), [ascending](const Keyed& a, const Keyed& b) {
            const int cmp = QString::compare(a.key, b.key, Qt::CaseSensitive);
            return ascending ? cmp < 0 : cmp > 0;
        });

        std::vector<QList<QStandardItem*>> dataRows(static_cast<size_t>(rows - 1));
        for (int row = 1; row < rows; ++row) {
            QList<QStandardItem*>& items = dataRows[static_cast<size_t>(row - 1)];
            items.reserve(columns);
            for (int c = 0; c < columns; ++c)
                items.append(model->takeItem(row, c));
        }
        for (size_t i = 0; i < sorted.size(); ++i) {
            const QList<QStandardItem*>& items = dataRows[static_cast<size_t>(sorted[i].row - 1)];
            for (int c = 0; c < columns; ++c)
                model->setItem(static_cast<int>(i) + 1, c, items[c]);
        }
    }
    emit model->layoutChanged();
}
