/*
 * Fills the device list table from KitDevice rows, reads back the current row, and colours and
 * marks rows. FillDevicesTable picks each row's state through IsDeviceInCatalogue, and MarkDone
 * later sets a placed row to "OK". States live only as cell text, so IsBlockedState compares
 * against the same constants the table shows.
 */
#include "GUI/DeviceListTable.h"

#include <QBrush>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include "GUI/DeviceRowPlacement.h"

bool DeviceListTable::IsBlockedState(const std::string& state)
{
    // "OK" is blocked too, so a row that MarkDone has marked is not placed a second time.
    return state == kNotInDatabase || state == kOk || state == kKit || state == kAdditionalToKit;
}

void DeviceListTable::MarkDone(QStandardItemModel* model, int row, int stateColumn)
{
    // A null model or a row outside 0..rowCount()-1 returns before any cell is touched.
    if (model == nullptr || row < 0 || row >= model->rowCount())
        return;
    PaintDeviceListRow(model, row, kDoneColor);
    // The state cell may be absent, so its text is set only where an item exists, while the colour
    // still covers the other cells.
    if (QStandardItem* state = model->item(row, stateColumn))
        state->setText(QString::fromLatin1(kOk));
}

std::optional<KitDevice> GetSelectedDeviceDm(QTableView* view)
{
    if (view == nullptr || view->model() == nullptr)
        return std::nullopt;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return std::nullopt;

    const QAbstractItemModel* model = view->model();
    const int row = current.row();
    const auto text = [&](int column) {
        return model->index(row, column).data(Qt::DisplayRole).toString().toStdString();
    };
    KitDevice device;
    device.manufacturer = text(0);
    device.model = text(1);
    device.state = text(2);
    device.quantity = text(3);
    return device;
}

void FillDevicesTable(QTableView* view, const std::vector<KitDevice>& rows)
{
    auto* model = new QStandardItemModel(static_cast<int>(rows.size()), 4, view);
    model->setHorizontalHeaderLabels({"Manufacturer", "Model", "State", "Quantity"});

    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const KitDevice& row = rows[static_cast<size_t>(i)];
        std::string state = row.state;
        // A device missing from its catalogue shows "Not In Database" instead of its own state.
        // With manufacturer "X", an empty model and quantity "2", the row still ends as
        // "Additional to Kit".
        if (!IsDeviceInCatalogue(row.manufacturer, row.model))
            state = DeviceListTable::kNotInDatabase;
        // Rows without a model describe a kit, decided after the catalogue test.
        if (!row.manufacturer.empty() && row.model.empty())
            state =
                row.quantity.empty() ? DeviceListTable::kKit : DeviceListTable::kAdditionalToKit;

        model->setItem(i, 0, new QStandardItem(QString::fromStdString(row.manufacturer)));
        model->setItem(i, 1, new QStandardItem(QString::fromStdString(row.model)));
        model->setItem(i, 3, new QStandardItem(QString::fromStdString(row.quantity)));
        model->setItem(i, 2, new QStandardItem(QString::fromStdString(state)));
        // All four cells of row i exist by now, so the paint covers the whole row.
        if (state == DeviceListTable::kKit)
            PaintDeviceListRow(model, i, DeviceListTable::kKitColor);
        else if (state == DeviceListTable::kAdditionalToKit)
            PaintDeviceListRow(model, i, DeviceListTable::kAdditionalColor);
    }

    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = view->horizontalHeader();
    // The first three columns share the width, and Quantity keeps a fixed 80 pixels.
    for (int column = 0; column < 3; ++column)
        header->setSectionResizeMode(column, QHeaderView::Stretch);
    header->setSectionResizeMode(3, QHeaderView::Fixed);
    view->setColumnWidth(3, 80);
}

void PaintDeviceListRow(QStandardItemModel* model, int row, const QColor& color)
{
    for (int column = 0; column < model->columnCount(); ++column) {
        if (QStandardItem* item = model->item(row, column))
            item->setBackground(QBrush(color, Qt::SolidPattern));
    }
}
