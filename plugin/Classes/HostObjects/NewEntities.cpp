#include "Classes/HostObjects/NewEntities.h"

namespace zenta {

bool AppendAndClose(AcDbBlockTableRecord* record, AcDbEntity* entity)
{
    if (record->appendAcDbEntity(entity) != Acad::eOk) {
        delete entity; // not in the drawing: ours to free
        return false;
    }
    entity->close();
    return true;
}

NewEntities::~NewEntities()
{
    for (AcDbEntity* entity : m_items)
        delete entity;
}

void NewEntities::AppendAllAndClose(AcDbBlockTableRecord* record)
{
    for (AcDbEntity*& entity : m_items) {
        // Released before the append: whatever the append does, the holder never frees an
        // entity twice or one the database owns.
        AcDbEntity* owned = entity;
        entity = nullptr;
        AppendAndClose(record, owned);
    }
    m_items.clear();
}

} // namespace zenta
