#pragma once

#include <QList>
#include <QString>

#include <vector>

struct Device;
struct Assignment;
struct DeviceAssignment;

// The write facade: windows reach every operation that changes the drawing (or the world
// outside it) through these static members.
class AutoCAD_Create
{
public:
    // Asks the update server for the newest published version and tells the user.
    static void CheckUpdates();

    // Places a series of catalogue devices (system-name dialog, options, jig); returns the
    // number of units whose reference was placed. The caller's device is not changed.
    static int CreateZentaDevice(Device& device, const QList<QString>& filters,
                                 bool checkSysname, QString quantity);

    // Attaches the assignments to the objects the user picks, in front of their own; true
    // when at least one object took them.
    static bool CreateAssignments(std::vector<Assignment> assignments);
    // Attaches device assignments ("Manufacturer Model Description", quantity 1) likewise.
    static void CreateDeviceAssignments(std::vector<DeviceAssignment> deviceAssignments);

    // Draws a picked device again with the connector types chosen in a dialog.
    static void ChangeFilters();
    // Draws a device again with exactly the connectors the user boxes on it.
    static void ChangeConnectors();
};
