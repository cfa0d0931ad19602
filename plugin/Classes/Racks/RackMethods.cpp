#include "Classes/Racks/RackMethods.h"

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "arxhost.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADBlocksAlign.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/HostObjects/NewEntities.h"
#include "Classes/Jigs/Jigs.h"
#include "Classes/Platform/WideText.h"
#include "Classes/Racks/RackFillBlocks.h"
#include "GUI/SqliteMethods.h"

using zenta::OpenedObject;

namespace {

// One rack unit in drawing units (a drawing unit is 10 mm).
const double unitSize = 4.4;
const char* const kKeepName = "zenta_sysname_not_changed";

// Rack units already taken by the fill in progress (and by the side copy of free placement).
int units = 0;

QString attributeText(AcDbBlockReference* reference, const wchar_t* tag)
{
    return WideText(StaticGeometry::GetAttributeValue(reference, tag, true));
}

// A decimal number of a text; text that is no finite number counts as 0.
double number(const QString& text)
{
    const double value = text.toDouble();
    return std::isfinite(value) ? value : 0;
}

bool isPanel(const EquipmentItem& item)
{
    return item.Type.contains("Panel");
}

// The drawn sizes of a device or panel, in drawing units.
struct DeviceSizes
{
    double H = 0; // height
    double W = 0; // width
    double D = 0; // depth
    double t = 0; // height of the name text
};

DeviceSizes sizesOf(const EquipmentItem& item)
{
    DeviceSizes sizes;
    if (isPanel(item)) {
        // Rack units and inches, in this order of operations so that whole units stay whole.
        sizes.H = number(item.Height) / 10 * 44;
        sizes.W = number(item.Width) / 10 * 25.4;
    } else {
        sizes.H = number(item.Height) / 10;
        sizes.W = number(item.Width) / 10;
    }
    QString depth = item.Depth.trimmed();
    double millimetres = 0;
    if (depth.contains('"')) {
        depth.remove('"');
        millimetres = number(depth) * 25.4;
    } else {
        millimetres = number(depth);
    }
    sizes.D = millimetres / 10;
    if (isPanel(item) && sizes.D == 0)
        sizes.D = 8;
    sizes.t = sizes.W < 12 ? 1.8 : 2.5;
    return sizes;
}

// Rack units a device takes up, counted to the next whole unit.
int unitsTaken(const DeviceSizes& sizes)
{
    const double taken = std::ceil(sizes.H / unitSize);
    return taken > 0 && taken < 1e6 ? static_cast<int>(taken) : 0;
}

// What one rack view does with a view code.
struct ViewPlan
{
    bool receives = false;
    bool side = false;
    bool againstRear = false; // side view: the device stands against the right (rear) line
    QString word;             // the view word of the location text
};

ViewPlan planFor(const QString& code, const QString& rackView)
{
    ViewPlan plan;
    if (rackView == "FRONT") {
        plan.receives = code == "F" || code == "FS" || code == "FR" || code == "FRS";
        plan.word = rackView;
    } else if (rackView == "REAR") {
        plan.receives = code == "R" || code == "RS" || code == "FR" || code == "FRS";
        plan.word = rackView;
    } else if (rackView == "SIDE") {
        plan.side = true;
        if (code == "S" || code == "SDF") {
            plan.receives = true;
            plan.word = "SIDE";
        } else if (code == "FS" || code == "FRS") {
            plan.receives = true;
            plan.word = "FRONT";
        } else if (code == "RS") {
            plan.receives = true;
            plan.word = "REAR";
        }
        plan.againstRear = code == "RS" || code == "SDF";
    }
    return plan;
}

// A view of the rack that receives a device, with its base point and frame width.
struct ReceivingView
{
    AcDbObjectId id;
    QString rackView;
    ViewPlan plan;
    AcGePoint3d base;
    double frameWidth = 0;
};

// The lower end of the left side of a rack frame: where unit 1 starts.
AcGePoint3d GetLowerXCoordinate(AcDbBlockReference* rackReference)
{
    if (rackReference == nullptr)
        return AcGePoint3d::kOrigin;
    zenta::ExplodedEntities pieces;
    if (rackReference->explode(pieces.items()) != Acad::eOk)
        return AcGePoint3d::kOrigin;
    std::vector<AcGePoint3d> lowerEnds;
    for (int i = 0; i < pieces.items().length(); ++i) {
        const AcDbLine* line = AcDbLine::cast(static_cast<AcDbEntity*>(pieces.items()[i]));
        if (line == nullptr)
            continue;
        const AcGePoint3d start = line->startPoint();
        const AcGePoint3d end = line->endPoint();
        if (std::fabs(start.x - end.x) >= 1e-6)
            continue;
        lowerEnds.push_back(start.y < end.y ? start : end);
    }
    if (lowerEnds.size() != 2)
        return AcGePoint3d::kOrigin;
    return lowerEnds[0].x < lowerEnds[1].x ? lowerEnds[0] : lowerEnds[1];
}

AcGePoint3d baseAndWidthOf(const AcDbObjectId& rackId, double* frameWidth)
{
    OpenedObject<AcDbBlockReference> rack;
    if (acdbOpenObject(rack.slot(), rackId, AcDb::kForRead) != Acad::eOk)
        return AcGePoint3d::kOrigin;
    if (frameWidth)
        *frameWidth = AutoCADBlocksAlign::GetDistanceBetweenLeftAndRightVerticalLines(rack.get());
    return GetLowerXCoordinate(rack.get());
}

// The views of the rack that receive a device under the code, in model-space order, measured
// once for the whole fill: a fill draws into them and never moves them.
std::vector<ReceivingView> receivingViews(const RackFillBlocks& blocks, const QString& rackName,
                                          const QString& code)
{
    std::vector<ReceivingView> views;
    for (const RackFillBlocks::Block& view : blocks.viewsOf(rackName)) {
        ReceivingView receiving;
        receiving.plan = planFor(code, view.rackView);
        if (!receiving.plan.receives)
            continue;
        receiving.id = view.id;
        receiving.rackView = view.rackView;
        receiving.base = baseAndWidthOf(view.id, &receiving.frameWidth);
        views.push_back(receiving);
    }
    return views;
}

// The border of a device in one view: W wide in front and rear views, D wide otherwise.
std::vector<AcDbEntity*>& DrawRackDevice(std::vector<AcDbEntity*>& entities,
                                         const EquipmentItem& item, const std::string& viewWord)
{
    const DeviceSizes sizes = sizesOf(item);
    const double x = viewWord == "FRONT" || viewWord == "REAR" ? sizes.W : sizes.D;
    auto* border = new AcDbPolyline();
    border->addVertexAt(0, AcGePoint2d(0, 0));
    border->addVertexAt(1, AcGePoint2d(0, sizes.H));
    border->addVertexAt(2, AcGePoint2d(x, sizes.H));
    border->addVertexAt(3, AcGePoint2d(x, 0));
    border->setClosed(true);
    border->setLayer(L"RackDeviceBorder");
    entities.push_back(border);
    return entities;
}

// The attribute definitions of a rack-device block, appended in their order; returns their
// tags in that order.
std::vector<std::wstring> appendDeviceAttributes(AcDbBlockTableRecord* record,
                                                 const EquipmentItem& item, bool nameVisible)
{
    const DeviceSizes sizes = sizesOf(item);
    const AcGePoint3d centre(sizes.W / 2, sizes.H / 2 - sizes.t / 2, 0);
    const AcGePoint3d corner(0, 3, 0);
    std::vector<std::wstring> tags;
    auto add = [&](const AcGePoint3d& at, const std::string& layer, const std::string& tag,
                   const QString& text, double height, bool invisible) {
        zenta::AppendAndClose(record, CommonMethods::AttributeAdd(
                                          at, layer, tag, text.toStdString(), height, invisible));
        tags.push_back(CommonMethods::Utf8ToWstring(tag));
    };

    const bool device = item.Type == "Device";
    const bool patch = item.Type == "Patch Panel";
    const std::string nameTag = device ? "SYSNAME" : patch ? "PATCHNAME" : "TERMNAME";
    add(centre, "RackDeviceSysname", nameTag, item.Sysname, sizes.t, !nameVisible);
    add(corner, "RackDeviceProperties", "LOCATION", item.Location, 3.5, true);
    add(corner, "RackDeviceProperties", "RACK", QString(), 3.5, true);
    if (device) {
        add(centre, "RackDeviceProperties", "MODEL", item.Manufacturer + " " + item.Model, 3.5,
            true);
        add(corner, "RackDeviceProperties", "IP", item.IP, 3.5, true);
        add(corner, "RackDeviceProperties", "USER", "Yes", 3.5, true);
        add(corner, "RackDeviceProperties", "POWER", item.Power, 3.5, true);
        for (int i = 0; i < item.hardOptions.size(); ++i)
            add(corner, "Comment", "HARD OPTION " + std::to_string(i + 1),
                QString::fromStdString(item.hardOptions[i].OptName), 2, true);
        for (int i = 0; i < item.softOptions.size(); ++i)
            add(corner, "Comment", "OPTION " + std::to_string(i + 1),
                QString::fromStdString(item.softOptions[i].OptName), 1, true);
    } else {
        const std::string prefix = patch ? "PATCH" : "TERM";
        add(corner, "RackDeviceProperties", prefix + "WIDTH", item.Width, 3.5, true);
        add(corner, "RackDeviceProperties", prefix + "HEIGHT", item.Height, 3.5, true);
        add(corner, "RackDeviceProperties", prefix + "DEPTH", item.Depth, 3.5, true);
    }
    return tags;
}

// A new rack-device definition named after the item, with its border and attribute
// definitions; the null id when the host refuses the definition. The block table is open for
// write and is closed on every path.
AcDbObjectId buildDeviceBlock(AcDbDatabase* db, AcDbBlockTable* table, const EquipmentItem& item,
                              const std::string& borderView, bool nameVisible,
                              std::vector<std::wstring>& tags)
{
    AcDbBlockTableRecord* record = CommonMethods::CreateUniqueBlock(db, item.Sysname, table);
    if (record == nullptr) {
        // The table is closed already and nothing was built.
        acutPrintf(L"\nCannot create the block definition. Operation stopped.\n");
        return AcDbObjectId();
    }
    OpenedObject<AcDbBlockTable> tableGuard(table);
    OpenedObject<AcDbBlockTableRecord> recordGuard(record);
    zenta::NewEntities entities;
    DrawRackDevice(entities.items(), item, borderView);
    entities.AppendAllAndClose(record);
    tags = appendDeviceAttributes(record, item, nameVisible);
    return record->objectId();
}

// A reference of the definition at the point in model space (open for write), with its
// attributes; the null id when model space does not take it.
AcDbObjectId insertDeviceBlock(AcDbBlockTableRecord* modelSpace, const AcDbObjectId& blockId,
                               const AcGePoint3d& at, const std::vector<std::wstring>& tags)
{
    auto* reference = new AcDbBlockReference(at, blockId);
    reference->setDatabaseDefaults(modelSpace->database());
    if (modelSpace->appendAcDbEntity(reference) != Acad::eOk) {
        delete reference;
        return AcDbObjectId();
    }
    OpenedObject<AcDbBlockReference> referenceGuard(reference);
    CommonMethods::UpdateAttributes(tags, reference, modelSpace, blockId);
    return reference->objectId();
}

// Draws the device into the receiving views at the current unit offset and returns the new
// references. Only a copy that stands gives the item its location (the last one drawn); the
// offset advances once when any was drawn.
std::vector<AcDbObjectId> BlockItself(const Rack& rack, const QString& startUnit,
                                      const std::vector<ReceivingView>& views, EquipmentItem& item)
{
    std::vector<AcDbObjectId> drawn;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (db == nullptr || CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForWrite) != Acad::eOk)
        return drawn;

    const DeviceSizes sizes = sizesOf(item);
    const double start = number(startUnit);
    const int unitNumber = units + startUnit.toInt();
    for (const ReceivingView& view : views) {
        AcGePoint3d at(view.base.x, view.base.y + (start - 1 + units) * unitSize, 0);
        if (view.plan.side && view.plan.againstRear)
            at.x = view.base.x + view.frameWidth - sizes.D;
        EquipmentItem placed = item;
        placed.Location =
            rack.name + ", Unit " + QString::number(unitNumber) + ", " + view.plan.word;

        AcDbBlockTable* table = nullptr;
        if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk)
            break;
        std::vector<std::wstring> tags;
        const AcDbObjectId blockId = buildDeviceBlock(
            db, table, placed, view.plan.side ? "SIDE" : view.rackView.toStdString(),
            !view.plan.side, tags);
        if (blockId.isNull())
            continue; // this view stays without the device; the others go on
        const AcDbObjectId reference = insertDeviceBlock(modelSpace.get(), blockId, at, tags);
        if (reference.isNull())
            continue;
        item.Location = placed.Location;
        drawn.push_back(reference);
    }
    if (!drawn.empty())
        units += unitsTaken(sizes);
    return drawn;
}

// One rack-device block at a point, the name always visible; the new reference, or the null id
// when none was drawn. The item takes the location only with a copy that stands.
AcDbObjectId BlockItselfDrawFree(EquipmentItem& item, AcGePoint2d point,
                                 const std::string& viewWord, const std::string& location)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (db == nullptr || CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId();
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId();
    EquipmentItem placed = item;
    placed.Location = QString::fromStdString(location);
    std::vector<std::wstring> tags;
    const AcDbObjectId blockId = buildDeviceBlock(db, table, placed, viewWord, true, tags);
    if (blockId.isNull())
        return AcDbObjectId();
    const AcDbObjectId reference =
        insertDeviceBlock(modelSpace.get(), blockId, AcGePoint3d(point.x, point.y, 0), tags);
    if (!reference.isNull())
        item.Location = placed.Location;
    return reference;
}

// The block the user drags to place a device freely: its outline, origin at the lower left.
AcDbObjectId CreateTempRectangleBlock(double width, double height)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    if (db == nullptr || db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId();
    AcDbBlockTableRecord* record =
        CommonMethods::CreateUniqueBlock(db, "drawfree_temp_rectangle", table);
    if (record == nullptr)
        return AcDbObjectId();
    OpenedObject<AcDbBlockTable> tableGuard(table);
    OpenedObject<AcDbBlockTableRecord> recordGuard(record);
    auto* outline = new AcDbPolyline();
    outline->setDatabaseDefaults(db);
    outline->addVertexAt(0, AcGePoint2d(0, 0));
    outline->addVertexAt(1, AcGePoint2d(0, height));
    outline->addVertexAt(2, AcGePoint2d(width, height));
    outline->addVertexAt(3, AcGePoint2d(width, 0));
    outline->setClosed(true);
    zenta::AppendAndClose(record, outline);
    return record->objectId();
}

// The unit of a rack view under a point: counted from 1 at the base point, nearest whole unit.
double unitUnder(const AcGePoint2d& point, const AcGePoint3d& base)
{
    return 1 + std::round((point.y - base.y) / unitSize);
}

// Calls visit with each block reference of model space that names a rack (RACKNAME), in
// model-space order, until visit returns false.
void forEachRackView(
    const std::function<bool(const AcDbObjectId&, AcDbBlockReference*, const QString& name)>& visit)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return;
    OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForRead) != Acad::eOk)
        return;
    zenta::ForEachEntity<AcDbBlockReference>(
        modelSpace.get(), AcDb::kForRead, [&](AcDbBlockReference* reference) {
            // Entities that are no block reference never reach here.
            const QString name = attributeText(reference, L"RACKNAME");
            if (name == QLatin1String("not_found"))
                return true;
            return visit(reference->objectId(), reference, name);
        });
}

// The first rack view (in model-space order) whose extents hold the point at one of its units.
AcDbObjectId CheckIfDeviceIsInsideRack(AcGePoint2d& point)
{
    AcDbObjectId found;
    forEachRackView([&](const AcDbObjectId& id, AcDbBlockReference* reference, const QString&) {
        AcDbExtents extents;
        if (reference->getGeomExtents(extents) != Acad::eOk)
            return true;
        const AcDbExtents2d box(StaticGeometry::Point3dTo2d(extents.minPoint()),
                                StaticGeometry::Point3dTo2d(extents.maxPoint()));
        if (!StaticGeometry::IsPointInsideExtents2d(point, box))
            return true;
        // The name above the frame and the caption below it belong to no unit.
        const double unit = unitUnder(point, GetLowerXCoordinate(reference));
        // A rack without a size has no units to drop into.
        if (unit >= 1 && unit <= RackUnits(attributeText(reference, L"SIZE"))) {
            found = id;
            return false;
        }
        return true;
    });
    return found;
}

bool isFillable(const EquipmentItem& item)
{
    return item.Type == "Device" || item.Type == "Patch Panel" || item.Type == "Termination Panel";
}

// The item of a selected block as EquipmentListMethods::HandleItem reads it, its catalogue
// dimensions taken from the action's look-up.
EquipmentItem itemOf(const AcDbObjectId& id, const RackFillBlocks& blocks,
                     SqliteMethods::DimensionsLookup& dimensions)
{
    const RackFillBlocks::Block* block = blocks.find(id);
    if (block == nullptr)
        return EquipmentListMethods::HandleItem(id);
    if (block->type == "Device") {
        EquipmentItem item = EquipmentListMethods::HandleDevice(block->sysname, id);
        const Dimensions size =
            dimensions.get("Full_Table", item.Manufacturer.toStdString(), item.Model.toStdString());
        item.Width = QString::asprintf("%g", size.width);
        item.Height = QString::asprintf("%g", size.height);
        item.Depth = QString::asprintf("%g", size.depth);
        return item;
    }
    if (block->type == "Patch Panel")
        return EquipmentListMethods::HandlePatchPanel(block->sysname, id);
    if (block->type == "Termination Panel")
        return EquipmentListMethods::HandleTerminationPanel(block->sysname, id);
    // Racks and foreign blocks are never drawn; their kind is all the caller asks.
    EquipmentItem other;
    other.Type = block->type;
    other.Sysname = block->sysname;
    return other;
}

// The new copies of a device stand: its older copies in racks leave the drawing.
void replaceCopies(RackFillBlocks& blocks, const EquipmentItem& item,
                   const std::vector<AcDbObjectId>& drawn, const std::vector<AcDbObjectId>& older)
{
    for (const AcDbObjectId& id : drawn) {
        RackFillBlocks::Block copy;
        copy.id = id;
        copy.type = item.Type;
        copy.sysname = item.Sysname;
        copy.inRack = true;
        blocks.added(copy);
    }
    EquipmentListMethods::EraseBlocks(older);
    blocks.erased(older);
}

// Carries a placed device's location to all its blocks and to the cable ends that name it, as
// UpdateEquipmentItem and UpdateCableItem do, over the blocks walked once and a cable list read
// once per action.
class LocationWriteBack
{
public:
    explicit LocationWriteBack(const RackFillBlocks& blocks) : m_blocks(blocks) {}

    void write(const EquipmentItem& item)
    {
        const std::vector<wchar_t> location = CommonMethods::QStringToWCharBuffer(item.Location);
        const std::vector<wchar_t> ip = CommonMethods::QStringToWCharBuffer(item.IP);
        for (const AcDbObjectId& id : m_blocks.blocksOf(item.Type, item.Sysname, false)) {
            OpenedObject<AcDbBlockReference> reference;
            if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
                continue;
            StaticGeometry::SetAttributeValue(reference.get(), L"LOCATION", location.data());
            StaticGeometry::SetAttributeValue(reference.get(), L"IP", ip.data());
        }
        // An unnamed device names no cable end.
        if (item.Sysname.isEmpty())
            return;
        if (!m_cablesRead) {
            m_placements.clear();
            m_cables = CableListMethods::GetCableList(m_placements);
            m_cablesRead = true;
        }
        for (CableItem& cable : m_cables) {
            if (cable.SysnameIn != item.Sysname && cable.SysnameOut != item.Sysname)
                continue;
            CableListMethods::UpdateCableItem(m_placements, cable, item, kKeepName, kKeepName);
            // The list as a new read would give it.
            if (cable.SysnameIn == item.Sysname)
                cable.LocationIn = item.Location;
            if (cable.SysnameOut == item.Sysname)
                cable.LocationOut = item.Location;
        }
        // A location holding the report data's separator reads back otherwise.
        if (item.Location.contains('|'))
            m_cablesRead = false;
    }

private:
    const RackFillBlocks& m_blocks;
    bool m_cablesRead = false;
    QMap<QString, CableListMethods::CablePlacement> m_placements;
    QList<CableItem> m_cables;
};

} // namespace

QList<Rack> RackMethods::GetRacksFromDrawing()
{
    QList<Rack> racks;
    forEachRackView(
        [&racks](const AcDbObjectId&, AcDbBlockReference* reference, const QString& name) {
            Rack rack;
            rack.name = name;
            rack.size = attributeText(reference, L"SIZE");
            rack.view = attributeText(reference, L"RACKVIEW");
            racks.append(rack);
            return true;
        });
    return racks;
}

void RackMethods::FillRack(Rack rack, QString startUnit, QString viewCode)
{
    AcApDocument* document = acDocManager->curDocument();
    if (document == nullptr)
        return;
    zenta::DocumentWriteLock lock(document);
    AutoCADLayers::AddDefaultLayers();

    const std::vector<AcDbObjectId> selected = CommonMethods::SelectMultipleBlockReferences();
    units = 0;
    if (selected.empty())
        return;
    // One walk for the whole fill; what the fill changes is noted as it goes.
    RackFillBlocks blocks;
    blocks.read();
    const std::vector<ReceivingView> views = receivingViews(blocks, rack.name, viewCode);
    SqliteMethods::DimensionsLookup dimensions;
    LocationWriteBack writeBack(blocks);
    std::set<QString> handled;
    for (const AcDbObjectId& id : selected) {
        EquipmentItem item = itemOf(id, blocks, dimensions);
        if (!isFillable(item))
            continue;
        if (!handled.insert(item.Sysname).second)
            continue;
        // A device no view receives keeps its copies and its location.
        if (views.empty())
            continue;
        const std::vector<AcDbObjectId> older = blocks.blocksOf(item.Type, item.Sysname, true);
        const std::vector<AcDbObjectId> drawn = BlockItself(rack, startUnit, views, item);
        // Nothing drawn (the host refused the block name): copies and location stay as they are.
        if (drawn.empty())
            continue;
        replaceCopies(blocks, item, drawn, older);
        writeBack.write(item);
    }
}

void RackMethods::DrawFree()
{
    AcApDocument* document = acDocManager->curDocument();
    if (document == nullptr)
        return;
    zenta::DocumentWriteLock lock(document);
    AutoCADLayers::AddDefaultLayers();

    const AcDbObjectId picked = CommonMethods::SelectSingleBlockReference();
    EquipmentItem item = EquipmentListMethods::HandleItem(picked);
    if (!isPanel(item) && item.Type != "Device")
        return;
    const DeviceSizes sizes = sizesOf(item);

    const AcDbObjectId rectangleId = CreateTempRectangleBlock(sizes.W, sizes.H);
    if (rectangleId.isNull()) {
        acutPrintf(L"\nCannot create the block definition. Operation stopped.\n");
        return;
    }
    AcGePoint3d dropped;
    AcDbBlockReference* rectangle = DeviceJig::InsertBlockWithJig(rectangleId, dropped);
    if (rectangle == nullptr) {
        acutPrintf(L"\nOperation has been cancelled.");
        return;
    }
    // Only the drop point is needed; the dragged outline leaves the drawing at once.
    rectangle->erase();
    rectangle->close();
    AcGePoint2d point(dropped.x, dropped.y);

    RackFillBlocks blocks;
    blocks.read();
    const std::vector<AcDbObjectId> older = blocks.blocksOf(item.Type, item.Sysname, true);
    std::vector<AcDbObjectId> drawn;

    const AcDbObjectId rackId = CheckIfDeviceIsInsideRack(point);
    if (!rackId.isNull()) {
        const EquipmentItem rackItem = EquipmentListMethods::HandleItem(rackId);
        QString rackView;
        AcGePoint3d base;
        {
            OpenedObject<AcDbBlockReference> rackReference;
            if (acdbOpenObject(rackReference.slot(), rackId, AcDb::kForRead) == Acad::eOk) {
                rackView = attributeText(rackReference.get(), L"RACKVIEW");
                base = GetLowerXCoordinate(rackReference.get());
            }
        }
        const QString unit = QString::number(unitUnder(point, base), 'g', 6);
        QString viewWord;
        if (rackView.contains("FRONT"))
            viewWord = "FRONT";
        else if (rackView.contains("REAR"))
            viewWord = "REAR";
        else if (rackView.contains("SIDE"))
            viewWord = "SIDE";
        const QString location = rackItem.Sysname + ", Unit " + unit + ", " + viewWord;
        const AcDbObjectId copy =
            BlockItselfDrawFree(item, point, viewWord.toStdString(), location.toStdString());
        // Without the copy the command stops: no side copy, nothing erased, nothing written.
        if (copy.isNull())
            return;
        drawn.push_back(copy);

        // The same unit in the rack's side view, against the front or the rear line.
        units = 0;
        if (viewWord == "FRONT" || viewWord == "REAR") {
            Rack rack;
            rack.name = rackItem.Sysname;
            EquipmentItem sideItem = item;
            const std::vector<AcDbObjectId> side = BlockItself(
                rack, unit, receivingViews(blocks, rack.name, viewWord == "FRONT" ? "S" : "SDF"),
                sideItem);
            drawn.insert(drawn.end(), side.begin(), side.end());
        }
    } else {
        const AcDbObjectId copy = BlockItselfDrawFree(item, point, "FRONT", "");
        if (copy.isNull())
            return;
        drawn.push_back(copy);
    }
    replaceCopies(blocks, item, drawn, older);
    LocationWriteBack(blocks).write(item);
}
