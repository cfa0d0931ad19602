// The write-back operations as first built: model space collected, then one HandleItem per block
// (the catalogue asked per device) and the block opened again to write. The reference the
// one-walk operations are checked against.
#pragma once

#include <QString>

#include <string>

#include "Classes/Records/EquipmentItem.h"
#include "arxhost.h"

namespace reference {

void UpdateEquipmentItem(const EquipmentItem& item, const std::string& newSysname);
void UpdateLocationInItems(const QString& newLocation, const QString& oldLocation);
void RemoveEquipmentItem(const EquipmentItem& item, bool onlyInRack, AcDbBlockTableRecord* space);

} // namespace reference
