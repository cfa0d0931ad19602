/*
 * Forwards each request of the module's windows to the routine that draws or edits the drawing, or
 * to the update check or the Excel export. Most members are one call, and they pass the window's
 * strings on without converting them. FillRack and DrawFree run nothing themselves: through
 * queueOnCurrentDocument they put a command line on the current document, and that command runs
 * once the calling handler has returned. The export members pass nullptr as the parent of their
 * save dialog. The list-edit members hand the schemes manager's selections to SchemesListEdits.
 */
#include "GUI/autocad_create.h"

#include "Classes/AutoCAD/Assignments.h"
#include "Classes/AutoCAD/AutoCADBlocksAlign.h"
#include "Classes/AutoCAD/CreateDevice.h"
#include "Classes/AutoCAD/CreateFeather.h"
#include "Classes/AutoCAD/CreateLabel.h"
#include "Classes/AutoCAD/CreatePatch.h"
#include "Classes/AutoCAD/CreateRack.h"
#include "Classes/AutoCAD/CreateTerm.h"
#include "Classes/AutoCAD/DeviceRedraw.h"
#include "Classes/Excel/ExcelExport.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Racks/RackMethods.h"
#include "Classes/Schemes/SchemesListEdits.h"
#include "GUI/UpdateCheck.h"

namespace {

// Queues a command line on the current document; the host runs it after the caller returns.
void queueOnCurrentDocument(const wchar_t* text)
{
    // With no current document, for example when every drawing is closed, nothing is queued and
    // the request is dropped without a message.
    AcApDocument* document = acDocManager->curDocument();
    if (document == nullptr)
        return;
    // The lock holds the document for writing while the string is queued, and its destructor
    // releases it when the function returns.
    zenta::DocumentWriteLock lock(document);
    // The callers' strings end in "\n", which the host takes as Enter. The flags ask the host to
    // activate the document, not to wrap up an inactive one, and to echo the text on the command
    // line.
    acDocManager->sendStringToExecute(document, text, true, false, true);
}

} // namespace

void AutoCAD_Create::CheckUpdates()
{
    UpdateCheck::Run();
}

int AutoCAD_Create::CreateZentaDevice(Device& device, const QList<QString>& filters,
                                      bool checkSysname, QString quantity)
{
    // The two brace arguments are default-constructed values and the true flag is fixed, so only
    // the device, the filters, the name check and the quantity change from call to call.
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

void AutoCAD_Create::CreatePatchPanel(QString panelName, QString startNumber, QString connectorType,
                                      QString directionA, QString directionB, QString unitSystem,
                                      QString depth, QString width, QString rackUnits,
                                      QString quantity, bool checkDuplicates)
{
    // All sizes, numbers and directions arrive as the window's text and are passed through
    // unchanged.
    CreatePatch::CreatePatchPanel(panelName, startNumber, connectorType, directionA, directionB,
                                  unitSystem, depth, width, rackUnits, quantity, checkDuplicates);
}

void AutoCAD_Create::CreateTermPanel(QString kind, QString panelName, QString startNumber,
                                     QList<QString> types, QString directionA, QString directionB,
                                     QString unitSystem, QString depth, QString width,
                                     QString rackUnits, bool checkDuplicates)
{
    CreateTerm::CreateTermPanel(kind, panelName, startNumber, types, directionA, directionB,
                                unitSystem, depth, width, rackUnits, checkDuplicates);
}

void AutoCAD_Create::RotatePanel()
{
}

void AutoCAD_Create::MovePanelName()
{
}

void AutoCAD_Create::HideShowPanelName()
{
}

void AutoCAD_Create::ChangePanelTextProperties()
{
}

// The leading "::" on the call is needed: inside this class, a bare CreateRack would name this
// member rather than the drawing class. CreateFeather and CreateLabel below do the same.
void AutoCAD_Create::CreateRack(QString side, QString rackName, QString rackUnits, QString width,
                                QString depth, QString unitSystem, bool checkDuplicates)
{
    ::CreateRack::DrawRack(side, rackName, rackUnits, width, depth, unitSystem, checkDuplicates);
}

void AutoCAD_Create::FillRack()
{
    // "FILLRACK" is the registered command that opens the FillRack window. DrawFillRack is the
    // member that fills a rack.
    queueOnCurrentDocument(L"FILLRACK\n");
}

void AutoCAD_Create::DrawFree()
{
    // "DRAWFREE" is the registered command whose body is RackMethods::DrawFree, so that routine
    // runs as a host command and not inside the window's handler.
    queueOnCurrentDocument(L"DRAWFREE\n");
}

void AutoCAD_Create::InsertRackDevice()
{
}

void AutoCAD_Create::ChangeDeviceView()
{
}

void AutoCAD_Create::MoveRackAttributes()
{
}

void AutoCAD_Create::CreateChassis(QString /*slotsDirection*/, QString /*slots*/, QString /*rows*/)
{
}

void AutoCAD_Create::BlockAlign(QString type, double distance)
{
    AutoCADBlocksAlign::BlockAlign(type, distance);
}

void AutoCAD_Create::DrawFillRack(Rack rack, QString startUnit, QString viewCode)
{
    // The rack arrives by value, so the routine works on the caller's copy of the record.
    RackMethods::FillRack(rack, startUnit, viewCode);
}

void AutoCAD_Create::CreateFeather(QString shape, QString prefix, QString start, QString suffix,
                                   bool twoLines, bool checkDuplicates)
{
    ::CreateFeather::DrawFeather(shape, prefix, start, suffix, twoLines, checkDuplicates);
}

void AutoCAD_Create::CreateLabel(QString prefix, QString start, QString suffix, QString side,
                                 bool checkDuplicates)
{
    ::CreateLabel::CreateCableLabel(prefix, start, suffix, side, checkDuplicates);
}

void AutoCAD_Create::ExportEquipmentListToExcel(QList<EquipmentItem> items,
                                                QString projectDatabasePath)
{
    // projectDatabasePath is passed on unchanged to the exporter, which receives it together with
    // the items.
    ExcelExport::CreateExcelEquipmentList(items, projectDatabasePath, nullptr);
}

void AutoCAD_Create::ExportCableListToExcel(QList<CableItem> items)
{
    ExcelExport::CreateExcelCableList(items, nullptr);
}

void AutoCAD_Create::DeleteSelectedEquipmentItems(QList<EquipmentItem> items)
{
    // This member and the four below it hand over the table's selection as it was taken when the
    // call was made.
    SchemesListEdits::DeleteEquipmentItems(items);
}

void AutoCAD_Create::RenameSelectedEquipmentItems(QList<EquipmentItem> items)
{
    SchemesListEdits::RenameEquipmentItems(items);
}

void AutoCAD_Create::DeleteSelectedCableItems(QList<CableItem> cables)
{
    SchemesListEdits::DeleteCableItems(cables);
}

void AutoCAD_Create::RenameSelectedCableItems(QList<CableItem> cables)
{
    SchemesListEdits::RenameCableItems(cables);
}

void AutoCAD_Create::DeleteSelectedAssignments(QList<Assignment> assignments)
{
    SchemesListEdits::DeleteAssignments(assignments);
}
