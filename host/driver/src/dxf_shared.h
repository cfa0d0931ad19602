// What the DXF reader and writer share: handles compared by value, and the flags of a block's
// BLOCK record that say what the block holds.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "db_internal.h"

namespace zhost::detail {

// A handle as text compared by value: upper case, no blanks or leading zeros ("" for 0).
inline std::string handleKey(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return std::string();
    text = text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    std::string key;
    for (char c : text) {
        if (key.empty() && c == '0')
            continue;
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

// The writer gives a block's flags, the reader notes them as they stood when read, so a block
// that still holds the same keeps the flags it was read with (another program may set them
// otherwise).
// 1: an anonymous block (its name starts with "*" and it is neither a space nor a layout's
// block, "*Paper_SpaceN"); 2: a block holding attribute definitions that are not constant.
inline int dxfBlockFlags(const AcDbBlockTableRecord* block)
{
    const std::wstring name = ZDb::fold(ZDb::name(block));
    const bool space = name == L"*model_space" || name.rfind(L"*paper_space", 0) == 0;
    const std::vector<AcDbObjectId>& ids = ZDb::entities(block);
    const bool variableAttributes = std::any_of(ids.begin(), ids.end(), [](AcDbObjectId id) {
        const auto* def = AcDbAttributeDefinition::cast(ZDb::lookup(id));
        return def && !def->isErased() && !def->isConstant();
    });
    return (variableAttributes ? 2 : 0) | (!space && name.rfind(L"*", 0) == 0 ? 1 : 0);
}

} // namespace zhost::detail
