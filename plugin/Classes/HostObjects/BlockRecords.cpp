/*
 * Opens the model space record of a database through its block table, in the mode the caller asks
 * for.
 */
#include "Classes/HostObjects/BlockRecords.h"

namespace zenta {

Acad::ErrorStatus OpenModelSpace(OpenedObject<AcDbBlockTableRecord>& space, AcDbDatabase* database,
                                 AcDb::OpenMode mode)
{
    // Closing first leaves the guard empty after any failure instead of still holding a record
    // opened before.
    space.close();
    if (!database)
        return Acad::eNoDatabase;
    OpenedObject<AcDbBlockTable> table;
    Acad::ErrorStatus es = database->getBlockTable(table.slot(), AcDb::kForRead);
    if (es != Acad::eOk)
        return es;
    AcDbBlockTableRecord* record = nullptr;
    es = table->getAt(ACDB_MODEL_SPACE, record, mode);
    if (es == Acad::eOk)
        space.slot() = record;
    return es;
}

} // namespace zenta
