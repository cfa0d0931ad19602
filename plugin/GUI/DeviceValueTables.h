#pragma once

#include <QString>

class QLabel;
class QModelIndex;
class QTableView;

// The value tables of the schemes manager's "Parameters" and "Project Attributes" tabs: a
// click on a device fills the labels and the table, "Save" writes the edited project
// attribute values. The table's model remembers the device it shows, so "Save" always stores
// the values under that device, wherever the device list's current row has moved since.
class DeviceValueTables
{
public:
    DeviceValueTables() = delete;

    // Shows the library parameters of the clicked device (columns 0, 1, 2 of its row: system
    // name, manufacturer, model), read only. Without the library database only the labels
    // change. True when the table was refilled.
    static bool ShowParameters(const QModelIndex& clicked, QLabel* sysnameLabel,
                               QLabel* fullModelLabel, QTableView* table);
    // Shows the project attribute values of the clicked device with editable "Value" cells.
    // Without the project database only the labels change.
    static bool ShowProjectAttributes(const QModelIndex& clicked, const QString& databasePath,
                                      QLabel* sysnameLabel, QLabel* fullModelLabel,
                                      QTableView* table);
    // Saves every row of the project attribute table for the device it shows; nothing
    // happens before the first fill.
    static void SaveProjectAttributes(const QString& databasePath, const QTableView* table);
};
