#pragma once

#include <QColor>

#include <optional>
#include <vector>

#include "Classes/Records/KitDevice.h"

class QStandardItemModel;
class QTableView;

// The device list table shared by the catalogue window's "External Sources" page and the kits
// dialog: the row states, their colours, and the steps that fill, read and mark rows.
class DeviceListTable
{
public:
    DeviceListTable() = delete;

    static constexpr const char* kNotInDatabase = "Not In Database";
    static constexpr const char* kKit = "Kit";
    static constexpr const char* kAdditionalToKit = "Additional to Kit";
    static constexpr const char* kOk = "OK";

    static inline const QColor kKitColor{200, 180, 255, 255};
    static inline const QColor kAdditionalColor{255, 220, 150, 255};
    static inline const QColor kDoneColor{200, 255, 200, 255};

    // A row in one of these states is not placed from the list.
    static bool IsBlockedState(const std::string& state);

    // Marks a placed row: the done colour over the whole row and "OK" in its state column.
    // A row outside the model is left alone.
    static void MarkDone(QStandardItemModel* model, int row, int stateColumn);
};

// The device list row at the view's current index (columns Manufacturer, Model, State,
// Quantity); empty when there is no current index.
std::optional<KitDevice> GetSelectedDeviceDm(QTableView* view);

// Shows a device list in view with each row's state: "Not In Database" when its catalogue
// lacks the device, "Kit" and "Additional to Kit" for rows without a model.
void FillDevicesTable(QTableView* view, const std::vector<KitDevice>& rows);

// Fills the background of every cell of the row with color.
void PaintDeviceListRow(QStandardItemModel* model, int row, const QColor& color);
