#include "GUI/MultiColumnFilterProxy.h"

MultiColumnFilterProxy::MultiColumnFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
}

MultiColumnFilterProxy::~MultiColumnFilterProxy() = default;

void MultiColumnFilterProxy::SetFilterCount(int count)
{
    m_filters = QList<QString>(qMax(0, count));
}

void MultiColumnFilterProxy::SetFilterText(int column, const QString& text)
{
    if (column >= 0 && column < m_filters.size())
        m_filters[column] = text;
}

void MultiColumnFilterProxy::updateFilter()
{
    // One layout change for the whole table: invalidateFilter() removes the rows a filter hides
    // range by range, and the views walk every header section for each range.
    invalidate();
}

bool MultiColumnFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return true;
    // The rows are flat: every cell is read under the root.
    for (int column = 0; column < m_filters.size(); ++column) {
        const QString& filter = m_filters.at(column);
        if (filter.isEmpty())
            continue;
        const QString cell = source->index(sourceRow, column).data(Qt::DisplayRole).toString();
        if (!cell.contains(filter, Qt::CaseInsensitive))
            return false;
    }
    return true;
}
