// The equipment table's renames and deletes done the plain way, item after item in the drawing
// as the steps before left it, with the plug-in's own one-item operations (UpdateEquipmentItem
// with the drawing's Location and IP, UpdateLocationInItems, UpdateCableLocations,
// UpdateCableItem on a cable list read again; RemoveEquipmentItem, RemoveObjectsByCableNumber,
// RemoveMTextIfCableNumberAndReportXData). An item is refused when an object its edit writes
// lies on a locked layer (an attribute judged by its own layer), found by walking the drawing
// for each item. The reference the one-walk edits are checked against.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "Classes/Records/EquipmentItem.h"

namespace plainedits {

struct Outcome
{
    QStringList refused;  // the items kept, in list order
    QString refusedCable; // the cable whose new data the drawing cannot take: nothing changed
};

// With `given`, the names given (one per item), else base and number make them, the numbers
// skipping every name the drawing keeps.
Outcome Rename(const QList<EquipmentItem>& items, const QString& base, const QString& number,
               const QList<QString>* given = nullptr);
// The items kept, in list order.
QStringList Delete(const QList<EquipmentItem>& items);

} // namespace plainedits
