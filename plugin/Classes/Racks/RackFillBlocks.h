#pragma once

#include <QString>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arxhost.h"

// What a rack fill or a free placement needs of model space, read in one walk: every block
// reference with the Type and Sysname the equipment list gives it (EquipmentListMethods::
// HandleItem), its in-rack flag and, for a rack view, its RACKVIEW text. The caller notes the
// blocks it draws and erases afterwards, so the answers stay those of a new walk.
class RackFillBlocks
{
public:
    struct Block
    {
        AcDbObjectId id;
        QString type; // "Device", "Patch Panel", "Termination Panel", "Rack", "Rack Side", ...
        QString sysname;
        bool inRack = false; // carries the RACK attribute
        QString rackView;    // rack views only
        bool erased = false;
    };

    // Walks model space of the working database; false when it cannot be read.
    bool read();

    // The block as the walk read it; null for one it did not meet.
    const Block* find(const AcDbObjectId& id) const;
    // The blocks of one device: same Type and Sysname, in model-space order; with onlyInRack its
    // copies in racks only.
    std::vector<AcDbObjectId> blocksOf(const QString& type, const QString& sysname,
                                       bool onlyInRack) const;
    // The views of a rack (Type "Rack" or "Rack Side", Sysname the rack name), in model-space
    // order.
    std::vector<Block> viewsOf(const QString& rackName) const;

    // A block appended to model space after the walk.
    void added(const Block& block);
    // Blocks erased after the walk.
    void erased(const std::vector<AcDbObjectId>& ids);

private:
    void note(Block block);

    std::vector<Block> m_blocks;
    std::unordered_map<Adesk::IntDbId, size_t> m_byId;
    std::map<std::pair<QString, QString>, std::vector<size_t>> m_byName; // (Type, Sysname)
};
