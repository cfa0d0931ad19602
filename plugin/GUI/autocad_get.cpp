#include "autocad_get.h"

#include "Assignments/EquipmentAssignmentsMethods.h"
#include "EquipmentList/EquipmentListMethods.h"

QList<EquipmentItem> AutoCAD_Get::GetEquipmentList()
{
    return EquipmentListMethods::GetEquipmentListFromDrawing();
}

QList<Assignment> AutoCAD_Get::GetAssignmentList()
{
    return EquipmentAssignmentsMethods::GetAssignmentsFromDrawing();
}
