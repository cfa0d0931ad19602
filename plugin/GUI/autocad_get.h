#pragma once

#include <QList>

#include <string>
#include <vector>

#include "Classes/Records/Assignment.h"
#include "Classes/Records/CableItem.h"
#include "Classes/Records/EquipmentItem.h"
#include "Classes/Records/KitDevice.h"
#include "Classes/Records/Rack.h"

// The read facade: windows and drawing routines read the drawing through these members.
class AutoCAD_Get
{
public:
    AutoCAD_Get() = delete;

    // The drawing's equipment list, numbered and ordered.
    static QList<EquipmentItem> GetEquipmentList();
    // Every assignment attached to a model-space object.
    static QList<Assignment> GetAssignmentList();
    // Every rack view of model space, in model-space order.
    static QList<Rack> GetRackList();
    // The drawing's cable list, read again from the cable-number texts at every call.
    static QList<CableItem> GetCableList();

    // The devices of an XLSX device list (manufacturer, model, quantity; state empty), in
    // sheet order. Any failure (no readable workbook, a header missing) gives an empty list;
    // ok, when given, is set to whether the list could be read, so a window can tell an
    // unreadable file from a list without rows.
    static std::vector<KitDevice> GetExcelItemsFromDm(std::string path, bool* ok = nullptr);
};
