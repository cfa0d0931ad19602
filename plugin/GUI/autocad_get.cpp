/*
 * Reads lists out of the drawing by handing each request to its methods class. Only two members
 * add a step of their own. The equipment list has the catalogue's skipped entries named after it
 * is read. The Excel reader turns any exception into an empty list and reports failure through ok.
 */
#include "GUI/autocad_get.h"

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/Excel/ExcelImport.h"
#include "Classes/Racks/RackMethods.h"
#include "GUI/CatalogueNotices.h"

QList<EquipmentItem> AutoCAD_Get::GetEquipmentList()
{
    QList<EquipmentItem> list = EquipmentListMethods::GetEquipmentListFromDrawing();
    // Runs after the read, so it reports the entries that this read skipped.
    zenta::catalogue::NameSkippedEntries();
    return list;
}

QList<Assignment> AutoCAD_Get::GetAssignmentList()
{
    return EquipmentAssignmentsMethods::GetAssignmentsFromDrawing();
}

QList<Rack> AutoCAD_Get::GetRackList()
{
    return RackMethods::GetRacksFromDrawing();
}

QList<CableItem> AutoCAD_Get::GetCableList()
{
    // GetCableList needs a placement map to fill, but only the list is returned here.
    QMap<QString, CableListMethods::CablePlacement> placements;
    return CableListMethods::GetCableList(placements);
}

std::vector<KitDevice> AutoCAD_Get::GetExcelItemsFromDm(std::string path, bool* ok)
{
    // Set to false first, so a throw from the reader leaves it false. It becomes true only after a
    // successful read.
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
