#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

// A sort-filter proxy with one filter text per source column; a row passes when each non-empty
// filter text is contained, regardless of case, in its column's display text.
class MultiColumnFilterProxy : public QSortFilterProxyModel
{
public:
    explicit MultiColumnFilterProxy(QObject* parent);
    ~MultiColumnFilterProxy() override;

    // One empty filter text per column.
    void SetFilterCount(int count);
    // Does nothing for a column outside the list; call updateFilter() to apply.
    void SetFilterText(int column, const QString& text);
    const QList<QString>& Filters() const { return m_filters; }

    // Applies the filter texts to all rows again.
    void updateFilter();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QList<QString> m_filters;
};
