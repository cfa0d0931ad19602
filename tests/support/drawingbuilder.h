// Adding entities to a drawing from the tests of every folder: the one place that opens a
// block table record for write and appends to it.
#pragma once

#include "arxhost.h"

namespace zentatest {

// Appends the entity to the named block table record of db (model space unless told) and leaves
// it open for the caller, who closes it (or deletes it when the status is not eOk).
Acad::ErrorStatus appendOpen(AcDbDatabase* db, AcDbEntity* entity, AcDbObjectId& id,
                             const ACHAR* blockName = ACDB_MODEL_SPACE);

// Appends the entity as appendOpen does and closes it; an entity that cannot be appended is
// deleted and the id is null.
AcDbObjectId appendEntity(AcDbDatabase* db, AcDbEntity* entity,
                          const ACHAR* blockName = ACDB_MODEL_SPACE);

} // namespace zentatest
