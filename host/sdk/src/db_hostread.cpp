// The host's own reading of a drawing: what its display and selection see, read beside the
// objects commands hold open, without the open ledger.
#include "db_internal.h"

namespace {

// Mid-change: a command holds it open for write.
bool beingWritten(const AcDbObject* obj)
{
    // Only resident objects count; an object in no database open for write is not treated as
    // mid-change.
    return obj->isPersistent() && obj->isWriteEnabled();
}

} // namespace

// Visits the record's entities in record order, skipping erased ones and those open for write. An
// id that is not a block table record visits nothing.
void zhost::forEachReadableEntity(AcDbObjectId recordId,
                                  const std::function<void(AcDbObjectId, const AcDbEntity*)>& visit)
{
    auto* record = AcDbBlockTableRecord::cast(ZDb::lookup(recordId));
    if (!record)
        return;
    // A copy: a visitor may not change the record, but the list must not move under us.
    const std::vector<AcDbObjectId> ids = ZDb::entities(record);
    for (AcDbObjectId id : ids) {
        auto* ent = AcDbEntity::cast(ZDb::lookup(id));
        if (!ent || ent->isErased() || beingWritten(ent))
            continue;
        visit(id, ent);
    }
}

// Unlike forEachReadableEntity, this keeps entities that are open for write, dropping only erased
// ones and ids that are not entities.
std::vector<AcDbObjectId> zhost::entityIds(AcDbObjectId recordId)
{
    std::vector<AcDbObjectId> ids;
    auto* record = AcDbBlockTableRecord::cast(ZDb::lookup(recordId));
    if (!record)
        return ids;
    for (AcDbObjectId id : ZDb::entities(record)) {
        auto* ent = AcDbEntity::cast(ZDb::lookup(id));
        if (ent && !ent->isErased())
            ids.push_back(id);
    }
    return ids;
}

const AcDbEntity* zhost::readableEntity(AcDbObjectId id)
{
    auto* ent = AcDbEntity::cast(ZDb::lookup(id));
    // Also returns null for an entity that is not in a database.
    if (!ent || !ent->database() || ent->isErased() || beingWritten(ent))
        return nullptr;
    return ent;
}

void zhost::forEachReadableAttribute(const AcDbBlockReference* reference,
                                     const std::function<void(const AcDbAttribute*)>& visit)
{
    if (!reference)
        return;
    for (const AcDbAttribute* att : ZDb::attributes(reference)) {
        if (!att || att->isErased() || beingWritten(att))
            continue;
        visit(att);
    }
}

void zhost::forEachReadableLayer(AcDbDatabase* db,
                                 const std::function<void(const AcDbLayerTableRecord*)>& visit)
{
    if (!db)
        return;
    auto* table = AcDbSymbolTable::cast(ZDb::lookup(db->layerTableId()));
    if (!table)
        return;
    // The ids are copied out of the shared index vector before any visitor runs.
    const std::vector<AcDbObjectId> ids = *ZDb::index(table).ids;
    for (AcDbObjectId id : ids) {
        auto* layer = AcDbLayerTableRecord::cast(ZDb::lookup(id));
        if (!layer || layer->isErased() || beingWritten(layer))
            continue;
        visit(layer);
    }
}

AcDbObjectId zhost::blockRecordId(AcDbDatabase* db, const std::wstring& name)
{
    if (!db)
        return AcDbObjectId::kNull;
    return ZDb::findRecord(db->blockTableId(), name);
}

void zhost::entityOutline(const AcDbEntity* entity, Segments& segments)
{
    // Hidden entities, and attributes marked invisible, add no segments.
    if (!entity || entity->visibility() != AcDb::kVisible)
        return;
    if (auto* att = AcDbAttribute::cast(entity))
        if (att->isInvisible())
            return;
    ZDb::outline(entity, AcGeMatrix3d::kIdentity, segments);
}

void zhost::entityOutline(const AcDbEntity* entity, Segments& own, std::vector<ShownOutline>& shown)
{
    // The previous target is saved and restored, so a call made while another is already
    // collecting shown outlines hands it back unchanged.
    std::vector<ShownOutline>* const outer = ZDb::shownOutlines();
    ZDb::shownOutlines() = &shown;
    entityOutline(entity, own);
    ZDb::shownOutlines() = outer;
}
