// EquipmentListMethods: what list edits write back into the drawing's blocks.
#include "Classes/EquipmentList/EquipmentListMethods.h"

#include <QHash>
#include <QPair>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Attributes/BlockAttributes.h"
#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/BlockReferences.h"
#include "Classes/EquipmentList/BlockRowReaders.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/HostObjects/WriteProbes.h"
#include "Classes/Platform/WideText.h"

using zenta::DocumentWriteLock;
using zenta::OpenedObject;
using zenta::equipmentlist::attributeText;
using zenta::equipmentlist::forEachBlockReference;

namespace {

std::function<void(const EquipmentItem&)> updateProbe;

// The attribute that carries a block's own system name, chosen by the block's row type.
const wchar_t* nameTagFor(const QString& type)
{
    if (type == QLatin1String("Device"))
        return L"SYSNAME";
    if (type.contains(QLatin1String("Patch")))
        return L"PATCHNAME";
    if (type.contains(QLatin1String("Termination")))
        return L"TERMNAME";
    if (type.contains(QLatin1String("Rack")))
        return L"RACKNAME";
    return nullptr;
}

// Neither the catalogues nor the rack's measure play a part in a block's identity.
using BlockIdentity = EquipmentListMethods::BlockIdentity;

BlockIdentity identify(const BlockAttributes& read)
{
    BlockIdentity row;
    const auto name = [&row](const std::wstring* text, const QString& type) {
        row.type = type;
        row.sysname = WideText(*text);
    };
    if (const std::wstring* sysname = read(L"SYSNAME", true)) {
        name(sysname, QStringLiteral("Device"));
        row.location = attributeText(read, L"LOCATION");
        row.ip = attributeText(read, L"IP");
        row.inRack = read(L"RACK", true) != nullptr;
    } else if (const std::wstring* patchName = read(L"PATCHNAME", true)) {
        name(patchName, QStringLiteral("Patch Panel"));
        row.location = attributeText(read, L"LOCATION");
        row.inRack = read(L"RACK", true) != nullptr;
    } else if (const std::wstring* termName = read(L"TERMNAME", true)) {
        name(termName, QStringLiteral("Termination Panel"));
        row.location = attributeText(read, L"LOCATION");
        row.inRack = read(L"RACK", true) != nullptr;
    } else if (const std::wstring* rackName = read(L"RACKNAME", true)) {
        // The view as the list row reads it: a leading byte order mark does not count.
        row.rackView = attributeText(read, L"RACKVIEW");
        name(rackName, zenta::equipmentlist::rackType(row.rackView));
    } else {
        row.type = QStringLiteral("not_zenta");
    }
    return row;
}

// Whether the equipment list shows a row for the block (as the list build keeps it, duplicates
// aside).
bool isListedBlock(const BlockIdentity& row)
{
    return row.type != QLatin1String("not_zenta") && row.type != QLatin1String("Rack Side")
           && !(row.inRack && row.type.contains(QLatin1String("Panel")));
}

// Calls visit(id, identity) for every block reference of space (null: model space of the
// working database), in the record's order: one walk, each block's attributes read once.
template <class Visit>
Acad::ErrorStatus visitBlockIdentities(AcDbBlockTableRecord* space, Visit visit)
{
    BlockAttributes attributes;
    return forEachBlockReference(space, [&](AcDbBlockReference* block) {
        attributes.read(block);
        visit(block->objectId(), identify(attributes));
    });
}

EquipmentItem asRow(const BlockIdentity& identity)
{
    EquipmentItem row;
    row.Type = identity.type;
    row.Sysname = identity.sysname;
    row.Location = identity.location;
    row.IP = identity.ip;
    row.inRack = identity.inRack;
    return row;
}

// UpdateEquipmentItem; with `current`, Location and IP come from the first listed block of the
// item's Sysname and Type. A rename is whole or nothing: when one of the blocks cannot take the
// new name, no block is written and `renamed` stays false. The item as written.
EquipmentItem updateBlocks(EquipmentItem item, const std::string& newSysname, bool current,
                           bool* renamedAny = nullptr)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return item;
    DocumentWriteLock lock(document);

    try {
        AutoCADLayers::AddDefaultLayers();

        // The item's blocks, found in one walk before anything changes.
        std::vector<std::pair<AcDbObjectId, BlockIdentity>> matches;
        bool listedSeen = false;
        const Acad::ErrorStatus walked =
            visitBlockIdentities(nullptr, [&](const AcDbObjectId& id, BlockIdentity&& row) {
                if (row.sysname != item.Sysname || row.type == QLatin1String("not_zenta"))
                    return;
                if (current && !listedSeen && row.type == item.Type && isListedBlock(row)) {
                    listedSeen = true;
                    item.Location = row.location;
                    item.IP = row.ip;
                }
                const bool sameType = row.type == item.Type
                                      || (row.type == QLatin1String("Rack Side")
                                          && item.Type == QLatin1String("Rack"));
                if (sameType)
                    matches.emplace_back(id, std::move(row));
            });
        if (walked != Acad::eOk)
            return item;

        // A rename is whole or nothing: no block is written when one cannot take the name.
        const bool rename = newSysname != CommonMethods::SysnameNotChanged;
        if (rename) {
            for (const auto& [id, row] : matches) {
                const wchar_t* tag = nameTagFor(row.type);
                if (tag && WriteProbes::Block(id, tag, {}).refused())
                    return item;
            }
        }
        const std::vector<wchar_t> location = CommonMethods::QStringToWCharBuffer(item.Location);
        const std::vector<wchar_t> ip = CommonMethods::QStringToWCharBuffer(item.IP);
        const std::wstring newName = CommonMethods::Utf8ToWstring(newSysname);
        bool textsRenamed = false;

        for (const auto& [id, row] : matches) {
            bool renamed = false;
            {
                OpenedObject<AcDbBlockReference> reference;
                if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk
                    || !reference)
                    continue;
                if (updateProbe)
                    updateProbe(asRow(row));
                StaticGeometry::SetAttributeValue(reference.get(), L"LOCATION", location.data());
                StaticGeometry::SetAttributeValue(reference.get(), L"IP", ip.data());
                const wchar_t* tag = rename ? nameTagFor(row.type) : nullptr;
                renamed =
                    tag && StaticGeometry::SetAttributeValue(reference.get(), tag, newName.c_str());
            }
            // The cable ends follow only a block that took the new name (a block on a locked
            // layer keeps the old one), and once per rename: a new name that starts with the
            // old one must not be applied twice.
            if (renamed && !textsRenamed) {
                textsRenamed = true;
                if (renamedAny)
                    *renamedAny = true;
                CableListMethods::ReplaceMTextPrefixByVariable(
                    CommonMethods::formatQStringToAcString(item.Sysname),
                    AcString(newName.c_str()));
            }
        }
    } catch (const std::exception& e) {
        const std::wstring message = CommonMethods::Utf8ToWstring(e.what());
        acutPrintf(L"\nException in UpdateEquipmentItem: %ls", message.c_str());
    } catch (...) {
        acutPrintf(L"\nUnknown non-std exception in UpdateEquipmentItem.");
    }
    return item;
}

} // namespace

EquipmentListMethods::BlockIdentity EquipmentListMethods::IdentifyBlock(const BlockAttributes& read)
{
    return identify(read);
}

const wchar_t* EquipmentListMethods::NameTag(const QString& type)
{
    return nameTagFor(type);
}

bool EquipmentListMethods::IsListedBlock(const BlockIdentity& identity)
{
    return isListedBlock(identity);
}

Acad::ErrorStatus EquipmentListMethods::VisitBlockIdentities(
    const std::function<void(const AcDbObjectId&, BlockIdentity&&)>& visit)
{
    return visitBlockIdentities(nullptr, visit);
}

void EquipmentListMethods::SetUpdateProbeForTesting(std::function<void(const EquipmentItem&)> probe)
{
    updateProbe = std::move(probe);
}

void EquipmentListMethods::UpdateEquipmentItem(EquipmentItem item, std::string newSysname)
{
    updateBlocks(std::move(item), newSysname, false);
}

EquipmentItem EquipmentListMethods::UpdateEquipmentItemFromDrawing(EquipmentItem item,
                                                                   const std::string& newSysname,
                                                                   bool* renamed)
{
    if (renamed)
        *renamed = false;
    return updateBlocks(std::move(item), newSysname, true, renamed);
}

void EquipmentListMethods::EraseBlocks(const std::vector<AcDbObjectId>& blocks)
{
    // Also for a caller at work on a database without a document: it holds what lock it needs.
    DocumentWriteLock lock(acDocManager->curDocument());
    for (const AcDbObjectId& id : blocks) {
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
        if (reference->erase() == Acad::eOk)
            reference->recordGraphicsModified();
    }
}

void EquipmentListMethods::ReadCurrentLocations(QList<EquipmentItem>& items)
{
    QHash<QPair<QString, QString>, QList<qsizetype>> wanted;
    for (qsizetype i = 0; i < items.size(); ++i)
        wanted[qMakePair(items.at(i).Sysname, items.at(i).Type)].append(i);
    visitBlockIdentities(nullptr, [&](const AcDbObjectId&, BlockIdentity&& row) {
        if (wanted.isEmpty() || !isListedBlock(row))
            return;
        const auto found = wanted.constFind(qMakePair(row.sysname, row.type));
        if (found == wanted.constEnd())
            return;
        for (qsizetype i : *found) {
            items[i].Location = row.location;
            items[i].IP = row.ip;
        }
        wanted.erase(found);
    });
}

void EquipmentListMethods::UpdateLocationInItems(EquipmentItem /*item*/, QString newLocation,
                                                 QString oldLocation)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    DocumentWriteLock lock(document);

    // No rack has an empty name; an empty old name would claim every blank location.
    if (oldLocation.isEmpty())
        return;

    std::vector<std::pair<AcDbObjectId, QString>> moves;
    const Acad::ErrorStatus walked =
        visitBlockIdentities(nullptr, [&](const AcDbObjectId& id, BlockIdentity&& row) {
            if (row.type != QLatin1String("not_zenta")
                && CommonMethods::LocationInRack(row.location, oldLocation))
                moves.emplace_back(
                    id, CommonMethods::MoveLocationToRack(row.location, oldLocation, newLocation));
        });
    if (walked != Acad::eOk)
        return;

    for (const auto& [id, moved] : moves) {
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
        const std::vector<wchar_t> text = CommonMethods::QStringToWCharBuffer(moved);
        StaticGeometry::SetAttributeValue(reference.get(), L"LOCATION", text.data());
    }
}

void EquipmentListMethods::RemoveEquipmentItem(EquipmentItem item, bool onlyInRack,
                                               AcDbBlockTableRecord* space)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    DocumentWriteLock lock(document);

    std::vector<AcDbObjectId> erased;
    const Acad::ErrorStatus walked =
        visitBlockIdentities(space, [&](const AcDbObjectId& id, BlockIdentity&& row) {
            if (row.type == QLatin1String("not_zenta") || row.sysname != item.Sysname
                || row.type != item.Type || (onlyInRack && !row.inRack))
                return;
            erased.push_back(id);
        });
    if (walked != Acad::eOk)
        return;
    EraseBlocks(erased);
}
