/*
 * Renames and deletes equipment items one at a time, after first checking each item for any object
 * its edit writes that sits on a locked layer. Rename drops the refused items and takes or
 * generates the new names. It then runs firstRefusedCable, which works out every cable's new ends
 * and locations without writing; if one cable is not accepted, Rename returns with that cable
 * before any renameOne call. Otherwise renameOne applies the renames in list order, passing
 * through temporary names when a new name is still held by a later item. Delete reads the cables
 * and their markers once, checks every item for locks, then removes the unlocked items with their
 * cables.
 */
#include "plain_list_edits.h"

#include <QMap>
#include <QPair>
#include <QSet>

#include <memory>
#include <string>
#include <utility>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/CableList/CableReportData.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Schemes/EquipmentRenames.h"
#include "Classes/Schemes/RefusalPhrases.h"
#include "arxhost.h"

namespace plainedits {

namespace {

// Passed unchanged as the fixed argument to every UpdateCableItem call in renameOne.
const char* const kKeep = "zenta_sysname_not_changed";
using Placements = QMap<QString, CableListMethods::CablePlacement>;
using Identity = EquipmentListMethods::BlockIdentity;

bool isRack(const EquipmentItem& item)
{
    return item.Type == QLatin1String("Rack");
}

// An empty sysname never matches, so cables with a blank end are never counted among an unnamed
// item's cables.
bool hasEndAt(const CableItem& cable, const QString& sysname)
{
    return !sysname.isEmpty() && (cable.SysnameIn == sysname || cable.SysnameOut == sysname);
}

// A block typed Rack Side matches an item of type Rack; every other pair must match exactly.
bool sameType(const QString& blockType, const QString& itemType)
{
    return blockType == itemType
           || (blockType == QLatin1String("Rack Side") && itemType == QLatin1String("Rack"));
}

// ---- Refusals: a layer that is locked ------------------------------------------------

bool layerLocked(const AcDbEntity* entity)
{
    // If the layer record cannot be opened, the entity counts as unlocked, so an unreadable layer
    // never refuses an edit.
    AcDbLayerTableRecord* layer = nullptr;
    if (acdbOpenObject(layer, entity->layerId(), AcDb::kForRead) != Acad::eOk || !layer)
        return false;
    const bool locked = layer->isLocked();
    layer->close();
    return locked;
}

bool entityLocked(const AcDbObjectId& id)
{
    // As in layerLocked, an id that cannot be opened counts as unlocked; an opened entity is
    // closed again before returning.
    AcDbEntity* entity = nullptr;
    if (acdbOpenObject(entity, id, AcDb::kForRead) != Acad::eOk)
        return false;
    const bool locked = layerLocked(entity);
    entity->close();
    return locked;
}

// Whether the block, or one of its attributes with a tag of `tags`, lies on a locked layer.
bool blockLocked(const AcDbObjectId& id, const std::vector<std::wstring>& tags)
{
    // A reference that cannot be opened counts as unlocked; otherwise its own layer is checked
    // first, and a locked block skips the attribute walk.
    AcDbBlockReference* reference = nullptr;
    if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk)
        return false;
    bool locked = layerLocked(reference);
    std::unique_ptr<AcDbObjectIterator> it(reference->attributeIterator());
    // The loop stops at the first lock found; attributes that fail to open are skipped, and each
    // attribute that opened is closed before the next step.
    for (it->start(); !it->done() && !locked; it->step()) {
        AcDbAttribute* attribute = nullptr;
        if (acdbOpenObject(attribute, it->objectId(), AcDb::kForRead) != Acad::eOk)
            continue;
        const std::wstring tag(attribute->tagConst());
        for (const std::wstring& wanted : tags)
            locked = locked || (tag == wanted && layerLocked(attribute));
        attribute->close();
    }
    reference->close();
    return locked;
}

// Every entity of model space, open for read while visited.
template <class Visit>
void forEachEntity(Visit visit)
{
    // If model space cannot be opened, nothing is visited and callers see no entities.
    zenta::OpenedObject<AcDbBlockTableRecord> space;
    if (CommonMethods::GetModelSpace(space, acdbHostApplicationServices()->workingDatabase(),
                                     AcDb::kForRead)
        != Acad::eOk)
        return;
    zenta::ForEachEntity(space.get(), AcDb::kForRead, visit);
}

bool beginsWithName(const std::wstring& contents, const std::wstring& name)
{
    // rfind from position 0 is a prefix test. For name CAM1, contents starting with CAM1 followed
    // by a space or the MText paragraph break \P match; CAM10 does not, because CAM1 must be
    // followed directly by one of the two separators.
    for (const std::wstring separator : {L" ", L"\\P"})
        if (!contents.empty() && contents.rfind(name + separator, 0) == 0)
            return true;
    return false;
}

// Whether an object the rename of the item writes lies on a locked layer.
bool renameRefused(const EquipmentItem& item)
{
    // An item without a name has no cables nor contents; its blocks count.
    const QString& name = item.Sysname;
    bool refused = false;
    // Walks every block identity once; refused accumulates through ||, so once it is true no
    // further lock lookups are made.
    EquipmentListMethods::VisitBlockIdentities([&](const AcDbObjectId& id, Identity&& row) {
        const wchar_t* tag = EquipmentListMethods::NameTag(row.type);
        // The block carrying the item's name, of a matching type and with a known name tag, is
        // checked on the name tag and on its LOCATION and IP attributes.
        if (row.sysname == name && sameType(row.type, item.Type) && tag)
            refused = refused || blockLocked(id, {tag, L"LOCATION", L"IP"});
        // For a named rack, every zenta block whose location lies in the rack also has its
        // LOCATION attribute checked.
        if (isRack(item) && !name.isEmpty() && row.type != QLatin1String("not_zenta")
            && CommonMethods::LocationInRack(row.location, name))
            refused = refused || blockLocked(id, {L"LOCATION"});
    });
    if (name.isEmpty())
        return refused;
    const std::wstring wideName = name.toStdWString();
    forEachEntity([&](AcDbEntity* entity) {
        const AcDbMText* text = AcDbMText::cast(entity);
        if (!text)
            return;
        // Cable markers whose text begins with the name plus a separator are judged by the MText's
        // own layer.
        if (CableReportData::MarkerNumbersOf(entity)
            && beginsWithName(text->contentsConst(), wideName))
            refused = refused || layerLocked(entity);
        // For a rack, report rows whose in or out location lies in the rack are checked as well.
        const auto row = CableReportData::ReportRowOf(entity);
        if (row && isRack(item)
            && (CommonMethods::LocationInRack(row->LocationIn, name)
                || CommonMethods::LocationInRack(row->LocationOut, name)))
            refused = refused || layerLocked(entity);
    });
    // Cable objects are checked only for non-rack items. The cable list is read afresh here, which
    // fills placements with each cable number's objects.
    if (!isRack(item)) {
        Placements placements;
        for (const CableItem& cable : CableListMethods::GetCableList(placements))
            if (hasEndAt(cable, name))
                for (const AcDbObjectId& id : placements[cable.CableNumber].objects)
                    refused = refused || entityLocked(id);
    }
    return refused;
}

// ---- Renames, one item after another ----------------------------------------------------

QString firstRefusedCable(const QList<EquipmentItem>& current, const QList<QString>& newNames,
                          const Placements& placements)
{
    // Goes through the cables in the key order of the QMap and applies all renames at once to a
    // copy of each cable. The first cable whose report does not accept its new data is returned by
    // number.
    for (auto it = placements.cbegin(); it != placements.cend(); ++it) {
        const CableItem& before = it->item;
        CableItem after = before;
        // The items' current locations are copied fresh for each cable, because the rack renames
        // below rewrite them as the loop goes.
        QList<QString> locations;
        for (const EquipmentItem& record : current)
            locations.append(record.Location);
        bool changed = false;
        // newNames must be at least as long as current; k pairs each item with its new name.
        for (int k = 0; k < current.size(); ++k) {
            const QString& old = current.at(k).Sysname;
            const QString& name = newNames.at(k);
            // A rack moves every cable location lying in it to the new rack name, and also moves
            // the locations of later items. Example: rack R1 at k=0 is renamed R2, and device D at
            // k=1 is located in R1. D's location is moved into R2 before D's cable ends take it.
            if (isRack(current.at(k))) {
                for (QString* location : {&after.LocationOut, &after.LocationIn}) {
                    if (CommonMethods::LocationInRack(*location, old)) {
                        *location = CommonMethods::MoveLocationToRack(*location, old, name);
                        changed = true;
                    }
                }
                for (int j = k + 1; j < locations.size(); ++j)
                    if (CommonMethods::LocationInRack(locations[j], old))
                        locations[j] = CommonMethods::MoveLocationToRack(locations[j], old, name);
                continue;
            }
            // Ends are matched against the unchanged cable, so an end that an earlier item renamed
            // is still matched by its original name only.
            if (!hasEndAt(before, old))
                continue;
            changed = true;
            // A matched end takes the new name and the item's location, as earlier rack renames
            // have adjusted it.
            if (before.SysnameOut == old) {
                after.SysnameOut = name;
                after.LocationOut = locations.at(k);
            }
            if (before.SysnameIn == old) {
                after.SysnameIn = name;
                after.LocationIn = locations.at(k);
            }
        }
        // Cables that no rename touches are never checked.
        if (changed && !CableListMethods::ReportAccepted(*it, after))
            return it.key();
    }
    // Empty means every changed cable was accepted.
    return QString();
}

// The item is taken by value, so setting its Sysname to oldName (a temporary name in Rename's
// second pass) never alters the caller's record.
void renameOne(EquipmentItem item, const QString& oldName, const QString& newName)
{
    item.Sysname = oldName;
    bool renamed = false;
    item =
        EquipmentListMethods::UpdateEquipmentItemFromDrawing(item, newName.toStdString(), &renamed);
    // When the drawing reports no rename, locations and cables are left alone.
    if (!renamed)
        return;
    // A rack's rename is carried to the locations of items and cables; cable ends are not updated
    // by name for it.
    if (isRack(item)) {
        EquipmentListMethods::UpdateLocationInItems(item, newName, oldName);
        CableListMethods::UpdateCableLocations(oldName.toStdString(), newName.toStdString());
        return;
    }
    if (oldName.isEmpty())
        return;
    // The cable list is read again for each item, so cables changed by an earlier rename are seen
    // as they now stand.
    Placements placements;
    for (const CableItem& cable : CableListMethods::GetCableList(placements))
        if (hasEndAt(cable, oldName))
            CableListMethods::UpdateCableItem(placements, cable, item, kKeep,
                                              newName.toStdString());
}

// Collects the names held by zenta blocks that are not among the items being renamed; a rack
// record also covers its Rack Side blocks. Rename passes the result to NewSysnames.
QSet<QString> keptNames(const QList<EquipmentItem>& records)
{
    QSet<QPair<QString, QString>> renamed;
    for (const EquipmentItem& record : records) {
        renamed.insert({record.Sysname, record.Type});
        if (isRack(record))
            renamed.insert({record.Sysname, QStringLiteral("Rack Side")});
    }
    QSet<QString> kept;
    EquipmentListMethods::VisitBlockIdentities([&](const AcDbObjectId&, Identity&& row) {
        if (row.type != QLatin1String("not_zenta") && !row.sysname.isEmpty()
            && !renamed.contains({row.sysname, row.type}))
            kept.insert(row.sysname);
    });
    return kept;
}

} // namespace

// given is indexed by each item's position in items, so it must hold at least one name per item.
// Refused items are skipped, and their names are dropped together with them.
Outcome Rename(const QList<EquipmentItem>& items, const QString& base, const QString& number,
               const QList<QString>* given)
{
    Outcome outcome;
    zenta::DocumentWriteLock lock(acDocManager->curDocument());
    QList<EquipmentItem> records;
    QList<QString> givenNames;
    for (int k = 0; k < items.size(); ++k) {
        if (renameRefused(items.at(k))) {
            outcome.refused.append(RefusalPhrases::Item(items.at(k).Sysname));
            continue;
        }
        records.append(items.at(k));
        if (given)
            givenNames.append(given->at(k));
    }
    // If every item was refused, nothing further is read or changed.
    if (records.isEmpty())
        return outcome;
    // Generated names are asked for exactly one per kept record; the drawing's kept names are
    // gathered only when number is not empty.
    const QList<QString> newNames =
        given ? givenNames
              : EquipmentRenames::NewSysnames(base, number, static_cast<int>(records.size()),
                                              number.isEmpty() ? QSet<QString>()
                                                               : keptNames(records));
    // Locations are read into a copy, so records still holds the listed items for renameOne.
    QList<EquipmentItem> current = records;
    EquipmentListMethods::ReadCurrentLocations(current);
    Placements placements;
    CableListMethods::GetCableList(placements);
    // A refused cable ends the whole rename before any renameOne call.
    outcome.refusedCable = firstRefusedCable(current, newNames, placements);
    if (!outcome.refusedCable.isEmpty())
        return outcome;

    // An overlap is a new name equal to the current name of a later record, which still holds that
    // name when the earlier record is renamed. Earlier records have already moved off their names.
    // Example: A,B to B,C overlaps, while A,B to C,A does not.
    bool overlap = false;
    for (int k = 0; k < records.size(); ++k)
        for (int j = k + 1; j < records.size(); ++j)
            overlap =
                overlap || (newNames.at(k) == records.at(j).Sysname && !newNames.at(k).isEmpty());
    if (!overlap) {
        for (int k = 0; k < records.size(); ++k)
            renameOne(records.at(k), records.at(k).Sysname, newNames.at(k));
        return outcome;
    }
    // For A,B to B,C: A becomes zenta~renaming~0~ and B becomes zenta~renaming~1~, then those
    // become B and C.
    const auto temporary = [](int k) { return QString("zenta~renaming~%1~").arg(k); };
    for (int k = 0; k < records.size(); ++k)
        renameOne(records.at(k), records.at(k).Sysname, temporary(k));
    for (int k = 0; k < records.size(); ++k)
        renameOne(records.at(k), temporary(k), newNames.at(k));
    return outcome;
}

// Every item is checked for locks before any is deleted, so no refusal depends on deletions made
// for another item.
QStringList Delete(const QList<EquipmentItem>& items)
{
    QStringList refused;
    zenta::DocumentWriteLock lock(acDocManager->curDocument());
    // Read once, before anything is deleted.
    Placements placements;
    const QList<CableItem> cables = CableListMethods::GetCableList(placements);
    // What erasing a cable erases: its markers and the texts that store its number.
    QMap<QString, QList<AcDbObjectId>> cableObjects;
    // Maps each cable number to its markers and to the MText entities storing it; a marker that
    // carries several numbers is listed under each of them.
    forEachEntity([&](AcDbEntity* entity) {
        if (const auto numbers = CableReportData::MarkerNumbersOf(entity))
            for (const std::wstring& number : *numbers)
                cableObjects[QString::fromStdWString(number)].append(entity->objectId());
        if (AcDbMText::cast(entity))
            if (const auto stored = CableReportData::StoredNumberOf(entity))
                cableObjects[QString::fromStdWString(*stored)].append(entity->objectId());
    });
    QList<bool> kept;
    for (const EquipmentItem& item : items) {
        bool locked = false;
        // Here only blocks of exactly the item's name and type count; Rack Side is not matched to
        // Rack.
        EquipmentListMethods::VisitBlockIdentities([&](const AcDbObjectId& id, Identity&& row) {
            if (row.type != QLatin1String("not_zenta") && row.sysname == item.Sysname
                && row.type == item.Type)
                locked = locked || entityLocked(id);
        });
        // A cable with an end at the item counts as locked if any of its mapped objects is; a
        // number with no mapped objects adds nothing.
        for (const CableItem& cable : cables)
            if (hasEndAt(cable, item.Sysname))
                for (const AcDbObjectId& id : cableObjects.value(cable.CableNumber))
                    locked = locked || entityLocked(id);
        // kept runs parallel to items.
        kept.append(locked);
        if (locked)
            refused.append(item.Sysname);
    }
    for (int k = 0; k < items.size(); ++k) {
        if (kept.at(k))
            continue;
        const EquipmentItem& item = items.at(k);
        EquipmentListMethods::RemoveEquipmentItem(item, false, nullptr);
        // Cables come from the list read at the start; each one with an end at the deleted item is
        // removed by number, both its objects and its report MText.
        for (const CableItem& cable : cables) {
            if (!hasEndAt(cable, item.Sysname))
                continue;
            const AcString number = CommonMethods::formatQStringToAcString(cable.CableNumber);
            CableListMethods::RemoveObjectsByCableNumber(number);
            CableListMethods::RemoveMTextIfCableNumberAndReportXData(number);
        }
    }
    return refused;
}

} // namespace plainedits
