#pragma once

#include <QList>
#include <QString>

#include <string>

#include "Classes/Records/KitDevice.h"

// Places the units of one device-list row (the catalogue window's spreadsheet rows and the
// kits dialog's device rows) with the system names always checked. True when this call placed
// the row's whole quantity, at least one unit; a quantity that is no whole number is
// never reached.
bool PlaceDeviceRow(KitDevice row, const QList<QString>& types);

// Whether the manufacturer's catalogue holds the device.
bool IsDeviceInCatalogue(const std::string& manufacturer, const std::string& model);
