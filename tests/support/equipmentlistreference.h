// The equipment list read the straightforward way, the reference the command's list is checked
// against (and timed beside): model space collected, then one EquipmentListMethods::HandleItem per
// block, the catalogue asked per device and the caches searched row by row.
#pragma once

#include <QList>

#include "Classes/Records/EquipmentItem.h"

namespace reference {

// The whole list as EquipmentListMethods::GetEquipmentListFromDrawing gives it. Forgets what
// list builds keep (EquipmentListMethods::ClearCaches).
QList<EquipmentItem> GetEquipmentListFromDrawingPlain();

} // namespace reference
