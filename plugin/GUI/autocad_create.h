#pragma once

#include <QList>
#include <QString>

#include <vector>

struct Device;
struct Assignment;
struct CableItem;
struct DeviceAssignment;
struct EquipmentItem;

// The write facade: windows reach every operation that changes the drawing (or the world
// outside it) through these static members.
class AutoCAD_Create
{
public:
    // Asks the update server for the newest published version and tells the user.
    static void CheckUpdates();

    // Tests only: points the update check at another version file and download page
    // (an empty text restores the built-in address).
    static void SetUpdateAddressesForTesting(const QString& versionFileUrl,
                                             const QString& downloadPageUrl);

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

    // Asks for a file and writes the equipment list (parameters and project attributes
    // already attached) or the cable list as a workbook; the save dialog has no parent.
    static void ExportEquipmentListToExcel(QList<EquipmentItem> items,
                                           QString projectDatabasePath);
    static void ExportCableListToExcel(QList<CableItem> items);

    // Numbers and marks the cables between picked outputs and inputs with the shape's markers.
    static void CreateFeather(QString shape, QString prefix, QString start, QString suffix,
                              bool twoLines, bool checkDuplicates);

    // List edits of the schemes manager's tables, written into the drawing.
    static void DeleteSelectedEquipmentItems(QList<EquipmentItem> items);
    static void RenameSelectedEquipmentItems(QList<EquipmentItem> items);
    static void DeleteSelectedCableItems(QList<CableItem> cables);
    static void RenameSelectedCableItems(QList<CableItem> cables);
    static void DeleteSelectedAssignments(QList<Assignment> assignments);
};
