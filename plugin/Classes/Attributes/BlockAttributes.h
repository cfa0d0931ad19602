#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes/HostObjects/HostGuards.h"
#include "arxhost.h"

// The one reader of a block reference's attributes. Many look-ups of one block: read() copies
// each attribute once into its (tag, text) pair and the call answers from the pairs; reading the
// next block reuses the strings' storage. A single look-up: valueOf() walks the attributes only up
// to the one it wants. Every walk of a block's attributes is visit()'s.
class BlockAttributes
{
public:
    BlockAttributes() = default;
    explicit BlockAttributes(AcDbBlockReference* block) { read(block); }

    // Replaces the pairs by the attributes of block, in the block's order; attributes that
    // cannot be opened are passed over.
    void read(AcDbBlockReference* block);

    // The text of the first attribute whose tag equals tag (exact) or begins with it; null when
    // there is none, or when that text is "not_found" itself, as valueOf cannot tell the two
    // apart.
    const std::wstring* operator()(const wchar_t* tag, bool exact) const;

    // Whether an attribute's tag equals tag, whatever its text.
    bool has(const wchar_t* tag) const;

    // The text of block's first attribute whose tag equals tag (exact) or begins with it;
    // "not_found" when there is none.
    static std::wstring valueOf(AcDbBlockReference* block, const wchar_t* tag, bool exact);

    // Opens the attributes of block one at a time in mode and hands each to visitor until it
    // answers true; true when one did. Each attribute is closed before the next is opened;
    // attributes that cannot be opened are passed over.
    template <class Visit>
    static bool visit(AcDbBlockReference* block, AcDb::OpenMode mode, Visit visitor)
    {
        if (!block)
            return false;
        std::unique_ptr<AcDbObjectIterator> it(block->attributeIterator());
        if (!it)
            return false;
        for (it->start(); !it->done(); it->step()) {
            zenta::OpenedObject<AcDbAttribute> attribute;
            if (acdbOpenObject(attribute.slot(), it->objectId(), mode) != Acad::eOk || !attribute) {
                attribute.slot() = nullptr;
                continue;
            }
            if (visitor(attribute.get()))
                return true;
        }
        return false;
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_pairs;
    size_t m_count = 0;
};
