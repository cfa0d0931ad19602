// Entities of kinds the stand-in does not model, carried as read.
#include <cstring>
#include <stdexcept>

#include "db_internal.h"
#include "zhost_foreign.h"

namespace zhost {

namespace {

// A group packed: its code (the top bit for a link) in two bytes, its value's length in one
// byte, or 255 and four more, then the value.
constexpr uint16_t kLinkBit = 0x8000;
// A length byte equal to this marks that a four-byte length follows, so any value of 255 bytes or
// more takes seven bytes of framing: a 300-byte value packs as 2 + 1 + 4 + 300 = 307 bytes.
constexpr unsigned char kLongLength = 255;

// Reads go through memcpy because values in the packed block sit at arbitrary offsets with no
// alignment.
template <class T>
T load(const char* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Returns the position just past what it wrote, so successive stores chain through one cursor.
template <class T>
char* store(char* at, T v)
{
    std::memcpy(at, &v, sizeof v);
    return at + sizeof v;
}

// The head's numbers take seven bits a byte, most of them one byte.
size_t countBytes(size_t v)
{
    // Must agree byte for byte with storeCount, since the constructor sizes the block from it
    // before writing: 127 takes 1 byte, 128 takes 2, and 300 takes 2.
    size_t n = 1;
    while (v >>= 7)
        ++n;
    return n;
}

// Writes the low seven bits first and sets the top bit on every byte except the last: 300 becomes
// 0xAC then 0x02.
char* storeCount(char* at, size_t v)
{
    for (; v >= 0x80; v >>= 7)
        *at++ = static_cast<char>((v & 0x7F) | 0x80);
    *at++ = static_cast<char>(v);
    return at;
}

// Advances the caller's cursor past the count, stopping at the first byte whose top bit is clear.
uint32_t loadCount(const char*& at)
{
    uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        v |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return v;
    }
}

} // namespace

// Packs everything into one block: four counts (value bytes, groups, link groups, type length
// including its terminator), then the type and a NUL, then one target per link group, then the
// groups themselves. A first pass measures everything so that one exact allocation suffices.
ForeignGroups::ForeignGroups(std::string_view type, const std::vector<ForeignGroup>& groups)
{
    size_t bytes = 0, targets = 0;
    for (const ForeignGroup& g : groups) {
        // Codes must fit in 15 bits because the top bit of the stored code marks a link.
        if (g.code < 0 || g.code >= kLinkBit)
            throw std::invalid_argument("a group code out of range");
        bytes += sizeof(uint16_t) + 1 + (g.value.size() < kLongLength ? 0 : sizeof(uint32_t))
                 + g.value.size();
        // A bool adds 0 or 1, so this counts the groups that carry a target.
        targets += g.isHandle;
    }
    // Each count must fit the 32-bit value that loadCount rebuilds, and a long value's length must
    // fit its four-byte field.
    if (bytes > UINT32_MAX || groups.size() > UINT32_MAX || type.size() >= UINT32_MAX)
        throw std::length_error("too many groups in one record");
    const size_t head = countBytes(bytes) + countBytes(groups.size()) + countBytes(targets)
                        + countBytes(type.size() + 1);
    // The type count already includes the terminator, so adding 1 for the NUL here matches what
    // head() later reads back.
    const size_t size = head + type.size() + 1 + targets * sizeof(Adesk::IntDbId) + bytes;
    m_block.reset(new char[size]);
    char* at = storeCount(m_block.get(), bytes);
    at = storeCount(at, groups.size());
    at = storeCount(at, targets);
    at = storeCount(at, type.size() + 1);
    std::memcpy(at, type.data(), type.size());
    at += type.size();
    *at++ = '\0';
    // Targets are written in group order, so the nth target belongs to the nth link group; the
    // iterator and resolve depend on this.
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

// Copying goes through operator=, which takes the size from the other block's head.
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
    // The block records no total size, so its length is derived from the four counts.
    const size_t size = other.blockSize();
    m_block.reset(new char[size]);
    std::memcpy(m_block.get(), other.m_block.get(), size);
    return *this;
}

ForeignGroups::Head ForeignGroups::head() const
{
    Head h;
    if (m_block) {
        const char* at = m_block.get();
        h.bytes = loadCount(at);
        h.groups = loadCount(at);
        h.targets = loadCount(at);
        h.type = loadCount(at);
        // start is the offset just past the four counts, where the type text begins.
        h.start = static_cast<uint32_t>(at - m_block.get());
    }
    return h;
}

std::string_view ForeignGroups::type() const
{
    if (!m_block)
        return std::string_view();
    const Head h = head();
    // The stored type count includes the NUL, so for "FOO" the count is 4 and the view has length
    // 3.
    return std::string_view(m_block.get() + h.start, h.type - 1);
}

size_t ForeignGroups::blockSize() const
{
    const Head h = head();
    return size_t{h.start} + h.type + size_t{h.targets} * sizeof(Adesk::IntDbId) + h.bytes;
}

ForeignGroups::const_iterator ForeignGroups::begin() const
{
    if (!m_block)
        return const_iterator(nullptr, nullptr);
    const Head h = head();
    // The targets start right after the type's terminator, and the first group follows the last
    // target; the iterator carries both positions.
    const char* targets = m_block.get() + h.start + h.type;
    return const_iterator(targets + size_t{h.targets} * sizeof(Adesk::IntDbId), targets);
}

ForeignGroups::const_iterator ForeignGroups::end() const
{
    return const_iterator(m_block ? m_block.get() + blockSize() : nullptr, nullptr);
}

ForeignGroupView ForeignGroups::const_iterator::operator*() const
{
    const uint16_t code = load<uint16_t>(m_at);
    // Byte 2 is the short length; if it equals 255, the real length is the four bytes that follow
    // it.
    size_t length = static_cast<unsigned char>(m_at[2]);
    const char* value = m_at + 3;
    if (length == kLongLength) {
        length = load<uint32_t>(value);
        value += sizeof(uint32_t);
    }
    const bool link = (code & kLinkBit) != 0;
    AcDbObjectId target;
    // A target is read only for link groups; operator++ keeps m_target on the next unread target.
    if (link)
        target.setFromOldId(load<Adesk::IntDbId>(m_target));
    return ForeignGroupView(code & ~kLinkBit, std::string_view(value, length), link, target);
}

ForeignGroups::const_iterator& ForeignGroups::const_iterator::operator++()
{
    // The group is decoded again to learn where its value ends. The target cursor moves only past
    // link groups, which keeps the two sequences paired.
    const ForeignGroupView g = **this;
    if (g.isHandle)
        m_target += sizeof(Adesk::IntDbId);
    m_at = g.value.data() + g.value.size();
    return *this;
}

// Overwrites each link group's target in place, in group order, with what find returns for the
// group's value text. Values and codes are left unchanged.
void ForeignGroups::resolve(const std::function<AcDbObjectId(const std::string&)>& find)
{
    if (!m_block)
        return;
    const Head h = head();
    char* target = m_block.get() + h.start + h.type;
    for (const ForeignGroupView g : *this)
        if (g.isHandle)
            target = store(target, find(std::string(g.value)).asOldId());
}

ZHOST_RX_DEFINE_MEMBERS(ForeignEntity, AcDbEntity, L"")

ForeignEntity::ForeignEntity(std::string dxfType, std::vector<ForeignGroup> groups,
                             std::vector<ForeignRecord> parts, Segments outline,
                             AcDbObjectId shownBlock, std::vector<AcGeMatrix3d> placements)
    : m_groups(dxfType, groups)
    , m_outline(std::move(outline))
{
    // The extra record is allocated only when there are parts, a shown block or placements; the
    // accessors fall back to empty results otherwise.
    if (parts.empty() && shownBlock.isNull() && placements.empty())
        return;
    m_more.reset(new More{std::move(parts), shownBlock, std::move(placements)});
}

// More is copied deeply, so a clone never shares its parts or placements with the original.
ForeignEntity::ForeignEntity(const ForeignEntity& other)
    : AcDbEntity(other)
    , m_groups(other.m_groups)
    , m_outline(other.m_outline)
    , m_more(other.m_more ? new More(*other.m_more) : nullptr)
{
}

ForeignEntity::~ForeignEntity() = default;

const std::vector<ForeignRecord>& ForeignEntity::parts() const
{
    // A static empty vector allows a reference to be returned even when m_more is absent.
    static const std::vector<ForeignRecord> none;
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
    // Without write access, nothing is resolved and the error is returned.
    if (!zWritable("resolveHandles"))
        return Acad::eNotOpenForWrite;
    m_groups.resolve(find);
    // Each part's groups are resolved by the same lookup as the entity's own groups.
    if (m_more)
        for (ForeignRecord& part : m_more->parts)
            part.groups.resolve(find);
    return Acad::eOk;
}

Acad::ErrorStatus ForeignEntity::zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const
{
    bool any = false;
    if (m_more && !m_more->shownBlock.isNull()) {
        // With no placements the shown block counts once under m alone; otherwise it counts once
        // under m times each placement.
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
    // Nothing drawn, meaning no definition extents and no outline segments, reports
    // eInvalidExtents.
    return any ? Acad::eOk : Acad::eInvalidExtents;
}

void ForeignEntity::zOutline(const AcGeMatrix3d& m, Segments& segments) const
{
    for (const auto& segment : m_outline)
        segments.emplace_back(m * segment.first, m * segment.second);
    // The entity's own segments come first, then the shown block's outline, using the same
    // placement rule as zExtentsUnder.
    if (!m_more || m_more->shownBlock.isNull())
        return;
    if (m_more->placements.empty())
        ZDb::definitionOutline(m_more->shownBlock, m, segments);
    for (const AcGeMatrix3d& placement : m_more->placements)
        ZDb::definitionOutline(m_more->shownBlock, m * placement, segments);
}

std::wstring ForeignEntity::zDescribe() const
{
    const std::string_view type = dxfType();
    // Each byte of the type becomes one wide character.
    return std::wstring(type.begin(), type.end()) + L" " + AcDbEntity::zDescribe();
}

std::vector<ForeignPart>& foreignTableRecords(AcDbDatabase* db)
{
    return ZDb::impl(db).foreignTableRecords;
}

KeptDrawing& keptDrawing(AcDbDatabase* db)
{
    return ZDb::impl(db).kept;
}

// Parses a hexadecimal handle; null, empty, any non-hex character, overflow or a zero value all
// give null. For example, "1A" looks up 26.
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
        // If value already exceeds 2^60 − 1, multiplying by 16 would overflow 64 bits, so the
        // handle is rejected before that happens.
        if (digit < 0 || value > (~0ULL >> 4))
            return nullptr;
        value = value * 16 + static_cast<unsigned long long>(digit);
    }
    return value ? ZDb::lookup(static_cast<Adesk::IntDbId>(value)) : nullptr;
}

namespace {
// Not a hexadecimal digit: no asOldId() is spelled with it.
constexpr wchar_t kKeptLinkMark = L'#';
} // namespace

// The '#' prefix keeps these links apart from handles, because xdataLinkTarget rejects '#' as a
// digit.
std::wstring keptRecordLink(const std::string& fileHandle)
{
    return kKeptLinkMark + std::wstring(fileHandle.begin(), fileHandle.end());
}

std::string keptRecordLinkHandle(const ACHAR* link)
{
    // A link without the mark yields an empty string.
    if (!link || *link != kKeptLinkMark)
        return std::string();
    std::string out;
    for (const ACHAR* c = link + 1; *c; ++c)
        out += *c >= 0 && *c < 128 ? static_cast<char>(*c) : '?';
    return out;
}

// The ranges are inclusive: 330 and 1005 pass, while 370 does not.
bool isHandleCode(int code)
{
    return (code >= 320 && code <= 369) || (code >= 390 && code <= 399)
           || (code >= 480 && code <= 481) || code == 1005;
}

} // namespace zhost
