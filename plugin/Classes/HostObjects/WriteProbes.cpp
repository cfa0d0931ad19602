/*
 * Probes whether objects open for write, closing each at once. Block opens the reference, then
 * each attribute whose tag is the name tag or a listed tag, answering with the status and tag of
 * the first that fails.
 */
#include "Classes/HostObjects/WriteProbes.h"

#include <memory>
#include <string>

#include "Classes/HostObjects/HostGuards.h"

using zenta::OpenedObject;

namespace WriteProbes {

Acad::ErrorStatus Entity(const AcDbObjectId& id)
{
    OpenedObject<AcDbEntity> entity;
    const Acad::ErrorStatus es = acdbOpenObject(entity.slot(), id, AcDb::kForWrite);
    if (es == Acad::eOk && entity)
        return Acad::eOk;
    entity.slot() = nullptr;
    // An open that reports success but yields no object is answered as eNullObjectPointer.
    return es == Acad::eOk ? Acad::eNullObjectPointer : es;
}

BlockAnswer Block(const AcDbObjectId& id, const wchar_t* nameTag,
                  std::initializer_list<const wchar_t*> tags)
{
    OpenedObject<AcDbBlockReference> reference;
    const Acad::ErrorStatus opened = acdbOpenObject(reference.slot(), id, AcDb::kForWrite);
    if (opened != Acad::eOk || !reference) {
        reference.slot() = nullptr;
        return {opened == Acad::eOk ? Acad::eNullObjectPointer : opened, nullptr};
    }
    // The answer when no attribute carries the name tag: eKeyNotFound with that tag; with no name
    // tag asked for, an empty answer.
    const BlockAnswer unnamed = nameTag ? BlockAnswer{Acad::eKeyNotFound, nameTag} : BlockAnswer{};
    std::unique_ptr<AcDbObjectIterator> it(reference->attributeIterator());
    if (!it)
        return unnamed;
    bool named = false;
    for (it->start(); !it->done(); it->step()) {
        const wchar_t* written = nullptr;
        {
            // The read-only open ends with this block, so the attribute is closed before it is
            // opened again for write.
            OpenedObject<AcDbAttribute> attribute;
            if (acdbOpenObject(attribute.slot(), it->objectId(), AcDb::kForRead) != Acad::eOk
                || !attribute) {
                attribute.slot() = nullptr;
                continue;
            }
            const std::wstring tag(attribute->tagConst());
            // The name tag wins over the listed tags; among those, the first listed that matches
            // is taken.
            if (nameTag && tag == nameTag)
                written = nameTag;
            for (const wchar_t* other : tags)
                if (!written && tag == other)
                    written = other;
        }
        if (!written)
            continue;
        named = named || written == nameTag;
        OpenedObject<AcDbAttribute> attribute;
        const Acad::ErrorStatus es =
            acdbOpenObject(attribute.slot(), it->objectId(), AcDb::kForWrite);
        if (es != Acad::eOk || !attribute) {
            attribute.slot() = nullptr;
            return {es == Acad::eOk ? Acad::eNullObjectPointer : es, written};
        }
    }
    return named ? BlockAnswer{} : unnamed;
}

} // namespace WriteProbes
