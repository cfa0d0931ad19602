// The outline of an entity kept as read from a DXF file (dxf_read.cpp builds them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "zhost_foreign.h"

namespace zhost::detail {

// World segments for an entity of DXF type `type` from its groups (and the records that follow
// it): arcs, ellipses, splines, hatch boundaries, old-style polylines, solids, faces, points
// and leaders as lines; a dimension as the outline of its block (`blockOutline` appends that of
// a named block); any other kind as the box of its points, when it has any. Values that are no
// finite numbers are passed over: the outline only shows the entity.
Segments
foreignOutline(const std::string& type, const std::vector<ForeignGroup>& groups,
               const std::vector<ForeignPart>& parts,
               const std::function<void(const std::string& block, Segments&)>& blockOutline);

} // namespace zhost::detail
