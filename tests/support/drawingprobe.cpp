/*
 * Reads the drawing back into plain strings and counts for the tests, and writes small fixtures
 * into the working database. Text passes through QString between wide strings and UTF-8. Each
 * reader opens a table, record or entity for read, copies out what it needs and closes it before
 * returning, so no object stays open between calls, except the model space that openModelSpace
 * hands to its caller. The writers create layers, lines, blocks and extended data through
 * appendOpen and appendEntity.
 */
#include "drawingprobe.h"

#include "drawingbuilder.h"

#include <QString>
#include <gtest/gtest.h>

#include <memory>

namespace zentatest {

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

std::string utf8(const ACHAR* text)
{
    // A null pointer gives an empty string.
    return text ? utf8(std::wstring(text)) : std::string();
}

std::string utf8(const AcString& text)
{
    return utf8(text.kwszPtr());
}

std::wstring wide(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

AcDbDatabase* workingDatabase()
{
    return acdbHostApplicationServices()->workingDatabase();
}

AcDbBlockTableRecord* openModelSpace(AcDbDatabase* db, AcDb::OpenMode mode)
{
    // Null is returned when db is null or either open fails; the table is always closed here,
    // while the record is left open for the caller to close.
    AcDbBlockTable* table = nullptr;
    if (db == nullptr || db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return nullptr;
    AcDbBlockTableRecord* space = nullptr;
    if (table->getAt(ACDB_MODEL_SPACE, space, mode) != Acad::eOk)
        space = nullptr;
    table->close();
    return space;
}

std::string blockName(AcDbObjectId id)
{
    AcDbBlockTableRecord* record = nullptr;
    // An id that cannot be opened gives an empty name.
    if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk)
        return std::string();
    AcString name;
    record->getName(name);
    record->close();
    return utf8(name);
}

std::vector<std::string> blockDefinitions(AcDbDatabase* db)
{
    std::vector<std::string> names;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return names;
    AcDbBlockTableIterator* it = nullptr;
    // The iterator from newIterator is the caller's and is deleted after the loop.
    table->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbObjectId id;
        it->getRecordId(id);
        const std::string name = blockName(id);
        // Only these two exact names are left out, so any other block name, such as a further
        // paper-space layout, is listed.
        if (name != "*Model_Space" && name != "*Paper_Space")
            names.push_back(name);
    }
    delete it;
    table->close();
    return names;
}

AcDbObjectId blockId(AcDbDatabase* db, const std::string& name)
{
    AcDbObjectId id;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return id;
    // When the name is missing getAt fails and the id stays null, which is what the caller gets.
    table->getAt(wide(name).c_str(), id);
    table->close();
    return id;
}

std::vector<std::string> layerNames(AcDbDatabase* db)
{
    std::vector<std::string> names;
    AcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk)
        return names;
    AcDbLayerTableIterator* it = nullptr;
    table->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbLayerTableRecord* record = nullptr;
        if (it->getRecord(record, AcDb::kForRead) != Acad::eOk)
            continue;
        AcString name;
        record->getName(name);
        names.push_back(utf8(name));
        record->close();
    }
    delete it;
    table->close();
    return names;
}

AttributeTexts attributesOf(const AcDbBlockReference* reference)
{
    AttributeTexts texts;
    // The unique_ptr deletes the attribute iterator on return; attributes that cannot be opened
    // are skipped and the rest keep the reference's order.
    std::unique_ptr<AcDbObjectIterator> it(reference->attributeIterator());
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* attribute = nullptr;
        if (acdbOpenObject(attribute, it->objectId(), AcDb::kForRead) != Acad::eOk)
            continue;
        texts.emplace_back(utf8(attribute->tagConst()), utf8(attribute->textStringConst()));
        attribute->close();
    }
    return texts;
}

std::string BlockReference::attribute(const std::string& tag) const
{
    // The first attribute with the tag wins; a missing tag gives the literal text "not_found".
    for (const auto& a : attributes)
        if (a.first == tag)
            return a.second;
    return "not_found";
}

std::vector<std::string> BlockReference::tags() const
{
    std::vector<std::string> result;
    for (const auto& a : attributes)
        result.push_back(a.first);
    return result;
}

std::vector<BlockReference> blockReferences(AcDbDatabase* db)
{
    std::vector<BlockReference> refs;
    AcDbBlockTableRecord* space = openModelSpace(db, AcDb::kForRead);
    if (space == nullptr)
        return refs;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    // Only references directly in model space are collected, each copied out while open for read
    // and closed before moving on.
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        if (auto* ref = AcDbBlockReference::cast(entity)) {
            BlockReference r;
            r.id = ref->objectId();
            r.blockId = ref->blockTableRecord();
            r.block = blockName(r.blockId);
            r.position = ref->position();
            r.attributes = attributesOf(ref);
            refs.push_back(r);
        }
        entity->close();
    }
    delete it;
    space->close();
    return refs;
}

void forEachEntity(AcDbObjectId blockId, const std::function<void(AcDbEntity*)>& visit)
{
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, blockId, AcDb::kForRead) != Acad::eOk)
        return;
    AcDbBlockTableRecordIterator* it = nullptr;
    record->newIterator(it);
    // Entities that cannot be opened are skipped; visit gets each one open for read and must not
    // close it, because it is closed here once visit returns.
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        visit(entity);
        entity->close();
    }
    delete it;
    record->close();
}

std::map<std::string, int> linesPerLayer(AcDbObjectId blockId)
{
    std::map<std::string, int> count;
    // For a block from deviceBlock this gives Device_Border 4, VideoD_Conn 2 and LAN_Conn 1; other
    // entity kinds are not counted.
    forEachEntity(blockId, [&](AcDbEntity* entity) {
        if (AcDbLine::cast(entity) != nullptr)
            ++count[utf8(entity->layer())];
    });
    return count;
}

Circles circles(AcDbDatabase* db)
{
    Circles result;
    AcDbBlockTableRecord* space = openModelSpace(db, AcDb::kForRead);
    if (space == nullptr)
        return result;
    AcDbBlockTableRecordIterator* it = nullptr;
    // The iterator is told not to skip deleted entities, and getEntity is asked to open erased
    // ones, so erased circles are reached and counted apart from live ones.
    space->newIterator(it, true, false);
    for (it->start(true, false); !it->done(); it->step(true, false)) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead, true) != Acad::eOk)
            continue;
        if (AcDbCircle::cast(entity) != nullptr)
            ++(entity->isErased() ? result.erased : result.live);
        entity->close();
    }
    delete it;
    space->close();
    return result;
}

std::vector<std::string> xdataItems(const AcDbObjectId& id, const ACHAR* app)
{
    std::vector<std::string> items;
    AcDbEntity* entity = nullptr;
    // A failed open is recorded but does not stop the test; the null entity then gives an empty
    // list.
    EXPECT_EQ(acdbOpenObject(entity, id, AcDb::kForRead), Acad::eOk);
    if (entity == nullptr)
        return items;
    resbuf* chain = entity->xData(app);
    entity->close();
    for (const resbuf* node = chain; node; node = node->rbnext) {
        // Items read as "code:value", taking the string for string codes and the integer field
        // otherwise, e.g. "1000:abc" or "1070:5".
        const std::string value = zhost::rbKind(node->restype) == zhost::RbKind::kString
                                      ? utf8(node->resval.rstring)
                                      : std::to_string(node->resval.rint);
        items.push_back(std::to_string(node->restype) + ":" + value);
    }
    acutRelRb(chain);
    return items;
}

void ensureLayer(const std::wstring& name)
{
    AcDbLayerTable* layers = nullptr;
    // ASSERT_EQ returns early without touching the table when it cannot be opened for write.
    ASSERT_EQ(workingDatabase()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    if (!layers->has(name.c_str())) {
        auto* record = new AcDbLayerTableRecord;
        record->setName(name.c_str());
        EXPECT_EQ(layers->add(record), Acad::eOk);
        record->close();
    }
    layers->close();
}

void setLayerLocked(const std::wstring& name, bool locked)
{
    // The layer is created first so that getAt can find it; the table is closed before the record
    // is changed.
    ensureLayer(name);
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(workingDatabase()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbLayerTableRecord* record = nullptr;
    ASSERT_EQ(layers->getAt(name.c_str(), record, AcDb::kForWrite), Acad::eOk);
    layers->close();
    record->setIsLocked(locked);
    record->close();
}

AcDbObjectId appendToModelSpace(AcDbEntity* entity)
{
    AcDbObjectId id;
    // The entity stays open after appending; the caller closes it.
    EXPECT_EQ(appendOpen(workingDatabase(), entity, id), Acad::eOk);
    return id;
}

AcDbObjectId addLine(double x, double y, const std::wstring& layer)
{
    if (!layer.empty())
        ensureLayer(layer);
    // Every line is horizontal and 10 units long, from (x, y) to (x + 10, y).
    auto* line = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 10, y, 0));
    if (!layer.empty()) {
        EXPECT_EQ(line->setLayer(layer.c_str()), Acad::eOk);
    }
    const AcDbObjectId id = appendToModelSpace(line);
    line->close();
    return id;
}

AcDbObjectId defineBlock(const std::wstring& name, const std::vector<Segment>& lines)
{
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(workingDatabase()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    // An existing block keeps its content: its id is returned and the given lines are not added.
    if (table->getAt(name.c_str(), id) == Acad::eOk) {
        table->close();
        return id;
    }
    auto* record = new AcDbBlockTableRecord;
    record->setName(name.c_str());
    EXPECT_EQ(table->add(id, record), Acad::eOk);
    table->close();
    record->close();
    // Each segment is appended by block name after the record is closed, since appendEntity opens
    // the block table and the record itself.
    for (const Segment& s : lines) {
        auto* line = new AcDbLine(AcGePoint3d(s.x1, s.y1, 0), AcGePoint3d(s.x2, s.y2, 0));
        EXPECT_FALSE(appendEntity(workingDatabase(), line, name.c_str()).isNull());
    }
    return id;
}

void replaceXData(const AcDbObjectId& id, const ACHAR* app, resbuf* chain)
{
    // The application is registered first so the extended data can name it; the chain is released
    // here, so the caller must not use it afterwards.
    ASSERT_EQ(acdbRegApp(app), RTNORM);
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(entity->setXData(chain), Acad::eOk);
    entity->close();
    acutRelRb(chain);
}

} // namespace zentatest
