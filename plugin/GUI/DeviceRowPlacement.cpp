/*
 * Places one device-list row through the catalogue lookup and the drawing's device creation, and
 * answers whether a manufacturer's catalogue file lists a device.
 */
#include "GUI/DeviceRowPlacement.h"

#include "Classes/Attributes/TextNumbers.h"
#include "GUI/SqliteMethods.h"
#include "GUI/autocad_create.h"

#include <QFileInfo>

bool PlaceDeviceRow(KitDevice row, const QList<QString>& types)
{
    Device device =
        SqliteMethods::GetDeviceInfo(row.manufacturer, "Full_Table", row.manufacturer, row.model);
    const QString quantity = QString::fromStdString(row.quantity);
    // row is a copy, so the placed count grows only within this call. Quantity "3" with 3 units
    // placed returns true, and with 2 placed it returns false.
    row.placed += AutoCAD_Create::CreateZentaDevice(device, types, true, quantity);

    bool ok = false;
    const int wanted = TextNumbers::LeadingInt(quantity, &ok);
    // A quantity of 0 is never done either: nothing was placed (the dialog may have been
    // cancelled).
    return ok && row.placed > 0 && row.placed == wanted;
}

bool IsDeviceInCatalogue(const std::string& manufacturer, const std::string& model)
{
    const std::string file = SqliteMethods::GetDatabasePath(manufacturer);
    if (file.empty() || !QFileInfo::exists(QString::fromStdString(file)))
        return false;
    const std::string count = SqliteMethods::ReturnValue(
        file, "SELECT COUNT(1) FROM Full_Table WHERE Manufacturer = ?1 AND Model=?2",
        {manufacturer, model});
    // An empty query answer counts as absent, just like "0".
    return !count.empty() && count != "0";
}
