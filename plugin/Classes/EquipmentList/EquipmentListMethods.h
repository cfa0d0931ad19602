#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "Classes/Records/EquipmentItem.h"
#include "arxhost.h"

class BlockAttributes;

// A device's MODEL attribute split into its first word and the rest.
struct DeviceName
{
    QString manufacturer;
    QString model;
};

// Reads the equipment list from the block references of model space and writes list edits
// (names, locations, removals) back into those blocks.
class EquipmentListMethods
{
public:
    // What a write-back asks of a block, as HandleItem reads it: kind, name, location, IP and the
    // rack flag; for a rack view its RACKVIEW ("not_found" when missing).
    struct BlockIdentity
    {
        QString type;
        QString sysname;
        QString location;
        QString ip;
        bool inRack = false;
        QString rackView;
    };
    // The identity of a block whose attributes `read` holds.
    static BlockIdentity IdentifyBlock(const BlockAttributes& read);
    // The attribute that carries the name of a block of the type ("SYSNAME" for "Device");
    // null for a type of no name.
    static const wchar_t* NameTag(const QString& type);
    // Whether the equipment list shows a row for the block (duplicates aside).
    static bool IsListedBlock(const BlockIdentity& identity);
    // Calls visit(id, identity) for every block reference of model space of the working database,
    // in the record's order: one walk, each block's attributes read once.
    static Acad::ErrorStatus
    VisitBlockIdentities(const std::function<void(const AcDbObjectId&, BlockIdentity&&)>& visit);

    // The whole list: block rows sorted by system name with their option rows, then the
    // panel connector counts, then the merged assignment rows; every row numbered.
    static QList<EquipmentItem> GetEquipmentListFromDrawing();
    // Forgets what list builds keep for the next one (catalogue answers, texts, assignment
    // merges, the number of blocks last read): the next build starts as the first of a session
    // does.
    static void ClearCaches();

    // One row for one block reference; "not_zenta" for a block of no known kind, an empty
    // Type when the block cannot be opened.
    static EquipmentItem HandleItem(const AcDbObjectId& id);
    static EquipmentItem HandleDevice(const QString& sysname, const AcDbObjectId& id);
    static EquipmentItem HandlePatchPanel(const QString& name, const AcDbObjectId& id);
    static EquipmentItem HandleTerminationPanel(const QString& name, const AcDbObjectId& id);
    static EquipmentItem HandleRack(const QString& name, const AcDbObjectId& id);

    // Ids of the block references of `space` (null: model space of the working database),
    // in the record's order. 124 without a working database.
    static Acad::ErrorStatus GetAllBlockReferences(std::vector<AcDbObjectId>& ids,
                                                   AcDbBlockTableRecord* space);

    // Writes LOCATION and IP of the item's blocks and, unless newSysname is
    // "zenta_sysname_not_changed", renames them and the cable-end texts that show the name.
    static void UpdateEquipmentItem(EquipmentItem item, std::string newSysname);
    // The same, with Location and IP taken from the drawing as it is now: those of the first row
    // the equipment list gives for the item's Sysname and Type (the item's own when it lists
    // none). The item as written. A rename is whole or nothing: when one of the item's blocks
    // (or its name attribute) cannot be written, none is; `renamed` tells whether the blocks
    // took the new name.
    static EquipmentItem UpdateEquipmentItemFromDrawing(EquipmentItem item,
                                                        const std::string& newSysname,
                                                        bool* renamed = nullptr);
    // Erases the blocks (one that cannot be opened for write stays).
    static void EraseBlocks(const std::vector<AcDbObjectId>& blocks);
    // Gives each item the Location and IP of the first row the equipment list gives for its
    // Sysname and Type in the drawing as it is now; an item it lists no row for keeps its own.
    // One walk, no catalogue.
    static void ReadCurrentLocations(QList<EquipmentItem>& items);

    // Moves every location that belongs to rack oldLocation ("R1" or "R1, ...") to
    // newLocation; only the leading rack name changes.
    static void UpdateLocationInItems(EquipmentItem item, QString newLocation, QString oldLocation);

    // Erases the item's blocks from `space` (null: model space); with onlyInRack only the
    // copies drawn in racks.
    static void RemoveEquipmentItem(EquipmentItem item, bool onlyInRack,
                                    AcDbBlockTableRecord* space);

    // Tests only: called by UpdateEquipmentItem for each matching block once it is open for
    // write, before anything is written to it; what the probe throws takes the error path.
    // An empty function removes the probe.
    static void SetUpdateProbeForTesting(std::function<void(const EquipmentItem& row)> probe);
};
