// EquipmentListMethods: what list edits write back into the drawing's blocks.
#include "Classes/EquipmentList/EquipmentListMethods.h"

#include <QHash>
#include <QPair>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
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

// Why the block, or one of its attributes that a rename writes, cannot be opened for write;
// empty when all can. `what` names the block ("CAM1", "SW1 in rack R1"); `nameTag`, when given,
// is an attribute the block must hold; `tags` are written only where the block holds them.
// Everything opened is closed again.
QString writeRefusal(const AcDbObjectId& id, const wchar_t* nameTag,
                     std::initializer_list<const wchar_t*> tags, const QString& what)
{
    const auto because = [&what](Acad::ErrorStatus es, const wchar_t* tag) {
        if (es != Acad::eOnLockedLayer)
            return QStringLiteral("%1 cannot be changed in the drawing.").arg(what);
        if (!tag)
            return QStringLiteral("%1 is on a locked layer.").arg(what);
        const std::wstring name(tag);
        const QString part = name == L"LOCATION" ? QStringLiteral("location")
                             : name == L"IP"     ? QStringLiteral("IP address")
                                                 : QStringLiteral("name");
        return QStringLiteral("The %1 of %2 is on a locked layer.").arg(part, what);
    };
    OpenedObject<AcDbBlockReference> reference;
    const Acad::ErrorStatus opened = acdbOpenObject(reference.slot(), id, AcDb::kForWrite);
    if (opened != Acad::eOk || !reference) {
        reference.slot() = nullptr;
        return because(opened, nullptr);
    }
    std::unique_ptr<AcDbObjectIterator> it(reference->attributeIterator());
    if (!it)
        return nameTag ? because(Acad::eKeyNotFound, nameTag) : QString();
    bool named = false;
    for (it->start(); !it->done(); it->step()) {
        const wchar_t* written = nullptr;
        {
            OpenedObject<AcDbAttribute> attribute;
            if (acdbOpenObject(attribute.slot(), it->objectId(), AcDb::kForRead) != Acad::eOk
                || !attribute) {
                attribute.slot() = nullptr;
                continue;
            }
            const std::wstring tag(attribute->tagConst());
            if (nameTag && tag == nameTag)
                written = nameTag;
            for (const wchar_t* other : tags)
                if (!written && tag == other)
                    written = other;
        }
        if (!written)
            continue;
        named = named || written == nameTag;
        OpenedObject<AcDbAttribute> attribute;
        const Acad::ErrorStatus es =
            acdbOpenObject(attribute.slot(), it->objectId(), AcDb::kForWrite);
        if (es != Acad::eOk || !attribute) {
            attribute.slot() = nullptr;
            return because(es, written);
        }
    }
    return named || !nameTag ? QString() : because(Acad::eKeyNotFound, nameTag);
}

// UpdateEquipmentItem; with `current`, Location and IP come from the first listed block of the
// item's Sysname and Type. A rename is whole or nothing: when one of the blocks cannot take the
// new name, no block is written, `refusal` (when given) says why, and `renamed` stays false.
// The item as written.
EquipmentItem updateBlocks(EquipmentItem item, const std::string& newSysname, bool current,
                           QString* refusal = nullptr, bool* renamedAny = nullptr)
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

        const bool rename = newSysname != CommonMethods::SysnameNotChanged;
        if (rename) {
            for (const auto& [id, row] : matches) {
                const wchar_t* tag = nameTagFor(row.type);
                const QString why = tag ? writeRefusal(id, tag, {}, item.Sysname) : QString();
                if (why.isEmpty())
                    continue;
                if (refusal)
                    *refusal = why;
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
                                                                   QString* refusal, bool* renamed)
{
    if (renamed)
        *renamed = false;
    return updateBlocks(std::move(item), newSysname, true, refusal, renamed);
}

QString EquipmentListMethods::RenameRefusal(const EquipmentItem& item)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return QString();
    DocumentWriteLock lock(document);
    // What the rename writes: the item's blocks (name, location, IP) and, for a rack, the
    // location of every block placed in it.
    std::vector<std::pair<AcDbObjectId, const wchar_t*>> named;
    std::vector<std::pair<AcDbObjectId, QString>> contents;
    const bool rack = item.Type == QLatin1String("Rack");
    visitBlockIdentities(nullptr, [&](const AcDbObjectId& id, BlockIdentity&& row) {
        const bool sameType =
            row.type == item.Type || (row.type == QLatin1String("Rack Side") && rack);
        if (row.sysname == item.Sysname && sameType)
            if (const wchar_t* tag = nameTagFor(row.type))
                named.emplace_back(id, tag);
        if (rack && row.type != QLatin1String("not_zenta")
            && CommonMethods::LocationInRack(row.location, item.Sysname))
            contents.emplace_back(id, row.sysname);
    });
    for (const auto& [id, tag] : named) {
        const QString why = writeRefusal(id, tag, {L"LOCATION", L"IP"}, item.Sysname);
        if (!why.isEmpty())
            return why;
    }
    if (item.Sysname.isEmpty())
        return QString();
    for (const auto& [id, name] : contents) {
        const QString what = QStringLiteral("%1 in rack %2").arg(name, item.Sysname);
        const QString why = writeRefusal(id, nullptr, {L"LOCATION"}, what);
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

QList<std::vector<AcDbObjectId>> EquipmentListMethods::BlocksOf(const QList<EquipmentItem>& items)
{
    QList<std::vector<AcDbObjectId>> blocks(items.size());
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return blocks;
    DocumentWriteLock lock(document);
    QHash<QPair<QString, QString>, QList<qsizetype>> wanted;
    for (qsizetype i = 0; i < items.size(); ++i)
        wanted[qMakePair(items.at(i).Sysname, items.at(i).Type)].append(i);
    visitBlockIdentities(nullptr, [&](const AcDbObjectId& id, BlockIdentity&& row) {
        if (row.type == QLatin1String("not_zenta"))
            return;
        const auto found = wanted.constFind(qMakePair(row.sysname, row.type));
        if (found != wanted.constEnd())
            for (qsizetype i : *found)
                blocks[i].push_back(id);
    });
    return blocks;
}

QString EquipmentListMethods::BlocksRefusal(const std::vector<AcDbObjectId>& blocks,
                                            const QString& name)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return QString();
    DocumentWriteLock lock(document);
    for (const AcDbObjectId& id : blocks) {
        const QString why = writeRefusal(id, nullptr, {}, name);
        if (!why.isEmpty())
            return why;
    }
    return QString();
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
