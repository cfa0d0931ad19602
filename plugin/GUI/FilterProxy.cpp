#include "GUI/FilterProxy.h"

#include <QList>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>

#include <algorithm>

FilterProxy::~FilterProxy() = default;

bool FilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (sourceRow == 0)
        return true;
    return MultiColumnFilterProxy::filterAcceptsRow(sourceRow, sourceParent);
}

void FilterProxy::sort(int column, Qt::SortOrder order)
{
    auto* model = qobject_cast<QStandardItemModel*>(sourceModel());
    if (!model || column < 0 || column >= model->columnCount())
        return;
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
        QList<QList<QStandardItem*>> dataRows;
        dataRows.reserve(rows - 1);
        for (int row = 1; row < rows; ++row) {
            QList<QStandardItem*> items;
            items.reserve(columns);
            for (int c = 0; c < columns; ++c)
                items.append(model->takeItem(row, c));
            dataRows.append(items);
        }
        auto key = [column](const QList<QStandardItem*>& items) {
            QStandardItem* item = items.at(column);
            return item ? item->text() : QString();
        };
        // Plain UTF-16 code unit order, case-sensitive.
        std::sort(dataRows.begin(), dataRows.end(),
                  [&](const QList<QStandardItem*>& a, const QList<QStandardItem*>& b) {
                      const int cmp = key(a).compare(key(b), Qt::CaseSensitive);
                      return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
                  });
        for (int i = 0; i < dataRows.size(); ++i)
            for (int c = 0; c < columns; ++c)
                model->setItem(i + 1, c, dataRows[i][c]);
    }
    emit model->layoutChanged();
}
