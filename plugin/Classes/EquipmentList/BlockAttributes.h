#pragma once

#include <string>
#include <utility>
#include <vector>

#include "arxhost.h"

// The attributes of one block reference, each read once into its (tag, text) pair, answering the
// look-ups StaticGeometry::GetAttributeValue answers by walking and opening them every time.
// Reading the next block reuses the strings' storage.
class BlockAttributes
{
public:
    // Replaces the pairs by the attributes of block, in the block's order; attributes that
    // cannot be opened are passed over.
    void read(AcDbBlockReference* block);

    // The text of the first attribute whose tag equals tag (exact) or begins with it; null when
    // there is none, or when that text is "not_found" itself, as the walking look-up cannot tell
    // the two apart.
    const std::wstring* find(const wchar_t* tag, bool exact) const;

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_pairs;
    size_t m_count = 0;
};
