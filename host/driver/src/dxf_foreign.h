// The outline of an entity kept as read from a DXF file (dxf_read.cpp builds them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zhost_foreign.h"

namespace zhost::detail {

// World segments for an entity of DXF type `type` from its groups (and the records that follow
// it): arcs, ellipses, splines, hatch boundaries, old-style polylines, solids, faces, points
// and leaders as lines; a dimension as nothing when `showsBlock` takes the block it names (the
// entity shows that block's own outline), else as the box of its points; any other kind as the
// box of its points, when it has any. Values that are no finite numbers are passed over: the
// outline only shows the entity.
Segments foreignOutline(const std::string& type, const std::vector<ForeignGroup>& groups,
                        const std::vector<ForeignPart>& parts,
                        const std::function<bool(const std::string& block)>& showsBlock);

} // namespace zhost::detail
