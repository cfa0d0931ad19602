// The module's entry from the host: load and unload messages, the command group "ZENTA" and
// the command functions.
#include "arxhost.h"

#include "Classes/AutoCAD/Aboc.h"
#include "Classes/Racks/RackMethods.h"
#include "GUI/BlocksAlign.h"
#include "GUI/EquipmentAssignment.h"
#include "GUI/FillRack.h"
#include "GUI/MarkCables.h"
#include "GUI/ModuleWindows.h"
#include "GUI/Panels.h"
#include "GUI/QORM.h"
#include "GUI/Racks.h"
#include "GUI/SafeExecute.h"
#include "GUI/SchemesManager.h"
#include "GUI/SettingsWindow.h"

#include <QFileInfo>
#include <QString>
#include <Qt>

#include <stdexcept>

#include <utility>

namespace {

const ACHAR* const kGroup = L"ZENTA";

// Opens a window of the module next to the host's own: parented to the host's active window,
// deleted when closed, remembered so that unloading can close it.
template <typename Window, typename... Args>
void OpenWindow(Args&&... args)
{
    Window* window = new Window(std::forward<Args>(args)...);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ModuleWindows::track(window);
    window->show();
}

void QormCommand()
{
    SafeExecute("QORM", [] { OpenWindow<QORM>(GetAcadMainWindow()); });
}

void SmCommand()
{
    SafeExecute("SchemesManager", [] {
        AcApDocument* document = acDocManagerPtr()->curDocument();
        if (!document)
            throw std::runtime_error("No active document.");
        const QFileInfo file(QString::fromWCharArray(document->fileName()));
        // A drawing never saved has no folder of its own; its project database would land in
        // whatever folder the host runs in, shared by every unsaved drawing.
        if (!file.isAbsolute())
            throw std::runtime_error("Save the drawing first.");
        OpenWindow<SchemesManager>(file.absolutePath() + "/", GetAcadMainWindow());
    });
}

void EquipmentAssignmentsCommand()
{
    SafeExecute("EquipmentAssignments",
                [] { OpenWindow<EquipmentAssignment>(GetAcadMainWindow()); });
}

void PanelsCommand()
{
    SafeExecute("CreatePanel", [] { OpenWindow<Panels>(GetAcadMainWindow()); });
}

void MarkCablesCommand()
{
    SafeExecute("MarkCables", [] { OpenWindow<MarkCables>(GetAcadMainWindow()); });
}

void AbocCommand()
{
    SafeExecute("ABOC", [] { Aboc::DrawAbocPolylines(); });
}

void SettingsCommand()
{
    SafeExecute("ZentaSettings", [] { OpenWindow<SettingsWindow>(GetAcadMainWindow()); });
}

void RacksCommand()
{
    SafeExecute("DrawRack", [] { OpenWindow<Racks>(GetAcadMainWindow()); });
}

void FillRackCommand()
{
    SafeExecute("FillRack", [] { OpenWindow<FillRack>(GetAcadMainWindow()); });
}

void DrawFreeCommand()
{
    SafeExecute("DrawFree", [] { RackMethods::DrawFree(); });
}

void BlocksAlignCommand()
{
    SafeExecute("ZENTABlocksAlign", [] { OpenWindow<BlocksAlign>(GetAcadMainWindow()); });
}

struct CommandRow
{
    const ACHAR* name; // global name, local name and the title of its error box
    AcRxFunctionPtr function;
};

// Every command of the module, in the order they are registered.
const CommandRow kCommandTable[] = {
    {L"QORM", QormCommand},
    {L"SchemesManager", SmCommand},
    {L"DrawRack", RacksCommand},
    {L"CreatePanel", PanelsCommand},
    {L"MarkCables", MarkCablesCommand},
    {L"EquipmentAssignments", EquipmentAssignmentsCommand},
    {L"FillRack", FillRackCommand},
    {L"DrawFree", DrawFreeCommand},
    {L"ZentaSettings", SettingsCommand},
    {L"ABOC", AbocCommand},
    {L"ZENTABlocksAlign", BlocksAlignCommand},
};

AcEdCommandStack* CommandStack()
{
    return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

AcRxDynamicLinker* DynamicLinker()
{
    return AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"));
}

void initApp()
{
    for (const CommandRow& row : kCommandTable) {
        // Looked up afresh for every command; a name that fails to register is simply absent.
        if (AcEdCommandStack* stack = CommandStack())
            stack->addCommand(kGroup, row.name, row.name, 0, row.function, nullptr, -1,
                              AcRxResourceInstance::empty(), nullptr);
    }
}

void unloadApp()
{
    // The windows' code leaves with the module, so they must not outlive it.
    ModuleWindows::deleteAll();
    if (AcEdCommandStack* stack = CommandStack())
        stack->removeGroup(kGroup);
}

} // namespace

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode
acrxEntryPoint(AcRx::AppMsgCode msg, void* appId)
{
    switch (msg) {
    case AcRx::kInitAppMsg:
        if (AcRxDynamicLinker* linker = DynamicLinker())
            linker->unlockApplication(appId);
        if (AcRxDynamicLinker* linker = DynamicLinker())
            linker->registerAppMDIAware(appId);
        initApp();
        break;
    case AcRx::kUnloadAppMsg:
        unloadApp();
        break;
    default:
        break;
    }
    return AcRx::kRetOK;
}
