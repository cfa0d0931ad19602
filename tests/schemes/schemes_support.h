// Reading and selecting the rows of the schemes manager's tables in tests.
#pragma once

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QStringList>
#include <QTableView>

#include <gtest/gtest.h>

#include "GUI/FilterProxy.h"
#include "GUI/ZentaTableWidget.h"

#include <ostream>

// Texts in failure messages read as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace smtest {

inline int columnOf(const ZentaTableWidget* table, const QString& header)
{
    const QStandardItemModel* model = table->GetSourceModel();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == header)
            return c;
    ADD_FAILURE() << "no column " << header.toStdString();
    return -1;
}

// The visible data rows' texts of one column, in view order.
inline QStringList texts(const ZentaTableWidget* table, const QString& header)
{
    QStringList out;
    const int c = columnOf(table, header);
    const FilterProxy* proxy = table->GetProxy();
    for (int r = 1; r < proxy->rowCount(); ++r)
        out << proxy->index(r, c).data().toString();
    return out;
}

// Selects, in the order given, the visible rows whose cell of `header` reads each value.
inline void select(ZentaTableWidget* table, const QString& header, const QStringList& values)
{
    QTableView* view = table->GetTableView();
    view->clearSelection();
    const int c = columnOf(table, header);
    const FilterProxy* proxy = table->GetProxy();
    for (const QString& value : values) {
        bool found = false;
        for (int r = 1; r < proxy->rowCount() && !found; ++r) {
            if (proxy->index(r, c).data().toString() == value) {
                view->selectionModel()->select(proxy->index(r, 0), QItemSelectionModel::Select
                                                                       | QItemSelectionModel::Rows);
                found = true;
            }
        }
        EXPECT_TRUE(found) << "no row " << value.toStdString();
    }
}

} // namespace smtest
