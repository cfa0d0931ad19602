// Where model space's entities lie, so that a view zoomed in to a few of them draws those only
// and a snap looks near the cursor only: the box that holds what is drawn of each, and its
// insertion point for a reference (drawnextents.h), in a uniform grid over the drawing.
// It follows the drawing: update() indexes anew the entities changed since it last looked (an
// entity added, changed or erased; an attribute's change is its reference's; a changed block
// definition its references'), and reads everything again only when the drawing cannot tell
// what changed or the grid no longer fits the drawing.
#pragma once

#include <QRectF>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "dbents.h"
#include "drawnextents.h"

class ModelSpaceIndex
{
public:
    // Indexes db's model space as it is now.
    explicit ModelSpaceIndex(AcDbDatabase* db);

    AcDbDatabase* database() const { return m_db; }
    // Its model space (a database made where a closed one was is told apart by it).
    AcDbObjectId space() const { return m_space; }
    // The drawing's change count the index was last brought up to.
    unsigned long long changeCount() const { return m_changes; }
    // True when the index holds the drawing as it is now (none of its entities waits for a
    // command to close it).
    bool upToDate() const;
    // Brings the index up to the drawing as it is now.
    void update();
    // The entities indexed (erased ones left out).
    std::size_t size() const { return m_present; }
    // How many times everything was read (the first time included).
    long rebuilds() const { return m_rebuilds; }

    // The entities that may show in the world rectangle, in model space's order: every one whose
    // bounds meet it, and those whose bounds are not known (always drawn).
    std::vector<AcDbObjectId> entitiesIn(const QRectF& world) const;
    // True when the rectangle covers so much of the drawing that testing each entity costs more
    // than it saves.
    bool coversMostOf(const QRectF& world) const;

private:
    // Where an entry is kept.
    enum class Place {
        kAbsent,    // erased (or not readable when last read)
        kUnbounded, // always drawn
        kLarge,     // bounds over too many cells: tested one by one
        kOutside,   // bounds beyond the grid (added since it was made): tested one by one
        kCells,
    };
    struct Entry
    {
        AcDbObjectId id;
        AcDbObjectId block; // a reference's definition
        QRectF bounds;
        Place place = Place::kAbsent;
    };

    void rebuild();
    void makeGrid();
    // Reads the entity of model space at entry i again (erased: absent).
    void refresh(std::size_t i);
    void place(std::size_t i);
    void unplace(std::size_t i);
    // The cells bounds covers.
    void cellRange(const QRectF& bounds, int& c0, int& c1, int& r0, int& r1) const;
    // A changed definition: its references (and those of blocks that hold it) are read again
    // when the box drawn of their definition changed.
    void definitionsChanged();
    std::size_t entryOf(AcDbObjectId id);

    AcDbDatabase* m_db;
    AcDbObjectId m_space;
    unsigned long long m_changes = 0;
    long m_rebuilds = 0;
    DrawnExtents m_drawn{true};
    std::vector<Entry> m_entries; // as taken in
    std::unordered_map<Adesk::IntDbId, std::size_t> m_positions;
    std::vector<AcDbObjectId> m_waiting; // changed but held open for write when last looked
    std::size_t m_present = 0;
    std::size_t m_builtWith = 0; // entries when the grid was made
    std::vector<std::size_t> m_unbounded, m_large, m_outside;
    // The box of each definition that references of model space show, as they were indexed.
    struct DefinitionBox
    {
        bool bounded = false;
        QRectF box;
        bool operator==(const DefinitionBox& other) const
        {
            return bounded == other.bounded && (!bounded || box == other.box);
        }
    };
    DefinitionBox definitionBox(AcDbObjectId block);
    std::unordered_map<Adesk::IntDbId, DefinitionBox> m_definitions;
    QRectF m_area;      // of the grid
    QRectF m_reach;     // union of every bounds indexed since the grid was made
    bool m_any = false; // m_area and m_reach hold bounds
    int m_columns = 0, m_rows = 0;
    double m_cell = 1.0;
    std::vector<std::vector<std::size_t>> m_cells; // row-major
};
