/*
 * Reads every block identity of model space once into a vector, indexed by object id and by (Type,
 * Sysname). Later queries answer from that vector. Blocks appended afterwards are appended to it
 * as well. Erased ones are only flagged, so stored indices stay valid and the queries skip them.
 */
#include "Classes/Racks/RackFillBlocks.h"

#include <algorithm>

#include "Classes/EquipmentList/EquipmentListMethods.h"

bool RackFillBlocks::read()
{
    // A second read starts from nothing rather than adding to the first.
    m_blocks.clear();
    m_byId.clear();
    m_byName.clear();
    const Acad::ErrorStatus es = EquipmentListMethods::VisitBlockIdentities(
        [this](const AcDbObjectId& id, EquipmentListMethods::BlockIdentity&& identity) {
            Block block;
            block.id = id;
            block.type = std::move(identity.type);
            block.sysname = std::move(identity.sysname);
            block.inRack = identity.inRack;
            block.rackView = std::move(identity.rackView);
            note(std::move(block));
        });
    return es == Acad::eOk;
}

void RackFillBlocks::note(Block block)
{
    const size_t index = m_blocks.size();
    // Should an id be noted twice, the id index points at the later entry, while the name index
    // keeps both.
    m_byId[block.id.asOldId()] = index;
    // Indices are pushed in append order, so each list stays ascending: walk order first, then
    // blocks added later.
    m_byName[{block.type, block.sysname}].push_back(index);
    m_blocks.push_back(std::move(block));
}

const RackFillBlocks::Block* RackFillBlocks::find(const AcDbObjectId& id) const
{
    const auto found = m_byId.find(id.asOldId());
    // An erased block answers null just as a block never met does.
    return found == m_byId.end() || m_blocks[found->second].erased ? nullptr
                                                                   : &m_blocks[found->second];
}

std::vector<AcDbObjectId> RackFillBlocks::blocksOf(const QString& type, const QString& sysname,
                                                   bool onlyInRack) const
{
    std::vector<AcDbObjectId> ids;
    const auto found = m_byName.find({type, sysname});
    if (found == m_byName.end())
        return ids;
    for (size_t index : found->second) {
        const Block& block = m_blocks[index];
        if (!block.erased && (!onlyInRack || block.inRack))
            ids.push_back(block.id);
    }
    return ids;
}

std::vector<RackFillBlocks::Block> RackFillBlocks::viewsOf(const QString& rackName) const
{
    std::vector<size_t> indexes;
    // A rack's views are found under its name as Sysname, with either view Type.
    for (const char* type : {"Rack", "Rack Side"}) {
        const auto found = m_byName.find({QString::fromLatin1(type), rackName});
        if (found != m_byName.end())
            indexes.insert(indexes.end(), found->second.begin(), found->second.end());
    }
    // Model-space order across both kinds.
    std::sort(indexes.begin(), indexes.end());
    std::vector<Block> views;
    for (size_t index : indexes) {
        if (!m_blocks[index].erased)
            views.push_back(m_blocks[index]);
    }
    return views;
}

void RackFillBlocks::added(const Block& block)
{
    note(block);
}

void RackFillBlocks::erased(const std::vector<AcDbObjectId>& ids)
{
    for (const AcDbObjectId& id : ids) {
        const auto found = m_byId.find(id.asOldId());
        // Ids the walk never met are ignored.
        if (found != m_byId.end())
            m_blocks[found->second].erased = true;
    }
}
