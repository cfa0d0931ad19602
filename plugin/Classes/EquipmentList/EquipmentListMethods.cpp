#include "Classes/EquipmentList/EquipmentListMethods.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Classes/Attributes/BlockAttributes.h"
#include "Classes/EquipmentList/AssignmentMerge.h"
#include "Classes/EquipmentList/BlockReferences.h"
#include "Classes/EquipmentList/BlockRowReaders.h"
#include "Classes/EquipmentList/BuildLookups.h"
#include "Classes/EquipmentList/CatalogueLookups.h"
#include "Classes/EquipmentList/ListBuild.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Records/Dimensions.h"
#include "GUI/SqliteMethods.h"

using zenta::OpenedObject;
using namespace zenta::equipmentlist;

namespace {

// The catalogue files as the builds read them.
CatalogueLookups catalogueLookups;

BuildLookups buildLookups(catalogueLookups);

AssignmentMerge assignmentMerge;

DeviceNotes deviceNotes;

// Blocks of the last build: room for as many this time, most likely, so nothing regrows.
size_t lastBlocks = 0;

// Room made on a first build at most, whatever the drawing holds.
constexpr size_t kMaxFirstBlocks = size_t(1) << 18;

// Blocks to make room for: those of the last build, or on a first build as many as the drawing
// could list (a listed block owns an attribute at least), so its tables do not regrow either.
size_t expectedBlocks()
{
    if (lastBlocks > 0)
        return lastBlocks;
    const AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    const Adesk::Int32 objects = db ? db->approxNumObjects() : 0;
    return objects > 0 ? std::min(static_cast<size_t>(objects) / 2, kMaxFirstBlocks) : 0;
}

void setDimensions(EquipmentItem& row, const Dimensions& size)
{
    row.Width = generalNumber(size.width);
    row.Height = generalNumber(size.height);
    row.Depth = generalNumber(size.depth);
}

// A row of `name` read from the block id by readRow(attributes, block, row); the row holds only
// the name when the block cannot be opened.
template <class ReadRow>
EquipmentItem namedRow(const QString& name, const AcDbObjectId& id, ReadRow readRow)
{
    EquipmentItem row;
    row.Sysname = name;
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
        return row;
    const BlockAttributes read(reference.get());
    readRow(read, reference.get(), row);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

Acad::ErrorStatus EquipmentListMethods::GetAllBlockReferences(std::vector<AcDbObjectId>& ids,
                                                              AcDbBlockTableRecord* space)
{
    ids.clear();
    std::vector<AcDbObjectId> found;
    const Acad::ErrorStatus es = forEachBlockReference(
        space, [&found](AcDbBlockReference* block) { found.push_back(block->objectId()); });
    if (es == Acad::eOk)
        ids = std::move(found);
    return es;
}

EquipmentItem EquipmentListMethods::HandleItem(const AcDbObjectId& id)
{
    QString sysname;
    QString patchName;
    QString termName;
    QString rackName;
    {
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
            return EquipmentItem();
        const BlockAttributes read(reference.get());
        sysname = attributeText(read, L"SYSNAME");
        if (sysname == QLatin1String(kNotFound))
            patchName = attributeText(read, L"PATCHNAME");
        if (sysname == QLatin1String(kNotFound) && patchName == QLatin1String(kNotFound))
            termName = attributeText(read, L"TERMNAME");
        if (sysname == QLatin1String(kNotFound) && patchName == QLatin1String(kNotFound)
            && termName == QLatin1String(kNotFound))
            rackName = attributeText(read, L"RACKNAME");
    }

    if (sysname != QLatin1String(kNotFound)) {
        EquipmentItem row = HandleDevice(sysname, id);
        setDimensions(row, SqliteMethods::GetDeviceDimensions(
                               SqliteMethods::GetLibraryDatabasePath(), "Full_Table",
                               row.Manufacturer.toStdString(), row.Model.toStdString()));
        return row;
    }
    if (patchName != QLatin1String(kNotFound))
        return HandlePatchPanel(patchName, id);
    if (termName != QLatin1String(kNotFound))
        return HandleTerminationPanel(termName, id);
    if (rackName != QLatin1String(kNotFound))
        return HandleRack(rackName, id);

    EquipmentItem row;
    row.Type = QStringLiteral("not_zenta");
    return row;
}

EquipmentItem EquipmentListMethods::HandleDevice(const QString& sysname, const AcDbObjectId& id)
{
    return namedRow(sysname, id,
                    [](const BlockAttributes& read, AcDbBlockReference*, EquipmentItem& row) {
                        readDevice(read, row);
                        // What the last list build found for the model.
                        const DeviceModel* model = buildLookups.knownModel(read(L"MODEL", true));
                        row.Description = model && model->described ? model->description
                                                                    : QStringLiteral("Description");
                    });
}

EquipmentItem EquipmentListMethods::HandlePatchPanel(const QString& name, const AcDbObjectId& id)
{
    return namedRow(name, id,
                    [](const BlockAttributes& read, AcDbBlockReference*, EquipmentItem& row) {
                        readPatchPanel(read, row);
                    });
}

EquipmentItem EquipmentListMethods::HandleTerminationPanel(const QString& name,
                                                           const AcDbObjectId& id)
{
    return namedRow(name, id,
                    [](const BlockAttributes& read, AcDbBlockReference*, EquipmentItem& row) {
                        readTerminationPanel(read, row);
                    });
}

EquipmentItem EquipmentListMethods::HandleRack(const QString& name, const AcDbObjectId& id)
{
    return namedRow(name, id, readRack);
}

QList<EquipmentItem> EquipmentListMethods::GetEquipmentListFromDrawing()
{
    const size_t blocks = expectedBlocks();
    buildLookups.startBuild(blocks);
    assignmentMerge.startBuild(blocks);
    ClearPanelConnectors();
    ListBuild build(buildLookups, assignmentMerge, deviceNotes, blocks);
    build.walk();
    // The merge takes the walk's last entities while the models are made.
    assignmentMerge.endWalk();
    buildLookups.resolve();
    buildLookups.endWalk(build.positions());
    lastBlocks = build.blocks();
    return build.finish();
}

void EquipmentListMethods::ClearCaches()
{
    buildLookups.forget();
    assignmentMerge.forget();
    lastBlocks = 0;
}
