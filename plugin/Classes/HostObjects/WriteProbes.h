#pragma once

#include <initializer_list>

#include "arxhost.h"

// Whether the objects an edit would write can be opened for write, asked before the edit changes
// anything. Each object is opened and closed again; nothing is written.
namespace WriteProbes {

// What stopped a block: the status of the open that failed (eOk when none did) and the tag of
// the attribute refused (null: the block itself).
struct BlockAnswer
{
    Acad::ErrorStatus status = Acad::eOk;
    const wchar_t* tag = nullptr;

    bool refused() const { return status != Acad::eOk; }
};

// The status of opening the entity for write; eOk when it can be.
Acad::ErrorStatus Entity(const AcDbObjectId& id);

// The block and the attributes of it an edit writes: every one tagged `nameTag` (of which the
// block must hold one: eKeyNotFound otherwise) or one of `tags`.
BlockAnswer Block(const AcDbObjectId& id, const wchar_t* nameTag,
                  std::initializer_list<const wchar_t*> tags);

} // namespace WriteProbes
