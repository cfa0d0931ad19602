#include "Classes/Racks/RackFillBlocks.h"

#include <algorithm>
#include <memory>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/Attributes/HostGuards.h"
#include "Classes/EquipmentList/BlockAttributes.h"

using zenta::OpenedObject;

namespace {

QString textOf(const std::wstring* value)
{
    return value ? QString::fromStdWString(*value) : QStringLiteral("not_found");
}

// Type, Sysname and flags by the first name attribute found, in HandleItem's order.
void classify(const BlockAttributes& attributes, RackFillBlocks::Block& block)
{
    struct Kind
    {
        const wchar_t* tag;
        const char* type;
    };
    static const Kind kinds[] = {
        {L"SYSNAME", "Device"},
        {L"PATCHNAME", "Patch Panel"},
        {L"TERMNAME", "Termination Panel"},
    };
    for (const Kind& kind : kinds) {
        if (const std::wstring* name = attributes.find(kind.tag, true)) {
            block.type = QString::fromLatin1(kind.type);
            block.sysname = QString::fromStdWString(*name);
            block.inRack = attributes.find(L"RACK", true) != nullptr;
            return;
        }
    }
    if (const std::wstring* name = attributes.find(L"RACKNAME", true)) {
        block.rackView = textOf(attributes.find(L"RACKVIEW", true));
        block.type = block.rackView == QLatin1String("SIDE") ? QStringLiteral("Rack Side")
                                                             : QStringLiteral("Rack");
        block.sysname = QString::fromStdWString(*name);
        return;
    }
    block.type = QStringLiteral("not_zenta");
}

} // namespace

bool RackFillBlocks::read()
{
    m_blocks.clear();
    m_byId.clear();
    m_byName.clear();
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return false;
    std::unique_ptr<AcDbBlockTableRecordIterator> iterator;
    {
        OpenedObject<AcDbBlockTableRecord> modelSpace;
        if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForRead) != Acad::eOk)
            return false;
        AcDbBlockTableRecordIterator* raw = nullptr;
        if (modelSpace->newIterator(raw, true, true) != Acad::eOk || raw == nullptr)
            return false;
        iterator.reset(raw);
    }
    BlockAttributes attributes;
    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbEntity* raw = nullptr;
        if (iterator->getEntity(raw, AcDb::kForRead) != Acad::eOk || raw == nullptr)
            continue;
        OpenedObject<AcDbEntity> entity(raw);
        AcDbBlockReference* reference = AcDbBlockReference::cast(entity.get());
        if (reference == nullptr)
            continue;
        attributes.read(reference);
        Block block;
        block.id = entity->objectId();
        classify(attributes, block);
        note(std::move(block));
    }
    return true;
}

void RackFillBlocks::note(Block block)
{
    const size_t index = m_blocks.size();
    m_byId[block.id.asOldId()] = index;
    m_byName[{block.type, block.sysname}].push_back(index);
    m_blocks.push_back(std::move(block));
}

const RackFillBlocks::Block* RackFillBlocks::find(const AcDbObjectId& id) const
{
    const auto found = m_byId.find(id.asOldId());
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
        if (found != m_byId.end())
            m_blocks[found->second].erased = true;
    }
}
