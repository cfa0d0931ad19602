#pragma once

#include "GUI/MultiColumnFilterProxy.h"

// The proxy of the filterable table: source row 0 is the filter row, always accepted and always
// on top; sorting reorders the data rows of the source model itself, so the proxy never sorts.
class FilterProxy : public MultiColumnFilterProxy
{
public:
    using MultiColumnFilterProxy::MultiColumnFilterProxy;
    ~FilterProxy() override;

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Tells the proxy that the source model's data rows were built in this order, so a sort
    // asking for it has nothing to do; any change of the source model forgets it.
    void SetBuiltInOrder(int column, Qt::SortOrder order);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void forgetBuiltOrder();

    int m_builtColumn = -1;
    Qt::SortOrder m_builtOrder = Qt::AscendingOrder;
    QList<QMetaObject::Connection> m_builtOrderWatch;
};
