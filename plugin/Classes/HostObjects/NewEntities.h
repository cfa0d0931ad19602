#pragma once

#include <vector>

#include "arxhost.h"

namespace zenta {

// Appends the new entity to the record (open for write) and closes it; an entity the record
// refuses never entered the drawing and is deleted. True when it went in.
bool AppendAndClose(AcDbBlockTableRecord* record, AcDbEntity* entity);

// Entities made but not yet handed to the database: whatever is still held when the holder
// goes (an early return, an exception) is deleted.
class NewEntities
{
public:
    NewEntities() = default;
    ~NewEntities();
    NewEntities(const NewEntities&) = delete;
    NewEntities& operator=(const NewEntities&) = delete;

    std::vector<AcDbEntity*>& items() { return m_items; }
    // Hands every entity, in order, to the record through AppendAndClose; the holder is empty
    // after.
    void AppendAllAndClose(AcDbBlockTableRecord* record);

private:
    std::vector<AcDbEntity*> m_items;
};

} // namespace zenta
