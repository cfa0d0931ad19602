#pragma once

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class FilterProxy;
class QLineEdit;
class QMenu;
class QStandardItemModel;
class QTableView;
class QVBoxLayout;

// A table of row maps with a fixed filter row on top (one line edit per column), a sort by
// plain text that keeps the filter row in place, and a context menu a caller fills. Named N, its
// table view is named N + "View" and the filter line edits N + "Filter" + the column name.
class ZentaTableWidget : public QWidget
{
    Q_OBJECT

public:
    // Fills the context menu; gets the selected rows as proxy indexes of column 0, the filter
    // row left out.
    using MenuGenerator = std::function<void(QMenu*, const QList<QModelIndex>&)>;

    explicit ZentaTableWidget(QWidget* parent = nullptr);
    ~ZentaTableWidget() override;

    // Replaces the model, the proxy and the filter row with new ones built from rows and
    // headers; filters start empty and the initial sort is applied.
    void SetupTable(const QList<QMap<QString, QVariant>>& rows, const QList<QString>& headers);
    // The same from each row's cells' texts in header order, no row maps made (a missing text
    // is an empty cell).
    void SetupTableFromTexts(const QList<QList<QString>>& rows, const QList<QString>& headers);
    // Leaves the table as SetupTableFromTexts would leave it for the same rows (the same rows and
    // cells in the initial order, filters empty, nothing selected) by changing the shown model in
    // place: rows that did not change keep their items. Each row is given as its cells' texts in
    // header order. Column widths and order stay as they are. Without a table, or with other
    // headers, it is SetupTableFromTexts.
    void RefreshTable(const QList<QList<QString>>& rows, const QList<QString>& headers);
    void SetContextMenuGenerator(MenuGenerator generator);

    FilterProxy* GetProxy() const { return m_proxy; }
    QStandardItemModel* GetSourceModel() const { return m_sourceModel; }
    QTableView* GetTableView() const { return m_tableView; }
    // The filter line edits, in column order.
    const QList<QLineEdit*>& GetFilterEdits() const { return m_filterEdits; }

public slots:
    // Shows the context menu at pos (table viewport coordinates) for the selected rows.
    void ShowContextMenu(const QPoint& pos);

private:
    // The selected rows as proxy indexes of column 0, in the order the selection model reports
    // them, the filter row left out; one pass over the selection, whatever its size.
    QList<QModelIndex> SelectedDataRows() const;

    QTableView* m_tableView = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QList<QLineEdit*> m_filterEdits;
    FilterProxy* m_proxy = nullptr;
    QStandardItemModel* m_sourceModel = nullptr;
    MenuGenerator m_menuGenerator;
};
