#include "Classes/EquipmentList/BlockAttributes.h"

#include <cwchar>
#include <memory>

#include "Classes/Attributes/HostGuards.h"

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
    const size_t length = std::wcslen(tag);
    for (size_t i = 0; i < m_count; ++i) {
        const std::wstring& candidate = m_pairs[i].first;
        const bool match =
            exact ? candidate.size() == length && candidate.compare(0, length, tag, length) == 0
                  : candidate.compare(0, length, tag, length) == 0;
        if (!match)
            continue;
        const std::wstring& text = m_pairs[i].second;
        return text == L"not_found" ? nullptr : &text;
    }
    return nullptr;
}
