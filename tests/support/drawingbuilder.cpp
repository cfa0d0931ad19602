/*
 * Appends entities to a named block table record: appendOpen opens the block table for read,
 * fetches the record for write, appends, and closes both while leaving the entity open;
 * appendEntity then closes the entity, or deletes it when the append failed.
 */
#include "drawingbuilder.h"

namespace zentatest {

Acad::ErrorStatus appendOpen(AcDbDatabase* db, AcDbEntity* entity, AcDbObjectId& id,
                             const ACHAR* blockName)
{
    AcDbBlockTable* table = nullptr;
    if (db == nullptr)
        return Acad::eNullObjectPointer;
    Acad::ErrorStatus es = db->getBlockTable(table, AcDb::kForRead);
    if (es != Acad::eOk)
        return es;
    AcDbBlockTableRecord* record = nullptr;
    es = table->getAt(blockName, record, AcDb::kForWrite);
    table->close();
    if (es != Acad::eOk)
        return es;
    es = record->appendAcDbEntity(id, entity);
    record->close();
    return es;
}

AcDbObjectId appendEntity(AcDbDatabase* db, AcDbEntity* entity, const ACHAR* blockName)
{
    AcDbObjectId id;
    if (appendOpen(db, entity, id, blockName) != Acad::eOk) {
        // A failed append leaves the entity outside the database, so it is deleted here and the id
        // returned is null.
        delete entity;
        return AcDbObjectId();
    }
    entity->close();
    return id;
}

} // namespace zentatest
