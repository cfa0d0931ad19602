#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "arxhost.h"

#include "Classes/HostObjects/HostGuards.h"

namespace zenta {

namespace detail {

// A visit may answer false to stop the walk; one that answers nothing walks to the end.
template <class Visit, class Arg>
bool visitAndGoOn(Visit& visit, Arg&& arg)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Visit&, Arg>, bool>) {
        return visit(std::forward<Arg>(arg));
    } else {
        visit(std::forward<Arg>(arg));
        return true;
    }
}

} // namespace detail

// Calls visit(id) for each entity of the record (a space or a block definition) in append
// order, erased ones skipped; entities appended during the walk are visited too. The record
// may be closed by the visit.
template <class Visit>
Acad::ErrorStatus ForEachEntityId(const AcDbBlockTableRecord* record, Visit&& visit)
{
    if (record == nullptr)
        return Acad::eNullObjectPointer;
    AcDbBlockTableRecordIterator* raw = nullptr;
    const Acad::ErrorStatus es = record->newIterator(raw, true, true);
    if (es != Acad::eOk || raw == nullptr)
        return es != Acad::eOk ? es : Acad::eNullObjectPointer;
    const std::unique_ptr<AcDbBlockTableRecordIterator> iterator(raw);
    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbObjectId id;
        if (iterator->getEntityId(id) != Acad::eOk)
            continue;
        const AcDbObjectId& visited = id;
        if (!detail::visitAndGoOn(visit, visited))
            return Acad::eOk;
    }
    return Acad::eOk;
}

// As ForEachEntityId, each entity opened as T in the mode and closed after its visit; one that
// does not open (or is no T) is skipped. visit takes T*, or OpenedObject<T>& to close early.
template <class T = AcDbEntity, class Visit>
Acad::ErrorStatus ForEachEntity(const AcDbBlockTableRecord* record, AcDb::OpenMode mode,
                                Visit&& visit)
{
    return ForEachEntityId(record, [&](const AcDbObjectId& id) {
        OpenedObject<T> entity;
        if (acdbOpenObject(entity.slot(), id, mode) != Acad::eOk || !entity)
            return true;
        if constexpr (std::is_invocable_v<Visit&, OpenedObject<T>&>)
            return detail::visitAndGoOn(visit, entity);
        else
            return detail::visitAndGoOn(visit, entity.get());
    });
}

} // namespace zenta
