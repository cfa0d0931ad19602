// Rack copies among the references of the drawing: the blocks drawn into a rack view carry the
// RACK attribute, the schematic's originals do not.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "rackprobe.h"

namespace racks {

inline bool isCopy(const BlockReference& ref)
{
    const std::vector<std::string> tags = ref.tags();
    return std::find(tags.begin(), tags.end(), "RACK") != tags.end();
}

// The rack copies whose attribute tag holds name, in drawing order.
inline std::vector<BlockReference> copiesOf(const std::string& tag, const std::string& name)
{
    std::vector<BlockReference> out;
    for (const BlockReference& ref : referencesWith(tag, name)) {
        if (isCopy(ref))
            out.push_back(ref);
    }
    return out;
}

} // namespace racks
