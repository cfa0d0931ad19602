// The module's entry from the host: load and unload messages, the command group "ZENTA" and
// the command functions.
#include "arxhost.h"

#include "Classes/Cables/Aboc.h"
#include "Classes/Platform/ResourceName.h"
#include "Classes/Platform/WideText.h"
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
    ModuleWindows::placeOnScreen(window);
    window->show();
}

template <typename Window>
void OpenWindowOverHost()
{
    OpenWindow<Window>(GetAcadMainWindow());
}

void OpenSchemesManager()
{
    AcApDocument* document = acDocManagerPtr()->curDocument();
    if (!document)
        throw std::runtime_error("No active document.");
    const QString name = WideText(document->fileName());
    const QFileInfo file(name);
    // A drawing never saved has no folder of its own; its project database would land in
    // whatever folder the host runs in, shared by every unsaved drawing. So would a name that
    // Qt takes for a resource.
    if (!file.isAbsolute() || zenta::IsResourceName(name))
        throw std::runtime_error("Save the drawing first.");
    OpenWindow<SchemesManager>(file.absolutePath() + "/", GetAcadMainWindow());
}

// The host calls a command without arguments, so each command is its own instance: its body
// runs inside the error wrapper, whose box is titled with the command's name.
template <const ACHAR* Name, void (*Body)()>
void Command()
{
    SafeExecute(WideText(Name), Body);
}

struct CommandRow
{
    const ACHAR* name; // global name, local name and the title of its error box
    AcRxFunctionPtr function;
};

template <const ACHAR* Name, void (*Body)()>
constexpr CommandRow Row()
{
    return {Name, Command<Name, Body>};
}

constexpr ACHAR kQorm[] = L"QORM";
constexpr ACHAR kSchemesManager[] = L"SchemesManager";
constexpr ACHAR kDrawRack[] = L"DrawRack";
constexpr ACHAR kCreatePanel[] = L"CreatePanel";
constexpr ACHAR kMarkCables[] = L"MarkCables";
constexpr ACHAR kEquipmentAssignments[] = L"EquipmentAssignments";
constexpr ACHAR kFillRack[] = L"FillRack";
constexpr ACHAR kDrawFree[] = L"DrawFree";
constexpr ACHAR kZentaSettings[] = L"ZentaSettings";
constexpr ACHAR kAboc[] = L"ABOC";
constexpr ACHAR kBlocksAlign[] = L"ZENTABlocksAlign";

// In registration order: each command opens a window or runs a routine at once.
const CommandRow kCommandTable[] = {
    Row<kQorm, OpenWindowOverHost<QORM>>(),
    Row<kSchemesManager, OpenSchemesManager>(),
    Row<kDrawRack, OpenWindowOverHost<Racks>>(),
    Row<kCreatePanel, OpenWindowOverHost<Panels>>(),
    Row<kMarkCables, OpenWindowOverHost<MarkCables>>(),
    Row<kEquipmentAssignments, OpenWindowOverHost<EquipmentAssignment>>(),
    Row<kFillRack, OpenWindowOverHost<FillRack>>(),
    Row<kDrawFree, RackMethods::DrawFree>(),
    Row<kZentaSettings, OpenWindowOverHost<SettingsWindow>>(),
    Row<kAboc, Aboc::DrawAbocPolylines>(),
    Row<kBlocksAlign, OpenWindowOverHost<BlocksAlign>>(),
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
