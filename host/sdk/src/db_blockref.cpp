// Block references and their attributes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "db_internal.h"

ZHOST_RX_DEFINE_MEMBERS(AcDbBlockReference, AcDbEntity, L"INSERT")

namespace {

// Guards against definitions that reach themselves through setBlockTableRecord.
struct DepthGuard
{
    // One function-local counter is shared by every guard, so nesting is counted across
    // definitionExtentsUnder and definitionOutline together; each guard adds one for its lifetime.
    static int& depth()
    {
        static int d = 0;
        return d;
    }
    DepthGuard() { ++depth(); }
    ~DepthGuard() { --depth(); }
    // The guard that raises the count to 33 reports too deep, so at most 32 nested levels do work;
    // its destructor still takes its one back.
    bool tooDeep() const { return depth() > 32; }
};

// True when the linear part maps the axes onto the axes (no rotation but by quarter turns),
// so the image of a box is exactly the box of its image corners.
bool axisAligned(const AcGeMatrix3d& m)
{
    // Each row of the 3x3 linear part may hold at most one entry above 1e-12: a scaling, a mirror
    // or a quarter turn passes, while a 45-degree turn puts two entries in a row and fails.
    for (unsigned r = 0; r < 3; ++r) {
        int nonZero = 0;
        for (unsigned c = 0; c < 3; ++c)
            if (std::fabs(m(r, c)) > 1e-12)
                ++nonZero;
        if (nonZero > 1)
            return false;
    }
    return true;
}

void addBoxUnder(const AcDbExtents& box, const AcGeMatrix3d& m, AcDbExtents& extents)
{
    const AcGePoint3d& a = box.minPoint();
    const AcGePoint3d& b = box.maxPoint();
    // Bits 0, 1 and 2 of i choose max or min for x, y and z, so the eight values visit every
    // corner; i = 5 gives (b.x, a.y, b.z).
    for (int i = 0; i < 8; ++i) {
        AcGePoint3d p((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z);
        extents.addPoint(p.transformBy(m));
    }
}

// computing marks a definition whose walk is under way, so meeting it again inside itself reads as
// empty; any tells whether extents holds a real box.
struct CachedExtents
{
    bool computing = false;
    bool any = false;
    AcDbExtents extents;
};

// Extents per definition, valid while stamp equals ZDb::changeStamp(); any other stamp empties the
// map on the next use.
struct ExtentsCache
{
    unsigned long long stamp = 0;
    std::unordered_map<AcDbObjectId, CachedExtents> byBlock;
};

ExtentsCache& extentsCache()
{
    static ExtentsCache cache;
    return cache;
}

// Past this many segments in one outline a reference is its extents' box: nested blocks could
// otherwise ask for more segments than there is memory.
constexpr size_t kOutlineBudget = 200000;
// Segments the outlines of all definitions hold together (about 48 MB): past it a definition's
// outline is its extents' box, however many definitions a drawing has.
constexpr size_t kDrawingOutlineBudget = 1000000;

using SharedSegments = std::shared_ptr<const zhost::Segments>;

// Each definition's outline in its own coordinates, made once between changes and shared by
// every reference and dimension that shows it.
struct OutlineCache
{
    unsigned long long stamp = 0;
    // Segments held by all cached outlines together, counted against kDrawingOutlineBudget.
    size_t held = 0;
    // While a definition's outline is made: the segments it may still take from the drawing's
    // budget; a nested definition that does not fit is its box.
    size_t room = SIZE_MAX;
    std::unordered_map<AcDbObjectId, SharedSegments> byBlock;
};

OutlineCache& outlineCache()
{
    static OutlineCache cache;
    return cache;
}

void addBox(const AcDbExtents& box, zhost::Segments& segments)
{
    const AcGePoint3d& a = box.minPoint();
    const AcGePoint3d& b = box.maxPoint();
    // The outline is the rectangle at the box's minimum z, closed by joining the fourth corner
    // back to the first.
    const AcGePoint3d c[4] = {a, AcGePoint3d(b.x, a.y, a.z), b, AcGePoint3d(a.x, b.y, a.z)};
    for (int i = 0; i < 4; ++i)
        segments.emplace_back(c[i], c[(i + 1) % 4]);
}

SharedSegments definitionShape(AcDbObjectId blockId)
{
    // One shared empty outline, stored as a placeholder while a definition is built so a recursion
    // into it returns nothing.
    static const SharedSegments none = std::make_shared<const zhost::Segments>();
    OutlineCache& cache = outlineCache();
    // A changed stamp drops every outline and resets held, so the drawing budget counts only
    // outlines made since the last change.
    if (cache.stamp != ZDb::changeStamp()) {
        cache.byBlock.clear();
        cache.held = 0;
        cache.stamp = ZDb::changeStamp();
    }
    auto found = cache.byBlock.find(blockId);
    if (found != cache.byBlock.end())
        return found->second;
    // A definition that reaches itself shows nothing inside itself.
    cache.byBlock.emplace(blockId, none);
    // Nested definitions are copied into this one's outline, which is then shared whole.
    std::vector<zhost::ShownOutline>* const collector = ZDb::shownOutlines();
    // Cleared for the walk so nested references copy their segments into shape instead of
    // recording ShownOutline entries in the caller's collector; it is restored afterwards.
    ZDb::shownOutlines() = nullptr;
    const size_t outerRoom = cache.room;
    // This definition may take what the drawing budget has left: with 999000 segments held, room
    // is 1000, and nested definitionOutline calls that would pass it fall back to boxes. The outer
    // room is saved because these calls nest.
    cache.room = kDrawingOutlineBudget - std::min(cache.held, kDrawingOutlineBudget);
    zhost::Segments shape;
    if (auto* rec = AcDbBlockTableRecord::cast(ZDb::lookup(blockId))) {
        for (AcDbObjectId id : ZDb::entities(rec)) {
            auto* ent = AcDbEntity::cast(ZDb::lookup(id));
            if (ent && ZDb::drawnInBlock(ent))
                ZDb::outline(ent, AcGeMatrix3d::kIdentity, shape);
        }
    }
    // An outline that would push the total past the budget becomes the four segments of the
    // definition's extents box, or nothing when it has no extents.
    if (cache.held + shape.size() > kDrawingOutlineBudget) {
        AcDbExtents box;
        shape.clear();
        if (ZDb::definitionExtents(blockId, box))
            addBox(box, shape);
    }
    ZDb::shownOutlines() = collector;
    cache.room = outerRoom;
    // Spare capacity is dropped before the vector is kept and shared.
    shape.shrink_to_fit();
    auto shared = std::make_shared<const zhost::Segments>(std::move(shape));
    // A stamp moved during the walk means the cache was cleared under this call; the shape is
    // still returned but neither stored nor counted.
    if (cache.stamp == ZDb::changeStamp()) {
        cache.held += shared->size();
        cache.byBlock[blockId] = shared;
    }
    return shared;
}

} // namespace

// Null means outlines are copied into the caller's segments; a vector here makes definitionOutline
// record each shared shape with its transform instead.
std::vector<zhost::ShownOutline>*& ZDb::shownOutlines()
{
    static std::vector<zhost::ShownOutline>* shown = nullptr;
    return shown;
}

// The caches compare their stamp with this value and drop their contents whenever it differs; it
// starts at 1 so their initial stamp of 0 never matches.
unsigned long long& ZDb::changeStamp()
{
    static unsigned long long stamp = 1;
    return stamp;
}

bool ZDb::definitionExtents(AcDbObjectId blockId, AcDbExtents& extents)
{
    ExtentsCache& cache = extentsCache();
    if (cache.stamp != changeStamp()) {
        cache.byBlock.clear();
        cache.stamp = changeStamp();
    }
    auto found = cache.byBlock.find(blockId);
    if (found != cache.byBlock.end()) {
        // A definition that reaches itself measures as empty inside itself.
        if (found->second.computing || !found->second.any)
            return false;
        extents = found->second.extents;
        return true;
    }
    // Marked before the walk so a nested reference back to this definition returns false instead
    // of recursing.
    cache.byBlock[blockId].computing = true;
    CachedExtents result;
    if (auto* rec = AcDbBlockTableRecord::cast(lookup(blockId))) {
        for (AcDbObjectId id : entities(rec)) {
            auto* ent = AcDbEntity::cast(lookup(id));
            // Measured under the identity, so the cached box is in the definition's own
            // coordinates and callers map it with their own transform.
            if (ent && drawnInBlock(ent)
                && extentsUnder(ent, AcGeMatrix3d::kIdentity, result.extents) == Acad::eOk)
                result.any = true;
        }
    }
    // The walk may have changed nothing, but a stamp moved meanwhile drops the cache anyway.
    if (cache.stamp == changeStamp())
        cache.byBlock[blockId] = result;
    // No drawn entity gave extents: false, and extents is left untouched.
    if (!result.any)
        return false;
    extents = result.extents;
    return true;
}

bool ZDb::drawnInBlock(const AcDbEntity* ent)
{
    // Erased or hidden entities are never drawn; an attribute definition is drawn only when
    // constant and not invisible.
    if (ent->isErased() || ent->visibility() != AcDb::kVisible)
        return false;
    if (auto* def = AcDbAttributeDefinition::cast(ent))
        return def->isConstant() && !def->isInvisible();
    return true;
}

bool ZDb::visibleAttribute(const AcDbAttribute* att)
{
    return !att->isErased() && att->visibility() == AcDb::kVisible && !att->isInvisible();
}

AcDbBlockReference::AcDbBlockReference() = default;

AcDbBlockReference::AcDbBlockReference(const AcGePoint3d& position, AcDbObjectId blockTableRecord)
    : m_position(position)
    , m_block(blockTableRecord)
{
}

AcDbBlockReference::~AcDbBlockReference()
{
    // Attributes of a reference in no database are the reference's; in a database they are
    // the database's.
    if (!database())
        for (AcDbAttribute* att : m_attributes)
            delete att;
}

AcRxObject* AcDbBlockReference::clone() const
{
    // Each attribute pointer in the copy is replaced by a clone marked as owned by an object, so
    // the copy shares no attribute with this reference.
    auto* copy = new AcDbBlockReference(*this);
    for (AcDbAttribute*& att : copy->m_attributes) {
        att = static_cast<AcDbAttribute*>(att->clone());
        ZDb::setOwnedByObject(att, true);
    }
    return copy;
}

Acad::ErrorStatus AcDbBlockReference::setBlockTableRecord(AcDbObjectId blockTableRecord)
{
    if (!zWritable("setBlockTableRecord"))
        return Acad::eNotOpenForWrite;
    m_block = blockTableRecord;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setPosition(const AcGePoint3d& position)
{
    // As in the host, the attributes stay where they are (transformBy moves them).
    if (!zWritable("setPosition"))
        return Acad::eNotOpenForWrite;
    m_position = position;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setScaleFactors(const AcGeScale3d& scale)
{
    // A zero scale on any axis is refused even before the write check; negative scales, which
    // mirror, are accepted.
    if (scale.sx == 0.0 || scale.sy == 0.0 || scale.sz == 0.0)
        return Acad::eInvalidInput;
    if (!zWritable("setScaleFactors"))
        return Acad::eNotOpenForWrite;
    m_scale = scale;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::setRotation(double angle)
{
    if (!zWritable("setRotation"))
        return Acad::eNotOpenForWrite;
    m_rotation = angle;
    return Acad::eOk;
}

AcGeMatrix3d AcDbBlockReference::blockTransform() const
{
    // With no record found, origin stays at zero.
    AcGePoint3d origin;
    if (auto* rec = AcDbBlockTableRecord::cast(ZDb::lookup(m_block)))
        origin = rec->origin();
    // Applied right to left: the definition's origin moves to zero, then the scaling, then the
    // turn about Z, then the move to m_position.
    return AcGeMatrix3d::translation(m_position.asVector()) * zhost::rotationZ(m_rotation)
           * AcGeMatrix3d::scaling(m_scale) * AcGeMatrix3d::translation(-origin.asVector());
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbAttribute* attribute)
{
    AcDbObjectId id;
    return appendAttribute(id, attribute);
}

Acad::ErrorStatus AcDbBlockReference::appendAttribute(AcDbObjectId& id, AcDbAttribute* attribute)
{
    // Reset first so every failure leaves a null id.
    id = AcDbObjectId::kNull;
    if (!attribute)
        return Acad::eNullObjectPointer;
    // An attribute already in a database, already owned by an object, or this reference itself is
    // refused.
    if (attribute->database() || ZDb::ownedByObject(attribute)
        || attribute == static_cast<AcDbEntity*>(this))
        return Acad::eAlreadyInDb;
    if (isErased())
        return Acad::eWasErased;
    if (!ZDb::writable(this, "appendAttribute"))
        return Acad::eNotOpenForWrite;
    m_attributes.push_back(attribute);
    // In a database the attribute becomes resident under this reference's id and gets its own id;
    // outside one it is only marked owned, and the destructor deletes it.
    if (database()) {
        ZDb::makeResident(database(), attribute, objectId(), true);
        id = attribute->objectId();
    } else {
        ZDb::setOwnedByObject(attribute, true);
    }
    return Acad::eOk;
}

AcDbObjectIterator* AcDbBlockReference::attributeIterator() const
{
    // Outside a database each slot keeps the attribute pointer, which entity() returns directly;
    // in one the slot is null and entity() looks the id up.
    auto* it = new AcDbObjectIterator;
    for (AcDbAttribute* att : m_attributes) {
        it->m_ids.push_back(att->objectId());
        it->m_entities.push_back(database() ? nullptr : att);
    }
    it->start();
    return it;
}

void AcDbBlockReference::zOnErase(bool erasing)
{
    // Attributes follow their reference through erase and unerase.
    for (AcDbAttribute* att : m_attributes)
        ZDb::setErased(att, erasing);
}

void AcDbBlockReference::zOnAddedToDatabase()
{
    AcDbEntity::zOnAddedToDatabase();
    // On joining a database each attribute stops being object-owned and becomes resident under
    // this reference's id.
    for (AcDbAttribute* att : m_attributes) {
        ZDb::setOwnedByObject(att, false);
        ZDb::makeResident(database(), att, objectId(), false);
    }
}

std::wstring AcDbBlockReference::zDescribe() const
{
    std::wstring name;
    if (auto* rec = AcDbBlockTableRecord::cast(ZDb::lookup(m_block)))
        name = ZDb::name(rec);
    // A missing record gives an empty name, so the text reads of "".
    return L"of \"" + name + L"\"";
}

Acad::ErrorStatus AcDbBlockReference::explode(AcDbVoidPtrArray& entitySet) const
{
    auto* rec = AcDbBlockTableRecord::cast(ZDb::lookup(m_block));
    if (!rec)
        return Acad::eKeyNotFound;
    // Unequal scales carry what stays the same kind of entity; the rest refuses them.
    const AcGeMatrix3d transform = blockTransform();
    // Pieces are gathered first and appended only when all succeed, so a refusal leaves entitySet
    // unchanged and deletes every copy made.
    std::vector<AcDbEntity*> pieces;
    for (AcDbObjectId id : ZDb::entities(rec)) {
        auto* ent = AcDbEntity::cast(ZDb::lookup(id));
        // Unlike drawnInBlock, hidden entities and non-constant attribute definitions are still
        // exploded; only erased ones are skipped.
        if (!ent || ent->isErased())
            continue;
        auto* copy = AcDbEntity::cast(ent->clone());
        if (!copy)
            continue;
        Acad::ErrorStatus es = ZDb::transformAffine(copy, transform);
        if (es != Acad::eOk) {
            delete copy;
            for (AcDbEntity* p : pieces)
                delete p;
            return es;
        }
        pieces.push_back(copy);
    }
    for (AcDbEntity* p : pieces)
        entitySet.append(p);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockReference::getGeomExtents(AcDbExtents& extents) const
{
    return AcDbEntity::getGeomExtents(extents);
}

bool ZDb::definitionExtentsUnder(AcDbObjectId blockId, const AcGeMatrix3d& m, AcDbExtents& extents)
{
    // The guard spans nested extentsUnder calls, so its depth counts levels of definitions within
    // definitions.
    DepthGuard guard;
    if (guard.tooDeep())
        return false;
    AcDbExtents definition;
    // An axis-aligned m maps the cached box exactly, so the walk is skipped at any depth.
    if (axisAligned(m)) {
        // Measured once per definition: nested blocks stay linear however often inserted.
        if (!definitionExtents(blockId, definition))
            return false;
        addBoxUnder(definition, m, extents);
        return true;
    }
    if (guard.depth() > 2) {
        // Turned and nested: the box of the turned definition box, which contains the exact
        // extents, keeps the walk linear in the definitions.
        if (!definitionExtents(blockId, definition))
            return false;
        addBoxUnder(definition, m, extents);
        return true;
    }
    // At the first two levels under a turning transform the entities are walked, so the result
    // follows the geometry rather than a turned box.
    bool any = false;
    if (auto* rec = AcDbBlockTableRecord::cast(lookup(blockId))) {
        for (AcDbObjectId id : entities(rec)) {
            auto* ent = AcDbEntity::cast(lookup(id));
            if (ent && drawnInBlock(ent) && extentsUnder(ent, m, extents) == Acad::eOk)
                any = true;
        }
    }
    return any;
}

void ZDb::definitionOutline(AcDbObjectId blockId, const AcGeMatrix3d& m, zhost::Segments& segments)
{
    DepthGuard guard;
    if (guard.tooDeep())
        return;
    // With a collector set, only the shared shape and its transform are recorded; no segment is
    // copied.
    if (std::vector<zhost::ShownOutline>* shown = shownOutlines()) {
        shown->push_back({definitionShape(blockId), m});
        return;
    }
    const SharedSegments shape = definitionShape(blockId);
    // room is SIZE_MAX unless a definitionShape walk is under way above this call.
    const size_t room = outlineCache().room;
    // The box is used when segments already hold kOutlineBudget, when the shape exceeds room, or
    // when both together would; the subtraction runs only once the shape fits, so it cannot wrap.
    // With room 1000, a shape of 300 and 800 segments: 800 > 700, so the box is used.
    if (segments.size() >= kOutlineBudget || shape->size() > room
        || segments.size() > room - shape->size()) {
        AcDbExtents box;
        // The box is of the definition under m, so it is already in the caller's coordinates.
        if (definitionExtentsUnder(blockId, m, box))
            addBox(box, segments);
        return;
    }
    for (const auto& segment : *shape)
        segments.emplace_back(m * segment.first, m * segment.second);
}

Acad::ErrorStatus AcDbBlockReference::zExtentsUnder(const AcGeMatrix3d& m,
                                                    AcDbExtents& extents) const
{
    // The definition goes under the caller's transform composed with the placement; attributes
    // take m alone, since transformBy moves them apart from the placement.
    bool any = ZDb::definitionExtentsUnder(m_block, m * blockTransform(), extents);
    for (AcDbAttribute* att : m_attributes)
        if (ZDb::visibleAttribute(att) && ZDb::extentsUnder(att, m, extents) == Acad::eOk)
            any = true;
    // eInvalidExtents only when neither the definition nor any visible attribute gave extents.
    return any ? Acad::eOk : Acad::eInvalidExtents;
}

void AcDbBlockReference::zOutline(const AcGeMatrix3d& m, zhost::Segments& segments) const
{
    ZDb::definitionOutline(m_block, m * blockTransform(), segments);
    for (AcDbAttribute* att : m_attributes)
        if (ZDb::visibleAttribute(att))
            ZDb::outline(att, m, segments);
}

Acad::ErrorStatus AcDbBlockReference::transformBy(const AcGeMatrix3d& xform)
{
    // Non-similar matrices are refused here; ZDb::transformAffine handles those whose result is
    // still a rotation and three scales.
    if (!ZDb::similarity(xform))
        return Acad::eCannotScaleNonUniformly;
    if (!zWritable("transformBy"))
        return Acad::eNotOpenForWrite;
    // s is the uniform scale and phi the angle the transform gives the X axis: a 90-degree turn
    // with scale 2 takes rotation 30 degrees to 120 and doubles each scale.
    double s = xform.scale();
    bool mirrored = xform.det() < 0.0;
    double phi = zhost::mappedAngle(xform, 0.0);
    // Position: where the new transform puts the definition's origin.
    m_position.transformBy(xform);
    if (mirrored) {
        // Reflection = rotation by phi after a flip of Y: R(phi) F R(r) = R(phi - r) F.
        m_rotation = phi - m_rotation;
        // Under a mirror across X (phi 0), rotation 30 degrees becomes -30 and the Y scale changes
        // sign.
        m_scale.set(m_scale.sx * s, -m_scale.sy * s, m_scale.sz * s);
    } else {
        m_rotation = m_rotation + phi;
        m_scale.set(m_scale.sx * s, m_scale.sy * s, m_scale.sz * s);
    }
    // Attributes move with xform here, unlike setPosition, which leaves them in place.
    for (AcDbAttribute* att : m_attributes)
        ZDb::transformText(att, xform);
    return Acad::eOk;
}

// ---- attribute iterator ------------------------------------------------------------------------

AcDbObjectIterator::~AcDbObjectIterator() = default;

namespace {
bool erasedAt(const std::vector<AcDbObjectId>& ids, const std::vector<AcDbEntity*>& ents, long i)
{
    auto k = static_cast<size_t>(i);
    // A stored pointer is asked directly; otherwise the id is looked up, and one resolving to
    // nothing counts as erased.
    if (ents[k])
        return ents[k]->isErased();
    AcDbObject* o = ZDb::lookup(ids[k]);
    return !o || o->isErased();
}
} // namespace

void AcDbObjectIterator::start(bool atEnd)
{
    long n = static_cast<long>(m_ids.size());
    // From the end the walk starts at the last entry and goes backwards; either way erased entries
    // are skipped, and with all erased m_pos leaves the range, so done() is true.
    m_pos = atEnd ? n - 1 : 0;
    while (m_pos >= 0 && m_pos < n && erasedAt(m_ids, m_entities, m_pos))
        m_pos += atEnd ? -1 : 1;
}

bool AcDbObjectIterator::done() const
{
    return m_pos < 0 || m_pos >= static_cast<long>(m_ids.size());
}

void AcDbObjectIterator::step(bool backwards, bool skipDeleted)
{
    long n = static_cast<long>(m_ids.size());
    if (done())
        return;
    // Without skipDeleted a step moves by exactly one and may land on an erased entry.
    do {
        m_pos += backwards ? -1 : 1;
    } while (skipDeleted && m_pos >= 0 && m_pos < n && erasedAt(m_ids, m_entities, m_pos));
}

AcDbObjectId AcDbObjectIterator::objectId() const
{
    return done() ? AcDbObjectId::kNull : m_ids[static_cast<size_t>(m_pos)];
}

AcDbEntity* AcDbObjectIterator::entity() const
{
    if (done())
        return nullptr;
    auto k = static_cast<size_t>(m_pos);
    return m_entities[k] ? m_entities[k] : AcDbEntity::cast(ZDb::lookup(m_ids[k]));
}

bool AcDbObjectIterator::seek(AcDbObjectId id)
{
    // seek does not skip erased entries, and a null id is refused even when the list holds one.
    auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (id.isNull() || it == m_ids.end())
        return false;
    m_pos = static_cast<long>(it - m_ids.begin());
    return true;
}
