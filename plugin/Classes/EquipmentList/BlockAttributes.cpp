/*
 * Caches a block reference's attributes as (tag, text) pairs and answers tag look-ups from them.
 * m_count marks how many pairs the last read filled, so the pairs beyond it keep their storage for
 * the next block.
 */
#include "Classes/EquipmentList/BlockAttributes.h"

#include <memory>

#include "Classes/HostObjects/HostGuards.h"

void BlockAttributes::read(AcDbBlockReference* block)
{
    m_count = 0;
    if (!block)
        return;
    std::unique_ptr<AcDbObjectIterator> it(block->attributeIterator());
    if (!it)
        return;
    for (it->start(); !it->done(); it->step()) {
        zenta::OpenedObject<AcDbAttribute> attribute;
        if (acdbOpenObject(attribute.slot(), it->objectId(), AcDb::kForRead) != Acad::eOk
            || !attribute)
            continue;
        if (m_count == m_pairs.size())
            m_pairs.emplace_back();
        m_pairs[m_count].first.assign(attribute->tagConst());
        m_pairs[m_count].second.assign(attribute->textStringConst());
        ++m_count;
    }
}

const std::wstring* BlockAttributes::find(const wchar_t* tag, bool exact) const
{
    if (!tag)
        return nullptr;
    for (size_t i = 0; i < m_count; ++i) {
        // One pass over tag and candidate together: most candidates differ at once.
        const std::wstring& candidate = m_pairs[i].first;
        const size_t size = candidate.size();
        size_t at = 0;
        // E.g. tag "POS" against "POSITION" stops at 3: a prefix match accepts it, while an exact
        // match rejects it because 3 is not 8. An empty tag matches the first attribute unless
        // exact is set.
        while (tag[at] != L'\0' && at < size && candidate[at] == tag[at])
            ++at;
        if (tag[at] != L'\0' || (exact && at != size))
            continue;
        const std::wstring& text = m_pairs[i].second;
        return text.size() == 9 && text == L"not_found" ? nullptr : &text;
    }
    return nullptr;
}
