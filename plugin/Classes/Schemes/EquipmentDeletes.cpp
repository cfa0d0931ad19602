/*
 * Deletes equipment items from the drawing in two phases. It first reads one snapshot and works
 * out each item's blocks and every cable with an end at its name, probing each object for write
 * access. Only then does it erase the blocks and cable objects of items that drew no refusal.
 * Cable objects are gathered and probed once per cable number, so a cable shared by several items
 * is probed once and erased once.
 */
#include "Classes/Schemes/EquipmentDeletes.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/HostObjects/WriteProbes.h"
#include "Classes/Platform/WideText.h"
#include "Classes/Schemes/EditSnapshot.h"
#include "Classes/Schemes/RefusalPhrases.h"

namespace {

// What erasing one cable erases: its markers and the texts that show its number.
struct CableObjects
{
    QString number;
    // Texts whose stored number is this cable's number.
    std::vector<AcDbObjectId> shown;
    // Entities for which this cable is the first of their numbers that names a touched cable.
    std::vector<AcDbObjectId> markers;
    // Why one of them cannot be erased, asked once.
    std::optional<std::optional<EditRefusal>> refusal;
};

// The outer optional records that the probe has run and the inner one holds its answer, so a
// second item sharing the cable does not probe again. Shown texts are probed before markers, and
// the first failure wins.
std::optional<EditRefusal> cableRefusal(CableObjects& cable, const QString& item)
{
    if (!cable.refusal) {
        cable.refusal.emplace();
        for (const AcDbObjectId& id : cable.shown) {
            const Acad::ErrorStatus es = WriteProbes::Entity(id);
            if (es != Acad::eOk) {
                *cable.refusal = EditRefusal{QString(), RefusalPhrases::NumberTextOf(cable.number),
                                             es == Acad::eOnLockedLayer};
                break;
            }
        }
        for (const AcDbObjectId& id : cable.markers) {
            // The shown loop's break leaves this loop running, so it stops here once a refusal is
            // held.
            if (*cable.refusal)
                break;
            const Acad::ErrorStatus es = WriteProbes::Entity(id);
            if (es != Acad::eOk)
                *cable.refusal = EditRefusal{QString(), RefusalPhrases::MarkerOf(cable.number),
                                             es == Acad::eOnLockedLayer};
        }
    }
    // Copied so the cached refusal keeps an empty item and each asking item gets its own name.
    std::optional<EditRefusal> refusal = *cable.refusal;
    if (refusal)
        refusal->item = item;
    return refusal;
}

} // namespace

QList<EditRefusal> EquipmentDeletes::Delete(const QList<EquipmentItem>& items)
{
    QList<EditRefusal> refusals;
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return refusals;
    zenta::DocumentWriteLock lock(document);
    const EditSnapshot snapshot = EditSnapshot::Read();

    // The cable list (each number once, its cable as its first text gives it) and the cables at
    // each end's name; an unnamed end belongs to no device.
    std::vector<const CableItem*> cables;
    QSet<QString> listed;
    QHash<QString, std::vector<int>> cablesAt;
    for (const EditSnapshot::Text& text : snapshot.texts) {
        if (!text.row || listed.contains(text.row->CableNumber))
            continue;
        listed.insert(text.row->CableNumber);
        const int c = static_cast<int>(cables.size());
        // Points into snapshot, which lives until the function returns.
        cables.push_back(&*text.row);
        if (!text.row->SysnameIn.isEmpty())
            cablesAt[text.row->SysnameIn].push_back(c);
        // A cable with both ends at one name is listed there once, so its item does not count it
        // twice.
        if (!text.row->SysnameOut.isEmpty() && text.row->SysnameOut != text.row->SysnameIn)
            cablesAt[text.row->SysnameOut].push_back(c);
    }

    // The cables the delete would erase, in the list's order, with their objects: the texts
    // storing the number, and the markers whose first number among them it is.
    QSet<QString> names;
    for (const EquipmentItem& item : items)
        if (!item.Sysname.isEmpty())
            names.insert(item.Sysname);
    std::vector<CableObjects> touched;
    QHash<QString, int> places;
    // With C1 from IC1 to IC2 and C2 from IC3 to IC4, deleting IC2 gives places {C1: 0} only.
    for (const CableItem* cable : cables) {
        if ((names.contains(cable->SysnameIn) || names.contains(cable->SysnameOut))
            && !places.contains(cable->CableNumber)) {
            places.insert(cable->CableNumber, static_cast<int>(touched.size()));
            touched.push_back(CableObjects{cable->CableNumber, {}, {}, {}});
        }
    }
    // Every text storing a touched number is collected, not only the first text that gave the
    // cable.
    for (const EditSnapshot::Text& text : snapshot.texts) {
        if (!text.storedNumber)
            continue;
        const auto place = places.constFind(WideText(*text.storedNumber));
        if (place != places.constEnd())
            touched[static_cast<std::size_t>(*place)].shown.push_back(text.id);
    }
    for (const EditSnapshot::Marker& marker : snapshot.markers) {
        // Only the first touched number claims a marker: one holding C3, C1, C2 with C1 and C2
        // touched goes to C1 alone.
        for (const std::wstring& number : marker.numbers) {
            const auto place = places.constFind(WideText(number));
            if (place == places.constEnd())
                continue;
            touched[static_cast<std::size_t>(*place)].markers.push_back(marker.id);
            break;
        }
    }

    // The blocks of each item's name and type.
    QHash<QPair<QString, QString>, std::vector<const EditSnapshot::Block*>> blocks;
    // Keys are inserted up front so only blocks of requested names and types are collected.
    for (const EquipmentItem& item : items)
        blocks.insert({item.Sysname, item.Type}, {});
    for (const EditSnapshot::Block& block : snapshot.blocks) {
        // Blocks of type not_zenta match no item.
        if (block.identity.type == QLatin1String("not_zenta"))
            continue;
        const auto found = blocks.find({block.identity.sysname, block.identity.type});
        if (found != blocks.end())
            found->push_back(&block);
    }

    // An item whose blocks or cables cannot all be erased is left whole, before anything goes.
    std::vector<AcDbObjectId> erasedBlocks;
    QList<AcDbObjectId> erasedCables;
    QSet<int> removed;
    for (const EquipmentItem& item : items) {
        const QString name = RefusalPhrases::Item(item.Sysname);
        const std::vector<const EditSnapshot::Block*>& own = blocks[{item.Sysname, item.Type}];
        std::optional<EditRefusal> refusal;
        // The first block that fails the write probe stops the item.
        for (const EditSnapshot::Block* block : own) {
            const Acad::ErrorStatus es = WriteProbes::Entity(block->id);
            if (es != Acad::eOk) {
                refusal = EditRefusal{name, RefusalPhrases::OwnBlock(block->identity),
                                      es == Acad::eOnLockedLayer};
                break;
            }
        }
        std::vector<int> ownCables;
        if (!item.Sysname.isEmpty()) {
            for (int c : cablesAt.value(item.Sysname)) {
                // The place exists: every cable with an end at a named item's name was put in
                // touched above.
                const int place = places.value(cables[static_cast<std::size_t>(c)]->CableNumber);
                if (!refusal)
                    refusal = cableRefusal(touched[static_cast<std::size_t>(place)], name);
                ownCables.push_back(place);
            }
        }
        if (refusal) {
            refusals.append(*refusal);
            continue;
        }
        for (const EditSnapshot::Block* block : own)
            erasedBlocks.push_back(block->id);
        for (int place : ownCables) {
            // removed makes a cable shared by several kept items be erased once.
            if (removed.contains(place))
                continue;
            removed.insert(place);
            // A text may be a marker and show the number too; no object is in two cables.
            const CableObjects& cable = touched[static_cast<std::size_t>(place)];
            const qsizetype first = erasedCables.size();
            // Duplicates are checked only from first onward, against this cable's own ids, so a
            // text that is both marker and number text is appended once.
            for (const std::vector<AcDbObjectId>* part : {&cable.markers, &cable.shown})
                for (const AcDbObjectId& id : *part)
                    if (std::find(erasedCables.begin() + first, erasedCables.end(), id)
                        == erasedCables.end())
                        erasedCables.append(id);
        }
    }
    // Erasing runs only after every item is judged, so a refusal found for a later item does not
    // follow an earlier erase.
    EquipmentListMethods::EraseBlocks(erasedBlocks);
    CableListMethods::EraseObjects(erasedCables);
    return refusals;
}
