#include "Classes/AutoCAD/DeviceRedraw.h"

#include "GUI/ChangeFilters.h"
#include "GUI/SqliteMethods.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/CreateDevice.h"
#include "Classes/AutoCAD/CreateFeather.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"

#include "arxhost.h"

#include <QDialog>

#include <algorithm>
#include <memory>

namespace {

using ConnectorCircle = CreateFeather::ConnectorCircle;

const wchar_t* const kWrongSelection = L"\nWrong selection. Operation stopped.\n";

// The marker circles of a picking session leave the drawing on every way out of the command,
// the last one first. Declared after the document lock, so they go while it is still held.
class MarkerCleanup
{
public:
    explicit MarkerCleanup(std::vector<ConnectorCircle>& picks) : m_picks(picks) {}
    ~MarkerCleanup()
    {
        // A copy to walk: RemoveCircle takes each record out of the list.
        const std::vector<ConnectorCircle> markers = m_picks;
        for (auto it = markers.rbegin(); it != markers.rend(); ++it)
            CreateFeather::RemoveCircle(m_picks, *it);
    }
    MarkerCleanup(const MarkerCleanup&) = delete;
    MarkerCleanup& operator=(const MarkerCleanup&) = delete;

private:
    std::vector<ConnectorCircle>& m_picks;
};

// The catalogue's current data under the placed device's name, location and address.
Device deviceFromCatalogue(const DeviceRedraw::CatalogueName& name, const EquipmentItem& item)
{
    Device device = SqliteMethods::GetDeviceInfo(name.manufacturer, "Full_Table", name.manufacturer,
                                                 name.model);
    device.sysname = item.Sysname.toStdString();
    device.location = item.Location.toStdString();
    device.ip = item.IP.toStdString();
    return device;
}

std::vector<SoftOption> softOptionsOf(const EquipmentItem& item)
{
    return std::vector<SoftOption>(item.softOptions.begin(), item.softOptions.end());
}

// One connector list entry of count 1 per pick, read against the one block: type, label and
// note of the picked unit ("No" for no picks).
std::string connectorText(AcDbBlockReference* reference, const std::vector<ConnectorCircle>& picks)
{
    std::string text = "No";
    for (const ConnectorCircle& pick : picks) {
        const ConnectorInfo info =
            StaticGeometry::GetConnectorInfo(reference, StaticGeometry::Point3dTo2d(pick.centre));
        if (text == "No")
            text.clear();
        else
            text += "\\";
        text += CommonMethods::AcStringToStdString(info.connectorLayer) + ":" + "1_"
                + CommonMethods::AcStringToStdString(info.connector) + "("
                + CommonMethods::AcStringToStdString(info.port);
    }
    return text;
}

} // namespace

DeviceRedraw::CatalogueName DeviceRedraw::ReadCatalogueName(const AcDbObjectId& blockReference,
                                                            const EquipmentItem& item)
{
    const CatalogueName fromItem{item.Manufacturer.toStdString(), item.Model.toStdString()};

    AcDbObjectId definitionId;
    {
        AcDbBlockReference* reference = nullptr;
        if (acdbOpenObject(reference, blockReference, AcDb::kForRead) != Acad::eOk
            || reference == nullptr)
            return fromItem;
        zenta::OpenedObject<AcDbBlockReference> opened(reference);
        definitionId = reference->blockTableRecord();
    }

    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, definitionId, AcDb::kForRead) != Acad::eOk || record == nullptr)
        return fromItem;
    zenta::OpenedObject<AcDbBlockTableRecord> definition(record);

    bool haveManufacturer = false;
    bool haveModel = false;
    CatalogueName fromBlock;
    const Acad::ErrorStatus walked =
        zenta::ForEachEntity(definition.get(), AcDb::kForRead, [&](AcDbEntity* entity) {
            const AcDbAttributeDefinition* constant = AcDbAttributeDefinition::cast(entity);
            // The variable MODEL definition holds "manufacturer model"; only the constants
            // count.
            if (constant == nullptr || !constant->isConstant())
                return;
            const std::wstring tag = constant->tagConst();
            const std::string text = CommonMethods::WstringToUtf8(constant->textStringConst());
            if (tag == L"MANUFACTURER" && !haveManufacturer) {
                fromBlock.manufacturer = text;
                haveManufacturer = !text.empty();
            } else if (tag == L"MODEL" && !haveModel) {
                fromBlock.model = text;
                haveModel = !text.empty();
            }
        });
    if (walked != Acad::eOk)
        return fromItem;
    return haveManufacturer && haveModel ? fromBlock : fromItem;
}

std::vector<HardOption> DeviceRedraw::CompleteHardOptions(const QList<HardOption>& readBack,
                                                          const CatalogueName& name,
                                                          bool withConnectors)
{
    std::vector<HardOption> completed;
    if (readBack.isEmpty())
        return completed;

    const std::vector<HardOption> rows =
        SqliteMethods::GetHardOptions(name.manufacturer, name.model);
    for (const HardOption& option : readBack) {
        HardOption full = option;
        // "No" adds no connectors and an empty Power adds 0 W when the catalogue lost the option.
        full.INs = "No";
        full.OUTs = "No";
        full.Power.clear();
        const auto row = std::find_if(rows.begin(), rows.end(), [&option](const HardOption& r) {
            return r.OptName == option.OptName;
        });
        if (row != rows.end()) {
            full.Manufacturer = row->Manufacturer;
            full.Model = row->Model;
            full.Comment = row->Comment;
            full.Power = row->Power;
            if (withConnectors) {
                full.INs = row->INs;
                full.OUTs = row->OUTs;
            }
        }
        completed.push_back(full);
    }
    return completed;
}

void DeviceRedraw::ChangeFiltersCommand()
{
    const AcDbObjectId id = CommonMethods::SelectSingleBlockReference();
    if (id.isNull()) {
        acutPrintf(kWrongSelection);
        return;
    }

    const EquipmentItem item = EquipmentListMethods::HandleItem(id);
    if (item.Type != QLatin1String("Device"))
        return;

    ChangeFilters dialog(nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QList<QString> types = dialog.GetSelectedTypes();

    const CatalogueName name = ReadCatalogueName(id, item);
    const Device device = deviceFromCatalogue(name, item);
    // The options bring their connectors and power again, as when the device was placed.
    CreateDevice::DrawDevice(device, types, false,
                             CompleteHardOptions(item.hardOptions, name, true), softOptionsOf(item),
                             false, "1");
}

void DeviceRedraw::ChangeConnectorsCommand()
{
    AcApDocument* document = acDocManager->curDocument();
    if (document == nullptr)
        return;
    zenta::DocumentWriteLock lock(document);

    std::vector<ConnectorCircle> picks;
    MarkerCleanup cleanup(picks);

    CreateFeather::MainNative(0, 255, picks,
                              L"Select the connectors on the input side and press Enter");
    CreateFeather::MainNative(255, 0, picks,
                              L"Select the connectors on the output side and press Enter");

    std::vector<ConnectorCircle> inputs;
    std::vector<ConnectorCircle> outputs;
    for (const ConnectorCircle& pick : picks)
        (pick.side == 1 ? inputs : outputs).push_back(pick);
    if (inputs.empty() && outputs.empty())
        return;

    // Every pick is read against one block, so picks on another block would name connectors
    // that are not there.
    const AcDbObjectId firstBlock = picks.front().blockRefId;
    const bool oneBlock =
        std::all_of(picks.begin(), picks.end(),
                    [&firstBlock](const ConnectorCircle& p) { return p.blockRefId == firstBlock; });
    if (!oneBlock) {
        acutPrintf(kWrongSelection);
        return;
    }

    const AcDbObjectId blockId =
        outputs.size() < inputs.size() ? inputs.front().blockRefId : outputs.front().blockRefId;
    const EquipmentItem item = EquipmentListMethods::HandleItem(blockId);
    if (item.Type != QLatin1String("Device"))
        return;

    std::string inputText;
    std::string outputText;
    {
        AcDbBlockReference* reference = nullptr;
        if (acdbOpenObject(reference, blockId, AcDb::kForRead) != Acad::eOk || reference == nullptr)
            return;
        // Closed as soon as its connector texts are read: the placement below needs none of it.
        zenta::OpenedObject<AcDbBlockReference> opened(reference);
        inputText = connectorText(reference, inputs);
        outputText = connectorText(reference, outputs);
    }

    const CatalogueName name = ReadCatalogueName(blockId, item);
    Device device = deviceFromCatalogue(name, item);
    device.inputs = inputText;
    device.outputs = outputText;
    // The picks already hold the options' connectors; the options add their power only.
    CreateDevice::DrawDevice(device, {}, false, CompleteHardOptions(item.hardOptions, name, false),
                             softOptionsOf(item), false, "1");
}
