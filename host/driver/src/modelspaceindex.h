// Where model space's entities lie, so that a view zoomed in to a few of them draws those only:
// each entity's bounds (its extents) in a uniform grid over the drawing. Made for one database at
// one change count; the view makes a new one when the drawing changes.
#pragma once

#include <QRectF>
#include <cstddef>
#include <vector>

#include "dbents.h"

class ModelSpaceIndex
{
public:
    // Indexes db's model space as it is now.
    explicit ModelSpaceIndex(AcDbDatabase* db);

    AcDbDatabase* database() const { return m_db; }
    unsigned long long changeCount() const { return m_changes; }
    std::size_t size() const { return m_entries.size(); }

    // The entities that may show in the world rectangle, in model space's order: every one whose
    // bounds meet it, and those whose bounds are not known (always drawn).
    std::vector<AcDbObjectId> entitiesIn(const QRectF& world) const;
    // True when the rectangle covers so much of the drawing that testing each entity costs more
    // than it saves.
    bool coversMostOf(const QRectF& world) const;

private:
    struct Entry
    {
        AcDbObjectId id;
        QRectF bounds; // null: not known
    };

    AcDbDatabase* m_db;
    unsigned long long m_changes;
    std::vector<Entry> m_entries; // model space's order
    std::vector<std::size_t> m_unbounded;
    std::vector<std::size_t> m_large; // bounds over too many cells: tested one by one
    QRectF m_area;                    // union of the bounds
    int m_columns = 0, m_rows = 0;
    double m_cell = 1.0;
    std::vector<std::vector<std::size_t>> m_cells; // row-major
};
