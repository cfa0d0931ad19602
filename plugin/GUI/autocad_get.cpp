#include "autocad_get.h"

#include "Assignments/EquipmentAssignmentsMethods.h"
#include "CableList/CableListMethods.h"
#include "EquipmentList/EquipmentListMethods.h"
#include "Excel/ExcelImport.h"

QList<EquipmentItem> AutoCAD_Get::GetEquipmentList()
{
    return EquipmentListMethods::GetEquipmentListFromDrawing();
}

QList<Assignment> AutoCAD_Get::GetAssignmentList()
{
    return EquipmentAssignmentsMethods::GetAssignmentsFromDrawing();
}

QList<CableItem> AutoCAD_Get::GetCableList()
{
    QMap<QString, CableListMethods::CablePlacement> placements;
    return CableListMethods::GetCableList(placements);
}

std::vector<KitDevice> AutoCAD_Get::GetExcelItemsFromDm(std::string path, bool* ok)
{
    if (ok)
        *ok = false;
    try {
        std::vector<KitDevice> devices = ExcelImport::ReadDevicesFromExcel(path);
        if (ok)
            *ok = true;
        return devices;
    } catch (...) {
        // The window only needs to know that the file gave no list; it tells the user.
        return {};
    }
}
