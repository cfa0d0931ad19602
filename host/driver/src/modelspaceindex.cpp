/*
 * Keeps model space's entities in a uniform grid of cells, so that a rectangle query tests only
 * the entities near it. rebuild reads every entity and measures its drawn box, then makeGrid sizes
 * the grid to those boxes and places each entry. After that, update reads only the ids the drawing
 * reports changed since m_changes, and refresh unplaces each such entry and places it again.
 * Entries stay in m_entries until the next rebuild: an erased one becomes kAbsent and keeps its
 * slot in m_positions, so the indices held in the cell lists and in m_unbounded, m_large and
 * m_outside stay valid.
 */
#include "modelspaceindex.h"

#include <algorithm>
#include <cmath>

#include "zhost_db.h"
#include "zhost_foreign.h"

namespace {

// Cells an entity may cover before it is tested one by one instead.
constexpr long kMostCells = 64;
// Cells across or down at most.
constexpr int kMostSide = 2048;

// Touching edges count as meeting, so a zero-width box (a point) still meets a rectangle whose
// edge passes through it.
bool meets(const QRectF& a, const QRectF& b)
{
    return !(a.right() < b.left() || a.left() > b.right() || a.bottom() < b.top()
             || a.top() > b.bottom());
}

// Inclusive on every edge: a box lying exactly on the grid's border is held by it.
bool holds(const QRectF& outer, const QRectF& inner)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right()
           && inner.top() >= outer.top() && inner.bottom() <= outer.bottom();
}

// QRectF's own union drops an empty rectangle: a point counts here.
void unite(QRectF& box, const QRectF& more)
{
    box =
        QRectF(QPointF(std::min(box.left(), more.left()), std::min(box.top(), more.top())),
               QPointF(std::max(box.right(), more.right()), std::max(box.bottom(), more.bottom())));
}

void dropFrom(std::vector<std::size_t>& list, std::size_t i)
{
    // Swaps the last element into the found slot, so order is not kept; entitiesIn sorts its
    // result anyway, and place adds an index at most once to each list.
    const auto found = std::find(list.begin(), list.end(), i);
    if (found != list.end()) {
        *found = list.back();
        list.pop_back();
    }
}

} // namespace

ModelSpaceIndex::ModelSpaceIndex(AcDbDatabase* db)
    : m_db(db)
    , m_space(zhost::blockRecordId(db, ACDB_MODEL_SPACE))
{
    rebuild();
}

bool ModelSpaceIndex::upToDate() const
{
    return m_waiting.empty() && m_changes == zhost::changeCount(m_db);
}

void ModelSpaceIndex::rebuild()
{
    ++m_rebuilds;
    m_changes = zhost::changeCount(m_db);
    // Cached definition boxes are dropped so that each reference's box is measured against its
    // definition as it is now.
    m_drawn.forgetDefinitions();
    m_entries.clear();
    m_positions.clear();
    m_waiting.clear();
    m_definitions.clear();
    m_present = 0;
    // With no database the index stays empty, and update returns before reading anything.
    if (!m_db)
        return;
    for (const AcDbObjectId id : zhost::entityIds(m_space)) {
        // The position is recorded before the push, so it equals the new entry's index.
        m_positions.emplace(id.asOldId(), m_entries.size());
        Entry entry;
        entry.id = id;
        m_entries.push_back(entry);
    }
    // Bounds first, then the grid that fits them, then each in its place.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        const AcDbEntity* entity = zhost::readableEntity(entry.id);
        // The entry keeps place kAbsent, so makeGrid skips it; update tries it again from
        // m_waiting.
        if (!entity) {
            m_waiting.push_back(entry.id); // a command holds it open for write
            continue;
        }
        entry.place = Place::kUnbounded; // placed below
        if (auto* reference = AcDbBlockReference::cast(entity))
            entry.block = reference->blockTableRecord();
        QRectF bounds;
        // Foreign entities, and those with no drawn box, stay kUnbounded and are returned by every
        // query.
        if (!zhost::ForeignEntity::cast(entity) && m_drawn.of(entity, bounds)) {
            entry.bounds = bounds;
            entry.place = Place::kCells;
        }
        // Each definition's box is measured once and kept, so definitionsChanged can tell whether
        // it moved.
        if (!entry.block.isNull() && !m_definitions.count(entry.block.asOldId()))
            m_definitions[entry.block.asOldId()] = definitionBox(entry.block);
    }
    makeGrid();
}

void ModelSpaceIndex::makeGrid()
{
    m_unbounded.clear();
    m_large.clear();
    m_outside.clear();
    m_cells.clear();
    m_area = QRectF();
    m_columns = m_rows = 0;
    std::size_t bounded = 0;
    for (const Entry& entry : m_entries)
        if (entry.place == Place::kCells) {
            // The first box starts the union: uniting with the empty QRectF from above would
            // stretch the area to the origin.
            if (bounded++ == 0)
                m_area = entry.bounds;
            else
                unite(m_area, entry.bounds);
        }
    // m_reach starts as the grid area and grows in place to cover boxes that fall beyond it.
    m_reach = m_area;
    m_any = bounded > 0;
    m_builtWith = m_entries.size();
    if (bounded > 0) {
        // About two entities a cell where they are spread evenly.
        const double w = std::max(m_area.width(), 1e-9), h = std::max(m_area.height(), 1e-9);
        m_cell = std::max(
            {std::sqrt(w * h * 2.0 / static_cast<double>(bounded)), w / kMostSide, h / kMostSide});
        m_columns = std::max(1, static_cast<int>(std::ceil(w / m_cell)));
        m_rows = std::max(1, static_cast<int>(std::ceil(h / m_cell)));
        m_cells.resize(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows));
    }
    m_present = 0;
    // m_present is counted again by place. Entries left kLarge or kOutside by the old grid still
    // hold bounds, so they are reset to kCells and placed in the new grid.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].place == Place::kAbsent)
            continue;
        m_entries[i].place =
            m_entries[i].place == Place::kCells ? Place::kCells : Place::kUnbounded;
        place(i);
    }
}

void ModelSpaceIndex::cellRange(const QRectF& b, int& c0, int& c1, int& r0, int& r1) const
{
    // Cell numbers come from the offset from the grid's corner divided by the cell size, clamped
    // to the grid. For example, with left 0 and cell 10, a box spanning 25 to 41 covers columns 2
    // to 4. A query beyond the grid clamps to the edge cells.
    c0 = std::clamp(static_cast<int>(std::floor((b.left() - m_area.left()) / m_cell)), 0,
                    m_columns - 1);
    c1 = std::clamp(static_cast<int>(std::floor((b.right() - m_area.left()) / m_cell)), 0,
                    m_columns - 1);
    r0 = std::clamp(static_cast<int>(std::floor((b.top() - m_area.top()) / m_cell)), 0, m_rows - 1);
    r1 = std::clamp(static_cast<int>(std::floor((b.bottom() - m_area.top()) / m_cell)), 0,
                    m_rows - 1);
}

// Entry i holds its bounds with place kCells, or kUnbounded; it goes where it belongs.
void ModelSpaceIndex::place(std::size_t i)
{
    Entry& entry = m_entries[i];
    // Every entry that is not absent is counted, unbounded ones included.
    ++m_present;
    if (entry.place == Place::kUnbounded) {
        m_unbounded.push_back(i);
        return;
    }
    // Every bounded entry widens m_reach, even one beyond the grid, so that coversMostOf measures
    // against all of them.
    if (m_any)
        unite(m_reach, entry.bounds);
    else
        m_reach = entry.bounds;
    m_any = true;
    // With no cells, no box existed when the grid was made, so every bounded entry added later is
    // tested one by one, as is any box lying past the grid's area.
    if (m_cells.empty() || !holds(m_area, entry.bounds)) {
        entry.place = Place::kOutside;
        m_outside.push_back(i);
        return;
    }
    int c0, c1, r0, r1;
    cellRange(entry.bounds, c0, c1, r0, r1);
    // A box covering more than 64 cells, for example 9 columns by 8 rows (72), is kept in m_large,
    // which keeps the cell lists short.
    if (static_cast<long>(c1 - c0 + 1) * (r1 - r0 + 1) > kMostCells) {
        entry.place = Place::kLarge;
        m_large.push_back(i);
        return;
    }
    entry.place = Place::kCells;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            m_cells[static_cast<std::size_t>(r) * m_columns + c].push_back(i);
}

void ModelSpaceIndex::unplace(std::size_t i)
{
    Entry& entry = m_entries[i];
    switch (entry.place) {
    // An absent entry is in no list and is not counted, so it returns before m_present is
    // decremented.
    case Place::kAbsent:
        return;
    case Place::kUnbounded:
        dropFrom(m_unbounded, i);
        break;
    case Place::kLarge:
        dropFrom(m_large, i);
        break;
    case Place::kOutside:
        dropFrom(m_outside, i);
        break;
    case Place::kCells: {
        int c0, c1, r0, r1;
        // The same bounds and the same grid give back the cells place filled; makeGrid rebuilds
        // every list, so the grid cannot have changed in between.
        cellRange(entry.bounds, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                dropFrom(m_cells[static_cast<std::size_t>(r) * m_columns + c], i);
        break;
    }
    }
    entry.place = Place::kAbsent;
    --m_present;
}

void ModelSpaceIndex::refresh(std::size_t i)
{
    // Must run before the bounds are cleared, because unplace finds the cells from the old bounds.
    unplace(i);
    Entry& entry = m_entries[i];
    entry.block = AcDbObjectId();
    entry.bounds = QRectF();
    AcDbEntity* entity = nullptr;
    const Acad::ErrorStatus es = acdbOpenObject(entity, entry.id, AcDb::kForRead);
    // An entity held open for write is retried by the next update; any other failure, such as an
    // erased entity, leaves the entry absent.
    if (es == Acad::eWasOpenForWrite)
        m_waiting.push_back(entry.id);
    if (es != Acad::eOk)
        return; // erased, or not readable now: absent
    entry.place = Place::kUnbounded;
    if (auto* reference = AcDbBlockReference::cast(entity))
        entry.block = reference->blockTableRecord();
    QRectF bounds;
    if (!zhost::ForeignEntity::cast(entity) && m_drawn.of(entity, bounds)) {
        entry.bounds = bounds;
        entry.place = Place::kCells;
    }
    if (!entry.block.isNull() && !m_definitions.count(entry.block.asOldId()))
        m_definitions[entry.block.asOldId()] = definitionBox(entry.block);
    // Closed before place, which uses only the stored bounds.
    entity->close();
    place(i);
}

std::size_t ModelSpaceIndex::entryOf(AcDbObjectId id)
{
    const auto known = m_positions.find(id.asOldId());
    if (known != m_positions.end())
        return known->second;
    // A new entry starts absent; refresh reads and places it.
    m_positions.emplace(id.asOldId(), m_entries.size());
    Entry entry;
    entry.id = id;
    m_entries.push_back(entry);
    return m_entries.size() - 1;
}

void ModelSpaceIndex::update()
{
    if (!m_db || upToDate())
        return;
    std::vector<AcDbObjectId> changed;
    // When the drawing cannot list the changes since m_changes, everything is read again.
    if (!zhost::changedObjectsSince(m_db, m_changes, changed)) {
        rebuild();
        return;
    }
    m_changes = zhost::changeCount(m_db);
    // Ids still held open at the last look are retried together with the new changes.
    changed.insert(changed.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    std::vector<std::size_t> entries;
    bool definitions = false;
    for (const AcDbObjectId id : changed) {
        AcDbObject* object = nullptr;
        const Acad::ErrorStatus es = acdbOpenObject(object, id, AcDb::kForRead, true);
        if (es == Acad::eWasOpenForWrite) {
            m_waiting.push_back(id);
            continue;
        }
        if (es != Acad::eOk)
            continue;
        const AcDbObjectId owner = object->ownerId();
        const bool attribute = AcDbAttribute::cast(object) != nullptr;
        const bool entity = AcDbEntity::cast(object) != nullptr;
        const bool record = AcDbBlockTableRecord::cast(object) != nullptr;
        object->close();
        // An attribute's owner is its reference. That reference is model space's if it is already
        // indexed or if its own owner is m_space; otherwise it lies inside a block definition.
        if (attribute) {
            // Its reference's bounds hold it: in model space that reference is read again.
            AcDbObject* reference = nullptr;
            bool inSpace = m_positions.count(owner.asOldId()) > 0;
            if (!inSpace && acdbOpenObject(reference, owner, AcDb::kForRead, true) == Acad::eOk) {
                inSpace = reference->ownerId() == m_space;
                reference->close();
            }
            if (inSpace)
                entries.push_back(entryOf(owner));
            else
                definitions = true;
        } else if (entity && owner == m_space) {
            entries.push_back(entryOf(id));
        } else if (entity || (record && id != m_space)) {
            definitions = true; // an entity of a block, or a block itself
        }
    }
    // Each entry is refreshed once, even when, for example, both an entity and its attribute
    // changed.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    for (const std::size_t i : entries)
        refresh(i);
    if (definitions)
        definitionsChanged();
    // A grid made for another drawing: too many beyond it, or twice the entries it was made for.
    if (m_outside.size() > 64 + m_present / 16 || m_entries.size() > 2 * m_builtWith + 256)
        rebuild();
}

ModelSpaceIndex::DefinitionBox ModelSpaceIndex::definitionBox(AcDbObjectId block)
{
    DefinitionBox box;
    // When bounded is false, box is ignored by operator==.
    box.bounded = m_drawn.ofDefinition(block, box.box);
    return box;
}

void ModelSpaceIndex::definitionsChanged()
{
    m_drawn.forgetDefinitions();
    std::vector<Adesk::IntDbId> moved;
    for (auto& [block, box] : m_definitions) {
        // Turns the stored key back into an id in order to measure the definition again.
        const DefinitionBox now = definitionBox(AcDbObjectId().setFromOldId(block));
        if (!(now == box)) {
            moved.push_back(block);
            box = now;
        }
    }
    if (moved.empty())
        return;
    // Only references to a definition whose box changed are read again.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].block.isNull()
            && std::find(moved.begin(), moved.end(), m_entries[i].block.asOldId()) != moved.end())
            refresh(i);
}

bool ModelSpaceIndex::coversMostOf(const QRectF& world) const
{
    if (!m_any)
        return false;
    // For example, if m_reach is 100x100 and the shared part is 90x90, then 8100 ≥ 8000 and the
    // result is true.
    const QRectF shared = world.intersected(m_reach);
    return shared.width() * shared.height() >= 0.8 * m_reach.width() * m_reach.height();
}

std::vector<AcDbObjectId> ModelSpaceIndex::entitiesIn(const QRectF& world) const
{
    // Entries with unknown bounds are always included.
    std::vector<std::size_t> found = m_unbounded;
    for (const std::vector<std::size_t>* list : {&m_large, &m_outside})
        for (std::size_t i : *list)
            if (meets(m_entries[i].bounds, world))
                found.push_back(i);
    // The clamped cell range can only be trusted when the query meets the grid's area; an entry
    // spanning several cells is found once in each of them.
    if (!m_cells.empty() && meets(m_area, world)) {
        int c0, c1, r0, r1;
        cellRange(world, c0, c1, r0, r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                for (std::size_t i : m_cells[static_cast<std::size_t>(r) * m_columns + c])
                    if (meets(m_entries[i].bounds, world))
                        found.push_back(i);
    }
    // Drawn in model space's order, each once: the order entities joined it, which is the order
    // of their handles (an entity joins model space as it gets its handle), whatever order the
    // index took them in (one held open for write when it joined is taken in later).
    std::vector<AcDbObjectId> ids;
    ids.reserve(found.size());
    for (std::size_t i : found)
        ids.push_back(m_entries[i].id);
    std::sort(ids.begin(), ids.end());
    // Removes the duplicates found through several cells.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
