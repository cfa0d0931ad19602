#include "autocad_create.h"

#include "AutoCAD/Assignments.h"
#include "AutoCAD/CreateDevice.h"
#include "AutoCAD/DeviceRedraw.h"
#include "GUI/UpdateCheck.h"

void AutoCAD_Create::CheckUpdates()
{
    UpdateCheck::Run();
}

int AutoCAD_Create::CreateZentaDevice(Device& device, const QList<QString>& filters,
                                      bool checkSysname, QString quantity)
{
    return CreateDevice::DrawDevice(device, filters, checkSysname, {}, {}, true, quantity);
}

bool AutoCAD_Create::CreateAssignments(std::vector<Assignment> assignments)
{
    return Assignments::CreateAssignments(assignments);
}

void AutoCAD_Create::CreateDeviceAssignments(std::vector<DeviceAssignment> deviceAssignments)
{
    Assignments::CreateDeviceAssignments(deviceAssignments);
}

void AutoCAD_Create::ChangeFilters()
{
    DeviceRedraw::ChangeFiltersCommand();
}

void AutoCAD_Create::ChangeConnectors()
{
    DeviceRedraw::ChangeConnectorsCommand();
}
