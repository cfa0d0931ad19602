// The database, its symbol tables and records, block table record iterators, registered
// applications and the working database.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <unordered_set>

#include "db_internal.h"

// Implements an in-memory drawing database. Each database creates block, layer, text style and
// registered-application tables, and seeds them with model space, paper space, layer "0" and the
// "Standard" style. A table keeps an insertion-ordered list of record ids and a map from folded
// name to id. `add` and `ZDb::addRecord` write to both; `eraseRecord` and `setName` keep the map
// in step with erasure and renaming. Block table records hold a list of entity ids. Iterators hold
// a shared pointer to the same id list, so they see later appends. The database tracks the current
// layer, text style and space, and erasing one of those records drops back to the seeded default.
ZHOST_RX_DEFINE_MEMBERS(AcDbDatabase, AcRxObject, L"")
ZHOST_RX_DEFINE_MEMBERS(AcDbSymbolTableRecord, AcDbObject, L"")
ZHOST_RX_DEFINE_MEMBERS(AcDbSymbolTable, AcDbObject, L"")
ZHOST_RX_DEFINE_MEMBERS(AcDbBlockTableRecord, AcDbSymbolTableRecord, L"BLOCK_RECORD")
ZHOST_RX_DEFINE_MEMBERS(AcDbBlockTable, AcDbSymbolTable, L"TABLE")
ZHOST_RX_DEFINE_MEMBERS(AcDbLayerTableRecord, AcDbSymbolTableRecord, L"LAYER")
ZHOST_RX_DEFINE_MEMBERS(AcDbLayerTable, AcDbSymbolTable, L"TABLE")
ZHOST_RX_DEFINE_MEMBERS(AcDbTextStyleTableRecord, AcDbSymbolTableRecord, L"STYLE")
ZHOST_RX_DEFINE_MEMBERS(AcDbTextStyleTable, AcDbSymbolTable, L"TABLE")
ZHOST_RX_DEFINE_MEMBERS(AcDbRegAppTableRecord, AcDbSymbolTableRecord, L"APPID")
ZHOST_RX_DEFINE_MEMBERS(AcDbRegAppTable, AcDbSymbolTable, L"TABLE")

// ---- names -------------------------------------------------------------------------------------

bool ZDb::validSymbolName(const ACHAR* name)
{
    // A null pointer or an empty string is never a valid name.
    if (!name || !*name)
        return false;
    // `n` counts characters as the loop walks the name. The 255 limit is only tested after the
    // loop has checked every character.
    size_t n = 0;
    for (const ACHAR* p = name; *p; ++p, ++n) {
        auto c = static_cast<char32_t>(*p);
        // Rejects the control characters below 0x20 and the range 0x7F to 0x9F.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return false;
        // `*p` is never zero inside the loop, so the terminator of the forbidden-character string
        // can never match.
        if (std::wcschr(L"<>/\\\":;?*|,=`", *p))
            return false;
    }
    // A name of exactly 255 characters passes; one of 256 fails.
    return n <= 255;
}

AcDbSymbolTable* ZDb::tableOf(const AcDbSymbolTableRecord* rec)
{
    // The table is whatever object the record's owner id resolves to, cast to a symbol table.
    return AcDbSymbolTable::cast(lookup(rec->ownerId()));
}

// Gives `kNull` when `tableId` does not resolve to a table, or when no live record has the name.
AcDbObjectId ZDb::findRecord(AcDbObjectId tableId, const std::wstring& name)
{
    auto* table = AcDbSymbolTable::cast(lookup(tableId));
    if (!table)
        return AcDbObjectId::kNull;
    auto& byName = index(table).byName;
    // The lookup uses the folded name, so any spelling that folds to the same key finds the same
    // record.
    auto it = byName.find(fold(name));
    return it == byName.end() ? AcDbObjectId::kNull : it->second;
}

// Unlike `AcDbSymbolTable::add`, this checks neither name validity nor duplicates, and it does not
// need the table to be open for write. The database constructor and `acdbRegApp` call it.
void ZDb::addRecord(AcDbSymbolTable* table, AcDbSymbolTableRecord* rec, const std::wstring& name)
{
    rec->m_name = name;
    makeResident(table->database(), rec, table->objectId(), false);
    // The id is appended to the ordered list that iterators share. It is appended before the name
    // map is updated.
    index(table).ids->push_back(rec->objectId());
    index(table).byName[fold(name)] = rec->objectId();
}

// With `erasing` true, the record leaves the name map. With `erasing` false (unerasing), the
// record's name is claimed again. A record with no table is a no-op that returns `eOk`.
Acad::ErrorStatus ZDb::eraseRecord(AcDbSymbolTableRecord* rec, bool erasing)
{
    AcDbSymbolTable* table = tableOf(rec);
    if (!table)
        return Acad::eOk;
    auto& byName = index(table).byName;
    std::wstring key = fold(rec->m_name);
    if (erasing) {
        auto it = byName.find(key);
        // The mapping is removed only if it still points at this record, so another record that
        // now holds the name keeps it.
        if (it != byName.end() && it->second == rec->objectId())
            byName.erase(it);
        if (auto* db = rec->database()) {
            DbImpl& d = impl(db);
            // Erasing the current layer, text style or space resets it to layer "0", "Standard" or
            // model space, which the constructor stored.
            if (d.clayer == rec->objectId())
                d.clayer = d.layerZero;
            if (d.textstyle == rec->objectId())
                d.textstyle = d.standardStyle;
            if (d.currentSpace == rec->objectId())
                d.currentSpace = d.modelSpace;
        }
        return Acad::eOk;
    }
    // If another record took the name while this one was erased, the unerase fails and the map is
    // left unchanged.
    if (byName.count(key))
        return Acad::eDuplicateRecordName;
    byName[key] = rec->objectId();
    return Acad::eOk;
}

// Depth-first walk from block `from`, following every block reference entity to the block it
// names. Erased entities are followed too. Example: A holds a reference to B and B holds one to C.
// `refersTo(A, C)` pops A, pushes B, pops B, pushes C, and then pops C, which equals `target`.
bool ZDb::refersTo(AcDbObjectId from, AcDbObjectId target)
{
    std::unordered_set<AcDbObjectId> seen;
    std::vector<AcDbObjectId> todo{from};
    while (!todo.empty()) {
        AcDbObjectId id = todo.back();
        todo.pop_back();
        // The target test comes before the `seen` test. This makes `refersTo(X, X)` true at once
        // and lets a revisited target still match.
        if (id == target)
            return true;
        // `seen` stops the walk from looping forever on cyclic references.
        if (!seen.insert(id).second)
            continue;
        // Ids that do not cast to a block table record add nothing to the walk.
        auto* rec = AcDbBlockTableRecord::cast(lookup(id));
        if (!rec)
            continue;
        for (AcDbObjectId e : *rec->m_entities)
            if (auto* ref = AcDbBlockReference::cast(lookup(e)))
                todo.push_back(ref->blockTableRecord());
    }
    return false;
}

// One process-wide flag, returned by reference so callers can set it. While it is true,
// `appendAcDbEntity` skips the self-reference walk for every database.
bool& ZDb::referencesChecked()
{
    static bool checked = false;
    return checked;
}

AcDbDatabase* ZDb::effectiveDatabase(const AcDbObject* obj)
{
    // An object outside any database falls back to the working database, which may also be null.
    return obj->m_database ? obj->m_database : acdbHostApplicationServices()->workingDatabase();
}

AcDbLayerTableRecord* ZDb::layerRecord(const AcDbEntity* ent)
{
    AcDbDatabase* db = effectiveDatabase(ent);
    if (!db)
        return nullptr;
    // The layer is found by the entity's stored layer name in the database's layer table.
    return AcDbLayerTableRecord::cast(lookup(findRecord(impl(db).layerTable, ent->m_layer)));
}

bool ZDb::onLockedLayer(const AcDbObject* obj)
{
    // Objects that are not entities never count as locked. An entity whose layer name resolves to
    // no layer is also treated as unlocked.
    auto* ent = AcDbEntity::cast(obj);
    if (!ent)
        return false;
    AcDbLayerTableRecord* layer = layerRecord(ent);
    return layer && layer->isLocked();
}

// ---- records -----------------------------------------------------------------------------------

AcDbSymbolTableRecord::AcDbSymbolTableRecord() = default;
// The defaulted copy also copies the name.
AcDbSymbolTableRecord::AcDbSymbolTableRecord(const AcDbSymbolTableRecord& other) = default;
AcDbSymbolTableRecord::~AcDbSymbolTableRecord() = default;

Acad::ErrorStatus AcDbSymbolTableRecord::getName(ACHAR*& name) const
{
    // Allocates a copy through `acutNewString`; the caller owns the result. Any status other than
    // `RTNORM` is reported as out of memory.
    return acutNewString(m_name.c_str(), name) == RTNORM ? Acad::eOk : Acad::eOutOfMemory;
}

Acad::ErrorStatus AcDbSymbolTableRecord::getName(const ACHAR*& name) const
{
    // The pointer refers into `m_name`. It stays valid only until the name changes or the record
    // is destroyed.
    name = m_name.c_str();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::getName(AcString& name) const
{
    name = m_name;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableRecord::setName(const ACHAR* name)
{
    // The name is validated before the write-open check, so an invalid name gives `eInvalidInput`
    // even on a read-only record.
    if (!ZDb::validSymbolName(name))
        return Acad::eInvalidInput;
    if (!zWritable("setName"))
        return Acad::eNotOpenForWrite;
    AcDbSymbolTable* table = database() ? ZDb::tableOf(this) : nullptr;
    // A record outside a database, or without an owning table, just stores the name.
    if (!table) {
        m_name = name;
        return Acad::eOk;
    }
    ZDb::DbImpl& d = ZDb::impl(database());
    AcDbObjectId me = objectId();
    // Model space, paper space and layer "0" can never be renamed once in a table.
    if (me == d.modelSpace || me == d.paperSpace || me == d.layerZero)
        return Acad::eInvalidInput;
    auto& byName = ZDb::index(table).byName;
    std::wstring newKey = ZDb::fold(name);
    auto it = byName.find(newKey);
    // The duplicate test ignores a mapping to this record itself. This allows a rename whose
    // folded key is unchanged.
    if (it != byName.end() && it->second != me)
        return Acad::eDuplicateRecordName;
    // An erased record is already absent from the name map. Only its stored name changes here;
    // unerasing it through `eraseRecord` registers the new name.
    if (!isErased()) {
        byName.erase(ZDb::fold(m_name));
        byName[newKey] = me;
    }
    m_name = name;
    return Acad::eOk;
}

std::wstring AcDbSymbolTableRecord::zDescribe() const
{
    // Quoted name, for use in diagnostic messages.
    return L"\"" + m_name + L"\"";
}

// The entity list sits behind a shared pointer so iterators can share it with the record.
AcDbBlockTableRecord::AcDbBlockTableRecord()
    : m_entities(std::make_shared<std::vector<AcDbObjectId>>())
{
}

AcDbBlockTableRecord::~AcDbBlockTableRecord() = default;

Acad::ErrorStatus AcDbBlockTableRecord::setOrigin(const AcGePoint3d& origin)
{
    if (!zWritable("setOrigin"))
        return Acad::eNotOpenForWrite;
    m_origin = origin;
    return Acad::eOk;
}

bool AcDbBlockTableRecord::hasAttributeDefinitions() const
{
    // Erased attribute definitions, and ids that do not resolve, are ignored.
    for (AcDbObjectId id : *m_entities) {
        AcDbObject* o = ZDb::lookup(id);
        if (o && !o->isErased() && AcDbAttributeDefinition::cast(o))
            return true;
    }
    return false;
}

bool AcDbBlockTableRecord::isLayout() const
{
    if (!database())
        return false;
    const ZDb::DbImpl& d = ZDb::impl(database());
    // True only for the model space or paper space of the record's own database.
    return objectId() == d.modelSpace || objectId() == d.paperSpace;
}

int AcDbBlockTableRecord::zEntityCount() const
{
    // Counts only entities that resolve and are not erased. The raw list may be longer.
    int n = 0;
    for (AcDbObjectId id : *m_entities) {
        AcDbObject* o = ZDb::lookup(id);
        if (o && !o->isErased())
            ++n;
    }
    return n;
}

std::wstring AcDbBlockTableRecord::zDescribe() const
{
    return AcDbSymbolTableRecord::zDescribe();
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbEntity* entity)
{
    // Convenience overload that discards the new entity's id.
    AcDbObjectId id;
    return appendAcDbEntity(id, entity);
}

Acad::ErrorStatus AcDbBlockTableRecord::appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity)
{
    // The checks run in a fixed order, and the first one that fails decides the status returned.
    if (!entity)
        return Acad::eNullObjectPointer;
    if (!database())
        return Acad::eNotInDatabase;
    if (isErased())
        return Acad::eWasErased;
    if (!ZDb::writable(this, "appendAcDbEntity"))
        return Acad::eNotOpenForWrite;
    // An entity already in a database, or already owned by another object, cannot be appended
    // again.
    if (entity->database() || ZDb::ownedByObject(entity))
        return Acad::eAlreadyInDb;
    if (AcDbAttribute::cast(entity))
        return Acad::eIllegalEntityType;
    if (auto* ref = AcDbBlockReference::cast(entity)) {
        AcDbObjectId block = ref->blockTableRecord();
        // A block reference must name a block, and that block must be in this record's database.
        if (block.isNull())
            return Acad::eNullObjectId;
        if (block.database() != database())
            return Acad::eWrongDatabase;
        // Prevents a block from containing itself. Example: appending to A a reference to B, where
        // B already references A, makes `refersTo(B, A)` true and gives `eSelfReference`. A
        // reference to A inside A matches on the first step.
        if (!ZDb::referencesChecked() && ZDb::refersTo(block, objectId()))
            return Acad::eSelfReference;
    }
    // The entity becomes resident with this record as owner, and only then is its id known and
    // appended.
    ZDb::makeResident(database(), entity, objectId(), true);
    m_entities->push_back(entity->objectId());
    id = entity->objectId();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecord::newIterator(AcDbBlockTableRecordIterator*& it,
                                                    bool atBeginning, bool skipDeleted) const
{
    // The iterator is allocated on the heap and handed to the caller. It shares `m_entities`, so
    // entities appended later are visible to it. This always returns `eOk`.
    it = new AcDbBlockTableRecordIterator;
    it->m_ids = m_entities;
    it->start(atBeginning, skipDeleted);
    return Acad::eOk;
}

AcDbBlockTableRecordIterator::~AcDbBlockTableRecordIterator() = default;

// Moves in the given direction until it reaches a live entity or leaves the list. Ids that do not
// resolve are passed over like erased ones.
void AcDbBlockTableRecordIterator::skipErased(bool forward)
{
    if (!m_skipDeleted)
        return;
    long n = static_cast<long>(m_ids->size());
    while (m_pos >= 0 && m_pos < n) {
        AcDbObject* o = ZDb::lookup((*m_ids)[static_cast<size_t>(m_pos)]);
        if (o && !o->isErased())
            return;
        m_pos += forward ? 1 : -1;
    }
}

void AcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted)
{
    m_skipDeleted = skipDeleted;
    // On an empty list the start index is 0 forward or -1 backward, and either one is already
    // `done()`.
    m_pos = atBeginning ? 0 : static_cast<long>(m_ids->size()) - 1;
    skipErased(atBeginning);
}

bool AcDbBlockTableRecordIterator::done() const
{
    return m_pos < 0 || m_pos >= static_cast<long>(m_ids->size());
}

void AcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted)
{
    // Once past either end, stepping does nothing, so an iterator cannot come back into range by
    // reversing direction.
    if (done())
        return;
    // Each step replaces the stored skip flag, so it also governs later skipping.
    m_skipDeleted = skipDeleted;
    m_pos += forward ? 1 : -1;
    skipErased(forward);
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntityId(AcDbObjectId& id) const
{
    // Past the end, `id` is set to `kNull` and the status is `eInvalidIndex`.
    if (done()) {
        id = AcDbObjectId::kNull;
        return Acad::eInvalidIndex;
    }
    id = (*m_ids)[static_cast<size_t>(m_pos)];
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                                          bool openErased) const
{
    // `entity` is cleared first, so it stays null when there is no current position.
    entity = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getEntityId(id);
    if (es != Acad::eOk)
        return es;
    return acdbOpenObject(entity, id, mode, openErased);
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::seek(AcDbObjectId id)
{
    // Finds the first occurrence of the id. An erased entity can be selected even when the
    // iterator skips erased entries.
    auto it = std::find(m_ids->begin(), m_ids->end(), id);
    if (it == m_ids->end())
        return Acad::eInvalidInput;
    m_pos = static_cast<long>(it - m_ids->begin());
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableRecordIterator::seek(const AcDbEntity* entity)
{
    // A null entity gives `eNullEntityPointer` and leaves the position unchanged.
    return entity ? seek(entity->objectId()) : Acad::eNullEntityPointer;
}

AcDbLayerTableRecord::AcDbLayerTableRecord()
{
    // New layers default to colour index 7.
    m_color.setColorIndex(7);
}
AcDbLayerTableRecord::~AcDbLayerTableRecord() = default;

Acad::ErrorStatus AcDbLayerTableRecord::setColor(const AcCmColor& color)
{
    if (!zWritable("setColor"))
        return Acad::eNotOpenForWrite;
    // A layer needs a concrete colour, so ByLayer and ByBlock are refused. The write-open check
    // comes first here, whereas `setLineWeight` validates its value first.
    if (color.isByLayer() || color.isByBlock())
        return Acad::eInvalidInput;
    m_color = color;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::setLinetypeName(const ACHAR* name)
{
    // Only null or empty names are refused; the linetype name is not looked up in any table.
    if (!name || !*name)
        return Acad::eInvalidInput;
    if (!zWritable("setLinetypeName"))
        return Acad::eNotOpenForWrite;
    m_linetype = name;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::setLineWeight(AcDb::LineWeight weight)
{
    // ByLayer and ByBlock are refused, as they are for colour.
    if (weight == AcDb::kLnWtByLayer || weight == AcDb::kLnWtByBlock)
        return Acad::eInvalidInput;
    if (!zWritable("setLineWeight"))
        return Acad::eNotOpenForWrite;
    m_lineWeight = weight;
    return Acad::eOk;
}

void AcDbLayerTableRecord::setIsOff(bool off)
{
    // This setter and `setIsLocked` return nothing. When the record is not open for write, the
    // value is simply left unchanged.
    if (zWritable("setIsOff"))
        m_off = off;
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsFrozen(bool frozen)
{
    if (!zWritable("setIsFrozen"))
        return Acad::eNotOpenForWrite;
    m_frozen = frozen;
    return Acad::eOk;
}

void AcDbLayerTableRecord::setIsLocked(bool locked)
{
    if (zWritable("setIsLocked"))
        m_locked = locked;
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsHidden(bool hidden)
{
    if (!zWritable("setIsHidden"))
        return Acad::eNotOpenForWrite;
    m_hidden = hidden;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableRecord::setIsPlottable(bool plottable)
{
    if (!zWritable("setIsPlottable"))
        return Acad::eNotOpenForWrite;
    m_plottable = plottable;
    return Acad::eOk;
}

AcDbTextStyleTableRecord::AcDbTextStyleTableRecord() = default;
AcDbTextStyleTableRecord::~AcDbTextStyleTableRecord() = default;

Acad::ErrorStatus AcDbTextStyleTableRecord::setTextSize(double size)
{
    // Zero is an allowed size; only negative sizes are refused.
    if (size < 0)
        return Acad::eInvalidInput;
    if (!zWritable("setTextSize"))
        return Acad::eNotOpenForWrite;
    m_textSize = size;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::setXScale(double factor)
{
    // Unlike `setTextSize`, zero is refused here as well as negative values.
    if (factor <= 0)
        return Acad::eInvalidInput;
    if (!zWritable("setXScale"))
        return Acad::eNotOpenForWrite;
    m_xScale = factor;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::fileName(const ACHAR*& name) const
{
    // The pointer refers into the stored string, which is empty until a file name is set.
    name = m_fileName.c_str();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbTextStyleTableRecord::setFileName(const ACHAR* name)
{
    if (!zWritable("setFileName"))
        return Acad::eNotOpenForWrite;
    // A null name clears the file name to empty.
    m_fileName = name ? name : L"";
    return Acad::eOk;
}

AcDbRegAppTableRecord::AcDbRegAppTableRecord() = default;
AcDbRegAppTableRecord::~AcDbRegAppTableRecord() = default;

// ---- tables ------------------------------------------------------------------------------------

AcDbSymbolTable::AcDbSymbolTable() : m_index(std::make_shared<Index>())
{
}
AcDbSymbolTable::~AcDbSymbolTable() = default;

bool AcDbSymbolTable::has(const ACHAR* name) const
{
    if (!name)
        return false;
    // Erased records are absent from the name map, so their names report false.
    return m_index->byName.count(ZDb::fold(name)) != 0;
}

bool AcDbSymbolTable::has(AcDbObjectId id) const
{
    // A linear scan of the id list. Null and erased ids always report false.
    if (id.isNull() || id.isErased())
        return false;
    return std::find(m_index->ids->begin(), m_index->ids->end(), id) != m_index->ids->end();
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbObjectId& id, bool getErased) const
{
    // `id` is cleared first, so it stays null on every failure.
    id = AcDbObjectId::kNull;
    if (!name)
        return Acad::eInvalidInput;
    std::wstring key = ZDb::fold(name);
    auto it = m_index->byName.find(key);
    if (it != m_index->byName.end()) {
        id = it->second;
        return Acad::eOk;
    }
    if (getErased) {
        // The most recent erased record of that name.
        for (auto r = m_index->ids->rbegin(); r != m_index->ids->rend(); ++r) {
            auto* rec = AcDbSymbolTableRecord::cast(ZDb::lookup(*r));
            // The name is compared after the same folding the map uses. The first match in the
            // reverse scan is the one returned.
            if (rec && rec->isErased() && ZDb::fold(ZDb::name(rec)) == key) {
                id = *r;
                return Acad::eOk;
            }
        }
    }
    return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcDbSymbolTable::getAt(const ACHAR* name, AcDbSymbolTableRecord*& rec,
                                         AcDb::OpenMode mode, bool openErased) const
{
    rec = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getAt(name, id, openErased);
    if (es != Acad::eOk)
        return es;
    AcDbObject* obj = nullptr;
    // The table's record class goes to `zhost::openObject`, so the opened object is checked
    // against the class this table holds.
    es = zhost::openObject(obj, id, mode, openErased, zRecordClass());
    rec = static_cast<AcDbSymbolTableRecord*>(obj);
    return es;
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbSymbolTableRecord* rec)
{
    // Convenience overload that discards the new record's id.
    AcDbObjectId id;
    return add(id, rec);
}

Acad::ErrorStatus AcDbSymbolTable::add(AcDbObjectId& id, AcDbSymbolTableRecord* rec)
{
    if (!rec)
        return Acad::eNullObjectPointer;
    if (!database())
        return Acad::eNotInDatabase;
    if (!ZDb::writable(this, "add"))
        return Acad::eNotOpenForWrite;
    if (rec->database())
        return Acad::eAlreadyInDb;
    // The record must be of this table's record class. For example, a layer record added to a
    // block table gives `eWrongObjectType`.
    if (!rec->isKindOf(zRecordClass()))
        return Acad::eWrongObjectType;
    // The name being checked is the one already stored on the record, set before `add` is called.
    if (!ZDb::validSymbolName(ZDb::name(rec).c_str()))
        return Acad::eInvalidInput;
    if (has(ZDb::name(rec).c_str()))
        return Acad::eDuplicateRecordName;
    // The record becomes resident with the table as owner. Its id then goes into both the ordered
    // list and the name map.
    ZDb::makeResident(database(), rec, objectId(), true);
    m_index->ids->push_back(rec->objectId());
    m_index->byName[ZDb::fold(ZDb::name(rec))] = rec->objectId();
    id = rec->objectId();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTable::newIterator(AcDbSymbolTableIterator*& it, bool atBeginning,
                                               bool skipDeleted) const
{
    // The iterator is allocated on the heap and shares the table's id list, so records added later
    // are visible to it.
    it = new AcDbSymbolTableIterator;
    it->m_ids = m_index->ids;
    it->start(atBeginning, skipDeleted);
    return Acad::eOk;
}

AcDbSymbolTableIterator::AcDbSymbolTableIterator() = default;
AcDbSymbolTableIterator::~AcDbSymbolTableIterator() = default;

void AcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted)
{
    long n = static_cast<long>(m_ids->size());
    m_pos = atBeginning ? 0 : n - 1;
    // This iterator tests each id's own erased flag without looking the object up. Iterators over
    // blocks' entities instead look each object up.
    while (skipDeleted && m_pos >= 0 && m_pos < n
           && (*m_ids)[static_cast<size_t>(m_pos)].isErased())
        m_pos += atBeginning ? 1 : -1;
}

bool AcDbSymbolTableIterator::done() const
{
    return m_pos < 0 || m_pos >= static_cast<long>(m_ids->size());
}

void AcDbSymbolTableIterator::step(bool forward, bool skipDeleted)
{
    long n = static_cast<long>(m_ids->size());
    if (done())
        return;
    // The do-while always moves at least one place before it tests for erased ids.
    do {
        m_pos += forward ? 1 : -1;
    } while (skipDeleted && m_pos >= 0 && m_pos < n
             && (*m_ids)[static_cast<size_t>(m_pos)].isErased());
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecordId(AcDbObjectId& id) const
{
    if (done()) {
        id = AcDbObjectId::kNull;
        return Acad::eInvalidIndex;
    }
    id = (*m_ids)[static_cast<size_t>(m_pos)];
    return Acad::eOk;
}

Acad::ErrorStatus AcDbSymbolTableIterator::getRecord(AcDbSymbolTableRecord*& rec,
                                                     AcDb::OpenMode mode, bool openErased) const
{
    rec = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getRecordId(id);
    return es == Acad::eOk ? acdbOpenObject(rec, id, mode, openErased) : es;
}

Acad::ErrorStatus AcDbSymbolTableIterator::seek(AcDbObjectId id)
{
    // Any listed id can be selected, including an erased one. `seek` does not check erasure.
    auto it = std::find(m_ids->begin(), m_ids->end(), id);
    if (it == m_ids->end())
        return Acad::eInvalidInput;
    m_pos = static_cast<long>(it - m_ids->begin());
    return Acad::eOk;
}

// Typed tables: the same operations with their record class.
#define ZHOST_TYPED_TABLE(TABLE, RECORD)                                                           \
    TABLE::TABLE() = default;                                                                      \
    AcRxClass* TABLE::zRecordClass() const                                                         \
    {                                                                                              \
        return RECORD::desc();                                                                     \
    }                                                                                              \
    Acad::ErrorStatus TABLE::getAt(const ACHAR* name, RECORD*& rec, AcDb::OpenMode mode,           \
                                   bool openErased) const                                          \
    {                                                                                              \
        AcDbSymbolTableRecord* r = nullptr;                                                        \
        Acad::ErrorStatus es = AcDbSymbolTable::getAt(name, r, mode, openErased);                  \
        rec = static_cast<RECORD*>(r);                                                             \
        return es;                                                                                 \
    }                                                                                              \
    Acad::ErrorStatus TABLE::add(RECORD* rec)                                                      \
    {                                                                                              \
        return AcDbSymbolTable::add(rec);                                                          \
    }                                                                                              \
    Acad::ErrorStatus TABLE::add(AcDbObjectId& id, RECORD* rec)                                    \
    {                                                                                              \
        return AcDbSymbolTable::add(id, rec);                                                      \
    }

// Each line gives one table its default constructor, its record class and typed `getAt` and `add`
// forwarders to the base table.
ZHOST_TYPED_TABLE(AcDbBlockTable, AcDbBlockTableRecord)
ZHOST_TYPED_TABLE(AcDbLayerTable, AcDbLayerTableRecord)
ZHOST_TYPED_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord)
ZHOST_TYPED_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord)

Acad::ErrorStatus AcDbBlockTable::newIterator(AcDbBlockTableIterator*& it, bool atBeginning,
                                              bool skipDeleted) const
{
    it = new AcDbBlockTableIterator;
    // Shares the table's id list, as the base table iterator does.
    it->m_ids = ZDb::index(this).ids;
    it->start(atBeginning, skipDeleted);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbBlockTableIterator::getRecord(AcDbBlockTableRecord*& rec, AcDb::OpenMode mode,
                                                    bool openErased) const
{
    rec = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getRecordId(id);
    return es == Acad::eOk ? acdbOpenObject(rec, id, mode, openErased) : es;
}

Acad::ErrorStatus AcDbLayerTable::newIterator(AcDbLayerTableIterator*& it, bool atBeginning,
                                              bool skipDeleted) const
{
    it = new AcDbLayerTableIterator;
    it->m_ids = ZDb::index(this).ids;
    it->start(atBeginning, skipDeleted);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbLayerTableIterator::getRecord(AcDbLayerTableRecord*& rec, AcDb::OpenMode mode,
                                                    bool openErased) const
{
    rec = nullptr;
    AcDbObjectId id;
    Acad::ErrorStatus es = getRecordId(id);
    return es == Acad::eOk ? acdbOpenObject(rec, id, mode, openErased) : es;
}

// ---- the database ------------------------------------------------------------------------------

AcDbDatabase::AcDbDatabase(bool, bool) : m_impl(new Impl)
{
    // Both constructor arguments are ignored.
    Impl& d = *m_impl;
    auto* blocks = new AcDbBlockTable;
    auto* layers = new AcDbLayerTable;
    auto* styles = new AcDbTextStyleTable;
    auto* apps = new AcDbRegAppTable;
    // The four tables become resident with a null owner.
    ZDb::makeResident(this, blocks, AcDbObjectId::kNull, false);
    ZDb::makeResident(this, layers, AcDbObjectId::kNull, false);
    ZDb::makeResident(this, styles, AcDbObjectId::kNull, false);
    ZDb::makeResident(this, apps, AcDbObjectId::kNull, false);
    d.blockTable = blocks->objectId();
    d.layerTable = layers->objectId();
    d.styleTable = styles->objectId();
    d.regAppTable = apps->objectId();

    auto* model = new AcDbBlockTableRecord;
    // `addRecord` is used because the new tables are not open for write.
    ZDb::addRecord(blocks, model, ACDB_MODEL_SPACE);
    auto* paper = new AcDbBlockTableRecord;
    ZDb::addRecord(blocks, paper, ACDB_PAPER_SPACE);
    auto* zero = new AcDbLayerTableRecord;
    ZDb::addRecord(layers, zero, L"0");
    auto* standard = new AcDbTextStyleTableRecord;
    ZDb::addRecord(styles, standard, L"Standard");
    // These default ids are what `eraseRecord` falls back to when a current record is erased.
    d.modelSpace = d.currentSpace = model->objectId();
    d.paperSpace = paper->objectId();
    d.layerZero = d.clayer = zero->objectId();
    d.standardStyle = d.textstyle = standard->objectId();
}

AcDbDatabase::~AcDbDatabase()
{
    Impl& d = *m_impl;
    // `destroying` is set before any object is deleted.
    d.destroying = true;
    // If this is the working database, the working database is cleared so it no longer points
    // here.
    if (acdbHostApplicationServices()->workingDatabase() == this)
        acdbHostApplicationServices()->setWorkingDatabase(nullptr);
    std::string stillOpen;
    // Objects that are still read-enabled are listed and reported through `ZDb::fault`. They are
    // described before any deletion, while they are still intact.
    for (AcDbObject* o : d.objects)
        if (o && (o->isReadEnabled()))
            stillOpen += (stillOpen.empty() ? "" : ", ") + ZDb::describe(o);
    if (!stillOpen.empty())
        ZDb::fault("deleted a database with objects open: " + stillOpen);
    // Every object the database holds is then deleted, whether or not it was still open.
    for (AcDbObject* o : d.objects)
        delete o;
    d.objects.clear();
}

namespace {
template <class T>
Acad::ErrorStatus openTable(T*& table, AcDbObjectId id, AcDb::OpenMode mode)
{
    // Thin forwarder to `acdbOpenObject` for the table's stored id.
    return acdbOpenObject(table, id, mode);
}
} // namespace

Acad::ErrorStatus AcDbDatabase::getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode)
{
    return openTable(table, m_impl->blockTable, mode);
}

Acad::ErrorStatus AcDbDatabase::getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode)
{
    return openTable(table, m_impl->layerTable, mode);
}

Acad::ErrorStatus AcDbDatabase::getTextStyleTable(AcDbTextStyleTable*& table, AcDb::OpenMode mode)
{
    return openTable(table, m_impl->styleTable, mode);
}

Acad::ErrorStatus AcDbDatabase::getRegAppTable(AcDbRegAppTable*& table, AcDb::OpenMode mode)
{
    return openTable(table, m_impl->regAppTable, mode);
}

AcDbObjectId AcDbDatabase::blockTableId() const
{
    return m_impl->blockTable;
}
AcDbObjectId AcDbDatabase::layerTableId() const
{
    return m_impl->layerTable;
}
AcDbObjectId AcDbDatabase::textStyleTableId() const
{
    return m_impl->styleTable;
}
AcDbObjectId AcDbDatabase::regAppTableId() const
{
    return m_impl->regAppTable;
}
AcDbObjectId AcDbDatabase::clayer() const
{
    return m_impl->clayer;
}
AcDbObjectId AcDbDatabase::textstyle() const
{
    return m_impl->textstyle;
}
AcDbObjectId AcDbDatabase::currentSpaceId() const
{
    return m_impl->currentSpace;
}

Acad::ErrorStatus AcDbDatabase::setClayer(AcDbObjectId layerId)
{
    auto* layer = AcDbLayerTableRecord::cast(ZDb::lookup(layerId));
    // The layer must resolve, belong to this database and be live.
    if (!layer || layer->database() != this || layer->isErased())
        return Acad::eInvalidInput;
    // Setting the layer that is already current succeeds without bumping the change count or
    // reporting activity.
    if (m_impl->clayer != layerId) {
        m_impl->clayer = layerId;
        ++m_impl->changes;
        m_impl->settingsChanged = true;
        zhost::noteActivity();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::setTextstyle(AcDbObjectId styleId)
{
    auto* style = AcDbTextStyleTableRecord::cast(ZDb::lookup(styleId));
    if (!style || style->database() != this || style->isErased())
        return Acad::eInvalidInput;
    // Same rule as `setClayer`: the change count and activity move only on a real change.
    if (m_impl->textstyle != styleId) {
        m_impl->textstyle = styleId;
        ++m_impl->changes;
        m_impl->settingsChanged = true;
        zhost::noteActivity();
    }
    return Acad::eOk;
}

Acad::ErrorStatus AcDbDatabase::zSetCurrentSpace(AcDbObjectId spaceId)
{
    auto* space = AcDbBlockTableRecord::cast(ZDb::lookup(spaceId));
    // Any live block table record of this database is accepted, not only model or paper space.
    if (!space || space->database() != this || space->isErased())
        return Acad::eInvalidInput;
    // Unlike the layer and style setters, this records no change and reports no activity.
    m_impl->currentSpace = spaceId;
    return Acad::eOk;
}

Adesk::Int32 AcDbDatabase::approxNumObjects() const
{
    // Counts the non-null entries of `objects`.
    return static_cast<Adesk::Int32>(std::count_if(m_impl->objects.begin(), m_impl->objects.end(),
                                                   [](AcDbObject* o) { return o != nullptr; }));
}

Acad::ErrorStatus zhost::setCurrentSpace(AcDbDatabase* db, AcDbObjectId spaceId)
{
    // A null database gives `eNoDatabase`.
    return db ? db->zSetCurrentSpace(spaceId) : Acad::eNoDatabase;
}

AcDbHostApplicationServices* acdbHostApplicationServices()
{
    // One services object per process, created on first call and shared by every caller.
    static AcDbHostApplicationServices services;
    return &services;
}

int acdbRegApp(const ACHAR* appName)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // Needs a working database and a valid name, otherwise it returns `RTERROR`.
    if (!db || !ZDb::validSymbolName(appName))
        return RTERROR;
    auto* table = AcDbRegAppTable::cast(ZDb::lookup(ZDb::impl(db).regAppTable));
    // An application name that is already registered still gives `RTNORM` and adds nothing.
    if (table->has(appName))
        return RTNORM;
    // The record is added with `addRecord`, so the table is never opened for write here.
    ZDb::addRecord(table, new AcDbRegAppTableRecord, appName);
    return RTNORM;
}
