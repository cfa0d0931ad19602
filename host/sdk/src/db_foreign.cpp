// Entities of kinds the stand-in does not model, carried as read.
#include "db_internal.h"
#include "zhost_foreign.h"

namespace zhost {

ZHOST_RX_DEFINE_MEMBERS(ForeignEntity, AcDbEntity, L"")

ForeignEntity::ForeignEntity(std::string dxfType, std::vector<ForeignGroup> groups,
                             std::vector<ForeignPart> parts, Segments outline,
                             AcDbObjectId shownBlock, std::vector<AcGeMatrix3d> placements)
    : m_type(std::move(dxfType))
    , m_groups(std::move(groups))
    , m_parts(std::move(parts))
    , m_outline(std::move(outline))
    , m_shownBlock(shownBlock)
    , m_placements(std::move(placements))
{
}

ForeignEntity::~ForeignEntity() = default;

AcRxObject* ForeignEntity::clone() const
{
    return new ForeignEntity(*this);
}

Acad::ErrorStatus
ForeignEntity::resolveHandles(const std::function<AcDbObjectId(const std::string&)>& find)
{
    if (!zWritable("resolveHandles"))
        return Acad::eNotOpenForWrite;
    auto resolve = [&](std::vector<ForeignGroup>& groups) {
        for (ForeignGroup& g : groups)
            if (g.isHandle)
                g.target = find(g.value);
    };
    resolve(m_groups);
    for (ForeignPart& part : m_parts)
        resolve(part.groups);
    return Acad::eOk;
}

Acad::ErrorStatus ForeignEntity::zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const
{
    bool any = false;
    if (!m_shownBlock.isNull()) {
        if (m_placements.empty())
            any = ZDb::definitionExtentsUnder(m_shownBlock, m, extents);
        for (const AcGeMatrix3d& placement : m_placements)
            if (ZDb::definitionExtentsUnder(m_shownBlock, m * placement, extents))
                any = true;
    }
    for (const auto& segment : m_outline) {
        extents.addPoint(m * segment.first);
        extents.addPoint(m * segment.second);
        any = true;
    }
    return any ? Acad::eOk : Acad::eInvalidExtents;
}

void ForeignEntity::zOutline(const AcGeMatrix3d& m, Segments& segments) const
{
    for (const auto& segment : m_outline)
        segments.emplace_back(m * segment.first, m * segment.second);
    if (m_shownBlock.isNull())
        return;
    if (m_placements.empty())
        ZDb::definitionOutline(m_shownBlock, m, segments);
    for (const AcGeMatrix3d& placement : m_placements)
        ZDb::definitionOutline(m_shownBlock, m * placement, segments);
}

std::wstring ForeignEntity::zDescribe() const
{
    return std::wstring(m_type.begin(), m_type.end()) + L" " + AcDbEntity::zDescribe();
}

std::vector<ForeignPart>& foreignTableRecords(AcDbDatabase* db)
{
    return ZDb::impl(db).foreignTableRecords;
}

KeptDrawing& keptDrawing(AcDbDatabase* db)
{
    return ZDb::impl(db).kept;
}

AcDbObject* xdataLinkTarget(const ACHAR* handle)
{
    if (!handle || !*handle)
        return nullptr;
    unsigned long long value = 0;
    for (const ACHAR* c = handle; *c; ++c) {
        int digit = *c >= L'0' && *c <= L'9'   ? *c - L'0'
                    : *c >= L'a' && *c <= L'f' ? *c - L'a' + 10
                    : *c >= L'A' && *c <= L'F' ? *c - L'A' + 10
                                               : -1;
        if (digit < 0 || value > (~0ULL >> 4))
            return nullptr;
        value = value * 16 + static_cast<unsigned long long>(digit);
    }
    return value ? ZDb::lookup(static_cast<Adesk::IntDbId>(value)) : nullptr;
}

bool isHandleCode(int code)
{
    return (code >= 320 && code <= 369) || (code >= 390 && code <= 399)
           || (code >= 480 && code <= 481) || code == 1005;
}

} // namespace zhost
