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

bool meets(const QRectF& a, const QRectF& b)
{
    return !(a.right() < b.left() || a.left() > b.right() || a.bottom() < b.top()
             || a.top() > b.bottom());
}

} // namespace

ModelSpaceIndex::ModelSpaceIndex(AcDbDatabase* db) : m_db(db), m_changes(zhost::changeCount(db))
{
    if (!db)
        return;
    zhost::forEachReadableEntity(
        zhost::blockRecordId(db, ACDB_MODEL_SPACE), [&](AcDbObjectId id, const AcDbEntity* entity) {
            Entry entry{id, QRectF()};
            AcDbExtents extents;
            // A kind kept as read may draw a block its extents do not tell: always drawn.
            if (!zhost::ForeignEntity::cast(entity) && entity->getGeomExtents(extents) == Acad::eOk
                && !extents.isEmpty()) {
                // Texts are drawn inside their metric's box, so the extents hold all; what a pen
                // adds is in pixels, added to the view's rectangle instead.
                entry.bounds = QRectF(QPointF(extents.minPoint().x, extents.minPoint().y),
                                      QPointF(extents.maxPoint().x, extents.maxPoint().y));
            }
            if (entry.bounds.isNull())
                m_unbounded.push_back(m_entries.size());
            else
                m_area = m_area.isNull() ? entry.bounds : m_area.united(entry.bounds);
            m_entries.push_back(entry);
        });
    const std::size_t bounded = m_entries.size() - m_unbounded.size();
    if (bounded == 0)
        return;
    // About two entities a cell where they are spread evenly.
    const double w = std::max(m_area.width(), 1e-9), h = std::max(m_area.height(), 1e-9);
    m_cell = std::max(
        {std::sqrt(w * h * 2.0 / static_cast<double>(bounded)), w / kMostSide, h / kMostSide});
    m_columns = std::max(1, static_cast<int>(std::ceil(w / m_cell)));
    m_rows = std::max(1, static_cast<int>(std::ceil(h / m_cell)));
    m_cells.resize(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const QRectF& b = m_entries[i].bounds;
        if (b.isNull())
            continue;
        const int c0 =
            std::clamp(static_cast<int>((b.left() - m_area.left()) / m_cell), 0, m_columns - 1);
        const int c1 =
            std::clamp(static_cast<int>((b.right() - m_area.left()) / m_cell), 0, m_columns - 1);
        const int r0 =
            std::clamp(static_cast<int>((b.top() - m_area.top()) / m_cell), 0, m_rows - 1);
        const int r1 =
            std::clamp(static_cast<int>((b.bottom() - m_area.top()) / m_cell), 0, m_rows - 1);
        if (static_cast<long>(c1 - c0 + 1) * (r1 - r0 + 1) > kMostCells) {
            m_large.push_back(i);
            continue;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_cells[static_cast<std::size_t>(r) * m_columns + c].push_back(i);
    }
}

bool ModelSpaceIndex::coversMostOf(const QRectF& world) const
{
    if (m_area.isNull())
        return false;
    const QRectF shared = world.intersected(m_area);
    return shared.width() * shared.height() >= 0.8 * m_area.width() * m_area.height();
}

std::vector<AcDbObjectId> ModelSpaceIndex::entitiesIn(const QRectF& world) const
{
    std::vector<std::size_t> found = m_unbounded;
    for (std::size_t i : m_large)
        if (meets(m_entries[i].bounds, world))
            found.push_back(i);
    if (!m_cells.empty() && meets(m_area, world)) {
        const int c0 =
            std::clamp(static_cast<int>(std::floor((world.left() - m_area.left()) / m_cell)), 0,
                       m_columns - 1);
        const int c1 =
            std::clamp(static_cast<int>(std::floor((world.right() - m_area.left()) / m_cell)), 0,
                       m_columns - 1);
        const int r0 = std::clamp(
            static_cast<int>(std::floor((world.top() - m_area.top()) / m_cell)), 0, m_rows - 1);
        const int r1 = std::clamp(
            static_cast<int>(std::floor((world.bottom() - m_area.top()) / m_cell)), 0, m_rows - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                for (std::size_t i : m_cells[static_cast<std::size_t>(r) * m_columns + c])
                    if (meets(m_entries[i].bounds, world))
                        found.push_back(i);
    }
    // Drawn in model space's order, each once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::vector<AcDbObjectId> ids;
    ids.reserve(found.size());
    for (std::size_t i : found)
        ids.push_back(m_entries[i].id);
    return ids;
}
