// Entities of kinds the stand-in does not model, carried as read.
#include <cstring>
#include <stdexcept>

#include "db_internal.h"
#include "zhost_foreign.h"

namespace zhost {

namespace {

// A group packed: its code (the top bit for a link) in two bytes, its value's length in one
// byte, or 255 and four more, then the value.
constexpr size_t kHeadBytes = 12;
constexpr uint16_t kLinkBit = 0x8000;
constexpr unsigned char kLongLength = 255;

template <class T>
T load(const char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <class T>
char* store(char* at, T v)
{
    std::memcpy(at, &v, sizeof v);
    return at + sizeof v;
}

} // namespace

ForeignGroups::ForeignGroups(const std::vector<ForeignGroup>& groups)
{
    if (groups.empty())
        return;
    size_t bytes = 0, targets = 0;
    for (const ForeignGroup& g : groups) {
        if (g.code < 0 || g.code >= kLinkBit)
            throw std::invalid_argument("a group code out of range");
        bytes += sizeof(uint16_t) + 1 + (g.value.size() < kLongLength ? 0 : sizeof(uint32_t))
                 + g.value.size();
        targets += g.isHandle;
    }
    if (bytes > UINT32_MAX || groups.size() > UINT32_MAX)
        throw std::length_error("too many groups in one record");
    const size_t size = kHeadBytes + targets * sizeof(Adesk::IntDbId) + bytes;
    m_block.reset(new char[size]);
    char* at = store(m_block.get(), static_cast<uint32_t>(bytes));
    at = store(at, static_cast<uint32_t>(groups.size()));
    at = store(at, static_cast<uint32_t>(targets));
    for (const ForeignGroup& g : groups)
        if (g.isHandle)
            at = store(at, g.target.asOldId());
    for (const ForeignGroup& g : groups) {
        at = store(at, static_cast<uint16_t>(g.code | (g.isHandle ? kLinkBit : 0)));
        if (g.value.size() < kLongLength) {
            *at++ = static_cast<char>(g.value.size());
        } else {
            *at++ = static_cast<char>(kLongLength);
            at = store(at, static_cast<uint32_t>(g.value.size()));
        }
        std::memcpy(at, g.value.data(), g.value.size());
        at += g.value.size();
    }
}

ForeignGroups::ForeignGroups(const ForeignGroups& other)
{
    *this = other;
}

ForeignGroups& ForeignGroups::operator=(const ForeignGroups& other)
{
    if (this == &other)
        return *this;
    if (!other.m_block) {
        m_block.reset();
        return *this;
    }
    const size_t size = other.blockSize();
    m_block.reset(new char[size]);
    std::memcpy(m_block.get(), other.m_block.get(), size);
    return *this;
}

ForeignGroups::Head ForeignGroups::head() const
{
    Head h;
    if (m_block) {
        h.bytes = load<uint32_t>(m_block.get());
        h.groups = load<uint32_t>(m_block.get() + 4);
        h.targets = load<uint32_t>(m_block.get() + 8);
    }
    return h;
}

size_t ForeignGroups::blockSize() const
{
    const Head h = head();
    return kHeadBytes + size_t{h.targets} * sizeof(Adesk::IntDbId) + h.bytes;
}

ForeignGroups::const_iterator ForeignGroups::begin() const
{
    if (!m_block)
        return const_iterator(nullptr, nullptr);
    const char* targets = m_block.get() + kHeadBytes;
    return const_iterator(targets + size_t{head().targets} * sizeof(Adesk::IntDbId), targets);
}

ForeignGroups::const_iterator ForeignGroups::end() const
{
    return const_iterator(m_block ? m_block.get() + blockSize() : nullptr, nullptr);
}

ForeignGroupView ForeignGroups::const_iterator::operator*() const
{
    const uint16_t code = load<uint16_t>(m_at);
    size_t length = static_cast<unsigned char>(m_at[2]);
    const char* value = m_at + 3;
    if (length == kLongLength) {
        length = load<uint32_t>(value);
        value += sizeof(uint32_t);
    }
    const bool link = (code & kLinkBit) != 0;
    AcDbObjectId target;
    if (link)
        target.setFromOldId(load<Adesk::IntDbId>(m_target));
    return ForeignGroupView(code & ~kLinkBit, std::string_view(value, length), link, target);
}

ForeignGroups::const_iterator& ForeignGroups::const_iterator::operator++()
{
    const ForeignGroupView g = **this;
    if (g.isHandle)
        m_target += sizeof(Adesk::IntDbId);
    m_at = g.value.data() + g.value.size();
    return *this;
}

void ForeignGroups::resolve(const std::function<AcDbObjectId(const std::string&)>& find)
{
    if (!m_block)
        return;
    char* target = m_block.get() + kHeadBytes;
    for (const ForeignGroupView g : *this)
        if (g.isHandle)
            target = store(target, find(std::string(g.value)).asOldId());
}

ZHOST_RX_DEFINE_MEMBERS(ForeignEntity, AcDbEntity, L"")

ForeignEntity::ForeignEntity(std::string dxfType, std::vector<ForeignGroup> groups,
                             std::vector<ForeignPart> parts, Segments outline,
                             AcDbObjectId shownBlock, std::vector<AcGeMatrix3d> placements)
    : m_type(std::move(dxfType))
    , m_groups(groups)
    , m_outline(std::move(outline))
{
    if (!parts.empty() || !shownBlock.isNull() || !placements.empty())
        m_more.reset(new More{std::move(parts), shownBlock, std::move(placements)});
}

ForeignEntity::ForeignEntity(const ForeignEntity& other)
    : AcDbEntity(other)
    , m_type(other.m_type)
    , m_groups(other.m_groups)
    , m_outline(other.m_outline)
    , m_more(other.m_more ? new More(*other.m_more) : nullptr)
{
}

ForeignEntity::~ForeignEntity() = default;

const std::vector<ForeignPart>& ForeignEntity::parts() const
{
    static const std::vector<ForeignPart> none;
    return m_more ? m_more->parts : none;
}

AcDbObjectId ForeignEntity::shownBlock() const
{
    return m_more ? m_more->shownBlock : AcDbObjectId::kNull;
}

const std::vector<AcGeMatrix3d>& ForeignEntity::placements() const
{
    static const std::vector<AcGeMatrix3d> none;
    return m_more ? m_more->placements : none;
}

AcRxObject* ForeignEntity::clone() const
{
    return new ForeignEntity(*this);
}

Acad::ErrorStatus
ForeignEntity::resolveHandles(const std::function<AcDbObjectId(const std::string&)>& find)
{
    if (!zWritable("resolveHandles"))
        return Acad::eNotOpenForWrite;
    m_groups.resolve(find);
    if (m_more)
        for (ForeignPart& part : m_more->parts)
            for (ForeignGroup& g : part.groups)
                if (g.isHandle)
                    g.target = find(g.value);
    return Acad::eOk;
}

Acad::ErrorStatus ForeignEntity::zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const
{
    bool any = false;
    if (m_more && !m_more->shownBlock.isNull()) {
        if (m_more->placements.empty())
            any = ZDb::definitionExtentsUnder(m_more->shownBlock, m, extents);
        for (const AcGeMatrix3d& placement : m_more->placements)
            if (ZDb::definitionExtentsUnder(m_more->shownBlock, m * placement, extents))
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
    if (!m_more || m_more->shownBlock.isNull())
        return;
    if (m_more->placements.empty())
        ZDb::definitionOutline(m_more->shownBlock, m, segments);
    for (const AcGeMatrix3d& placement : m_more->placements)
        ZDb::definitionOutline(m_more->shownBlock, m * placement, segments);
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
