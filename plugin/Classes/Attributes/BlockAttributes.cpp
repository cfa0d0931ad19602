/*
 * Looks up block-reference attributes by tag. Lookups use either pairs copied once by read() or a
 * single walk of the block by valueOf(); both match tags through tagMatches, exactly or by prefix.
 */
#include "Classes/Attributes/BlockAttributes.h"

#include <cwchar>

namespace {

const wchar_t* const kNotFound = L"not_found";

// Whether the tag candidate (size characters) equals tag (exact) or begins with it. One pass
// over tag and candidate together: most candidates differ at once.
bool tagMatches(const wchar_t* candidate, size_t size, const wchar_t* tag, bool exact)
{
    // Example: candidate PORT1 (size 5) against tag PORT stops at 4 with the tag ended, so a
    // prefix match holds but an exact one fails because 4 differs from 5. A candidate shorter than
    // the tag never matches.
    size_t at = 0;
    while (tag[at] != L'\0' && at < size && candidate[at] == tag[at])
        ++at;
    return tag[at] == L'\0' && (!exact || at == size);
}

} // namespace

void BlockAttributes::read(AcDbBlockReference* block)
{
    m_count = 0;
    visit(block, AcDb::kForRead, [this](AcDbAttribute* attribute) {
        // m_count, not m_pairs.size(), bounds every lookup, because pairs left over from a larger
        // earlier block stay allocated.
        if (m_count == m_pairs.size())
            m_pairs.emplace_back();
        m_pairs[m_count].first.assign(attribute->tagConst());
        m_pairs[m_count].second.assign(attribute->textStringConst());
        ++m_count;
        return false;
    });
}

const std::wstring* BlockAttributes::operator()(const wchar_t* tag, bool exact) const
{
    if (!tag)
        return nullptr;
    for (size_t i = 0; i < m_count; ++i) {
        const std::wstring& candidate = m_pairs[i].first;
        if (!tagMatches(candidate.data(), candidate.size(), tag, exact))
            continue;
        const std::wstring& text = m_pairs[i].second;
        // The length test skips the string comparison for most texts, since not_found has nine
        // characters.
        return text.size() == 9 && text == kNotFound ? nullptr : &text;
    }
    return nullptr;
}

bool BlockAttributes::has(const wchar_t* tag) const
{
    if (!tag)
        return false;
    for (size_t i = 0; i < m_count; ++i)
        if (m_pairs[i].first == tag)
            return true;
    return false;
}

std::wstring BlockAttributes::valueOf(AcDbBlockReference* block, const wchar_t* tag, bool exact)
{
    std::wstring value = kNotFound;
    if (!tag)
        return value;
    visit(block, AcDb::kForRead, [&](AcDbAttribute* attribute) {
        const wchar_t* candidate = attribute->tagConst();
        if (!tagMatches(candidate, std::wcslen(candidate), tag, exact))
            return false;
        value = attribute->textStringConst();
        return true;
    });
    return value;
}
