#pragma once

#include <QList>

#include "Records/Assignment.h"
#include "Records/EquipmentItem.h"

// The read facade: windows and drawing routines read the drawing through these members.
class AutoCAD_Get
{
public:
    AutoCAD_Get() = delete;

    // The drawing's equipment list, numbered and ordered.
    static QList<EquipmentItem> GetEquipmentList();
    // Every assignment attached to a model-space object.
    static QList<Assignment> GetAssignmentList();
};
