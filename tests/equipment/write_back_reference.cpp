/*
 * Carries out three edits on the current drawing's block references: updating one equipment item's
 * location, IP and name, moving locations from one rack name to another, and erasing an item's
 * blocks. Each operation takes a write lock on the current document for its whole run and collects
 * the block references with GetAllBlockReferences. It then reads each reference into an
 * EquipmentItem with HandleItem, and opens a block for write only once that row matches. Nothing
 * is shared between calls, and each returns without writing when there is no current document or
 * the collection fails.
 */
#include "write_back_reference.h"

#include <vector>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/HostObjects/HostGuards.h"

namespace reference {

namespace {

// Rows with an empty Type, or the Type "not_zenta", are passed over by all three operations.
bool listedKind(const EquipmentItem& row)
{
    return !row.Type.isEmpty() && row.Type != "not_zenta";
}

// Picks the attribute that holds an item's name. "Device" must match exactly and the others match
// by substring, checked in this order, so "Patch Panel" gives PATCHNAME and "Rack Side" gives
// RACKNAME. Any other type gives nullptr, and such blocks take location and IP but no new name.
const wchar_t* nameTagFor(const QString& type)
{
    if (type == "Device")
        return L"SYSNAME";
    if (type.contains("Patch"))
        return L"PATCHNAME";
    if (type.contains("Termination"))
        return L"TERMNAME";
    if (type.contains("Rack"))
        return L"RACKNAME";
    return nullptr;
}

} // namespace

// A block matches on equal Sysname and equal Type, except that a "Rack Side" row also matches a
// "Rack" item, so renaming a rack reaches its side views too.
void UpdateEquipmentItem(const EquipmentItem& item, const std::string& newSysname)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    // The lock object lives to the end of the function, so every open and write below happens
    // under it.
    zenta::DocumentWriteLock lock(document);
    AutoCADLayers::AddDefaultLayers();
    std::vector<AcDbObjectId> ids;
    if (EquipmentListMethods::GetAllBlockReferences(ids, nullptr) != Acad::eOk)
        return;
    const bool rename = newSysname != CommonMethods::SysnameNotChanged;
    // Converted once before the walk and handed by pointer to every matching block.
    const std::vector<wchar_t> location = CommonMethods::QStringToWCharBuffer(item.Location);
    const std::vector<wchar_t> ip = CommonMethods::QStringToWCharBuffer(item.IP);
    const std::wstring newName = CommonMethods::Utf8ToWstring(newSysname);
    // Keeps the marker-text pass to one run per call: with three blocks named CAM all renamed,
    // ReplaceMTextPrefixByVariable still runs once.
    bool textsRenamed = false;
    for (const AcDbObjectId& id : ids) {
        const EquipmentItem row = EquipmentListMethods::HandleItem(id);
        if (!listedKind(row))
            continue;
        const bool sameType =
            row.Type == item.Type || (row.Type == "Rack Side" && item.Type == "Rack");
        if (row.Sysname != item.Sysname || !sameType)
            continue;
        bool renamed = false;
        {
            // Declared in an inner scope so its lifetime ends before the marker-text pass below
            // runs.
            zenta::OpenedObject<AcDbBlockReference> reference;
            // A block that cannot be opened for write is skipped with all its attributes as they
            // were, while the other matching blocks are still written.
            if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
                continue;
            // Location and IP are written whether or not a rename was asked for, and the results
            // are not checked.
            StaticGeometry::SetAttributeValue(reference.get(), L"LOCATION", location.data());
            StaticGeometry::SetAttributeValue(reference.get(), L"IP", ip.data());
            const wchar_t* tag = rename ? nameTagFor(row.Type) : nullptr;
            // renamed holds only when a name tag applies and SetAttributeValue returns true for
            // it, and only that starts the text pass.
            renamed =
                tag && StaticGeometry::SetAttributeValue(reference.get(), tag, newName.c_str());
        }
        // The texts follow the first block that took the new name.
        if (renamed && !textsRenamed) {
            textsRenamed = true;
            CableListMethods::ReplaceMTextPrefixByVariable(
                CommonMethods::formatQStringToAcString(item.Sysname), AcString(newName.c_str()));
        }
    }
}

// Unlike UpdateEquipmentItem, this matches on location alone, whatever the row's name or type. An
// empty oldLocation returns before any lock is taken.
void UpdateLocationInItems(const QString& newLocation, const QString& oldLocation)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document || oldLocation.isEmpty())
        return;
    zenta::DocumentWriteLock lock(document);
    std::vector<AcDbObjectId> ids;
    if (EquipmentListMethods::GetAllBlockReferences(ids, nullptr) != Acad::eOk)
        return;
    for (const AcDbObjectId& id : ids) {
        const EquipmentItem row = EquipmentListMethods::HandleItem(id);
        // LocationInRack decides which rows lie in the old rack, and the block is opened only
        // after that check.
        if (!listedKind(row) || !CommonMethods::LocationInRack(row.Location, oldLocation))
            continue;
        zenta::OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
        const std::vector<wchar_t> text = CommonMethods::QStringToWCharBuffer(
            CommonMethods::MoveLocationToRack(row.Location, oldLocation, newLocation));
        StaticGeometry::SetAttributeValue(reference.get(), L"LOCATION", text.data());
    }
}

// space is passed through to GetAllBlockReferences, which the other two operations call with
// nullptr. Type must match exactly here, with no "Rack Side" allowance, and onlyInRack further
// limits the match to rows whose inRack is set.
void RemoveEquipmentItem(const EquipmentItem& item, bool onlyInRack, AcDbBlockTableRecord* space)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    zenta::DocumentWriteLock lock(document);
    std::vector<AcDbObjectId> ids;
    if (EquipmentListMethods::GetAllBlockReferences(ids, space) != Acad::eOk)
        return;
    for (const AcDbObjectId& id : ids) {
        const EquipmentItem row = EquipmentListMethods::HandleItem(id);
        if (!listedKind(row) || row.Sysname != item.Sysname || row.Type != item.Type
            || (onlyInRack && !row.inRack))
            continue;
        zenta::OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
        // Graphics are marked modified only after a successful erase.
        if (reference->erase() == Acad::eOk)
            reference->recordGraphicsModified();
    }
}

} // namespace reference
