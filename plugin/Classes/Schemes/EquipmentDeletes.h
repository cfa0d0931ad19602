#pragma once

#include <QList>

#include "Classes/Records/EditRefusal.h"
#include "Classes/Records/EquipmentItem.h"

// Deletions of the equipment table's devices, panels and racks, written into the drawing.
class EquipmentDeletes
{
public:
    EquipmentDeletes() = delete;

    // Erases the items' blocks (those of their Sysname and Type) and every cable with an end at
    // one of their names (its markers and cable-number texts). The drawing is read once, before
    // anything goes; an item one of whose blocks, or of whose cables' objects, cannot be erased
    // is left whole with its cables. The items kept, in list order, each with the object that
    // stopped it.
    static QList<EditRefusal> Delete(const QList<EquipmentItem>& items);
};
