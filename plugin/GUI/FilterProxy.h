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

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};
