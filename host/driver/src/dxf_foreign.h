// The outline of an entity kept as read from a DXF file (dxf_read.cpp builds them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zhost_foreign.h"

namespace zhost::detail {

// What the outlines of one drawing may still take, shared by every entity whatever its kind:
// a curve is followed in fine chords while there is room, past it in a few, so that a drawing
// of millions of arcs or bulges holds about as much as their groups.
class OutlineRoom
{
public:
    static constexpr size_t kBytes = 32u << 20;

    // Takes the room of count items of size bytes; false, taking nothing, when there is none.
    bool take(size_t count, size_t size)
    {
        if (count > m_bytes / size)
            return false;
        m_bytes -= count * size;
        return true;
    }
    // How many items of size bytes there is room for.
    size_t left(size_t size) const { return m_bytes / size; }

private:
    size_t m_bytes = kBytes;
};

// World segments for an entity of DXF type `type` from its groups (and the records that follow
// it): arcs, ellipses, splines, hatch boundaries, old-style polylines, solids, faces, points
// and leaders as lines; a dimension as nothing when `showsBlock` takes the block it names (the
// entity shows that block's own outline), else as the box of its points; any other kind as the
// box of its points, when it has any. Values that are no finite numbers are passed over: the
// outline only shows the entity. The points a curve adds between the file's own take room;
// without room an arc or ellipse is its ends and middle, a bulge its chord, a spline its
// control polygon.
Segments foreignOutline(const std::string& type, const std::vector<ForeignGroup>& groups,
                        const std::vector<ForeignRecord>& parts,
                        const std::function<bool(const std::string& block)>& showsBlock,
                        OutlineRoom& room);

} // namespace zhost::detail
