#pragma once

#include <QList>
#include <QString>

#include <vector>

#include "Classes/Records/Rack.h"

struct Device;
struct Assignment;
struct DeviceAssignment;
struct EquipmentItem;
struct CableItem;

// The write facade: windows reach every operation that changes the drawing (or the world
// outside it) through these static members.
class AutoCAD_Create
{
public:
    // Asks the update server for the newest published version and tells the user.
    static void CheckUpdates();

    // Places a series of catalogue devices (system-name dialog, options, jig); returns the
    // number of units whose reference was placed. The caller's device is not changed.
    static int CreateZentaDevice(Device& device, const QList<QString>& filters, bool checkSysname,
                                 QString quantity);

    // Attaches the assignments to the objects the user picks, in front of their own; true
    // when at least one object took them.
    static bool CreateAssignments(std::vector<Assignment> assignments);
    // Attaches device assignments ("Manufacturer Model Description", quantity 1) likewise.
    static void CreateDeviceAssignments(std::vector<DeviceAssignment> deviceAssignments);

    // Draws a picked device again with the connector types chosen in a dialog.
    static void ChangeFilters();
    // Draws a device again with exactly the connectors the user boxes on it.
    static void ChangeConnectors();

    // Panels: the first row is dragged into place, the others follow below it.
    static void CreatePatchPanel(QString panelName, QString startNumber, QString connectorType,
                                 QString directionA, QString directionB, QString unitSystem,
                                 QString depth, QString width, QString rackUnits, QString quantity,
                                 bool checkDuplicates);
    static void CreateTermPanel(QString kind, QString panelName, QString startNumber,
                                QList<QString> types, QString directionA, QString directionB,
                                QString unitSystem, QString depth, QString width, QString rackUnits,
                                bool checkDuplicates);
    // Editing of drawn panels is not offered yet; these do nothing.
    static void RotatePanel();
    static void MovePanelName();
    static void HideShowPanelName();
    static void ChangePanelTextProperties();

    // Draws one rack view and lets the user place it.
    static void CreateRack(QString side, QString rackName, QString rackUnits, QString width,
                           QString depth, QString unitSystem, bool checkDuplicates);
    // Queue "FILLRACK\n" / "DRAWFREE\n" on the current document; they run as commands once the
    // calling handler has returned.
    static void FillRack();
    static void DrawFree();
    // Buttons of the Racks window that have no operation behind them.
    static void InsertRackDevice();
    static void ChangeDeviceView();
    static void MoveRackAttributes();
    static void CreateChassis(QString slotsDirection, QString slots, QString rows);

    // Fills the rack's views with the devices the user selects, from the start unit up.
    static void DrawFillRack(Rack rack, QString startUnit, QString viewCode);

    // Lines blocks up below ("Vertical") or to the right of a picked reference block.
    static void BlockAlign(QString type, double distance);

    // Numbers and marks the cables between picked outputs and inputs with the shape's markers.
    static void CreateFeather(QString shape, QString prefix, QString start, QString suffix,
                              bool twoLines, bool checkDuplicates);
    // Numbers the picked cable polylines at a reference block and labels both their ends.
    static void CreateLabel(QString prefix, QString start, QString suffix, QString side,
                            bool checkDuplicates);

    // Asks for a file and writes the equipment list (parameters and project attributes
    // already attached) or the cable list as a workbook; the save dialog has no parent.
    static void ExportEquipmentListToExcel(QList<EquipmentItem> items, QString projectDatabasePath);
    static void ExportCableListToExcel(QList<CableItem> items);

    // List edits of the schemes manager's tables, written into the drawing.
    static void DeleteSelectedEquipmentItems(QList<EquipmentItem> items);
    static void RenameSelectedEquipmentItems(QList<EquipmentItem> items);
    static void DeleteSelectedCableItems(QList<CableItem> cables);
    static void RenameSelectedCableItems(QList<CableItem> cables);
    static void DeleteSelectedAssignments(QList<Assignment> assignments);
};
