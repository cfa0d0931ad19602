/*
 * Builds small test drawings in the working database and reads values back from them for equipment
 * tests. insertBlock does most of the work: definition() finds or creates a named block of lines,
 * a reference is appended to model space, and each tag becomes an attribute placed 2 units below
 * the previous one. device and rackView only choose the block name, outline and leading tags
 * before calling it. line, markerText, setAssignments, setLayerLocked and moveToLayer change
 * single entities or layers, creating a missing layer first. attribute, contents and rowText turn
 * drawing or row data into plain strings for comparison, using placeholder texts when an object
 * can't be opened or a tag is missing.
 */
#include "EquipmentDrawing.h"

#include <gtest/gtest.h>

#include <memory>

#include "AutoCAD/XDataClass.h"

namespace eqdraw {

namespace {

// Failing EXPECT only marks the test; callers still receive the pointer.
AcDbDatabase* db()
{
    AcDbDatabase* database = acdbHostApplicationServices()->workingDatabase();
    EXPECT_NE(database, nullptr);
    return database;
}

// Reuses a block that already has this name and then ignores lines, so callers must give
// differently shaped blocks different names.
AcDbObjectId definition(const std::wstring& name, const std::vector<Segment>& lines)
{
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    AcDbObjectId id;
    if (table->getAt(name.c_str(), id) == Acad::eOk) {
        table->close();
        return id;
    }
    auto* record = new AcDbBlockTableRecord;
    record->setName(name.c_str());
    EXPECT_EQ(table->add(id, record), Acad::eOk);
    table->close();
    for (const Segment& s : lines) {
        auto* entity = new AcDbLine(AcGePoint3d(s.x1, s.y1, 0), AcGePoint3d(s.x2, s.y2, 0));
        EXPECT_EQ(record->appendAcDbEntity(entity), Acad::eOk);
        entity->close();
    }
    record->close();
    return id;
}

// Returns model space still open for write; the caller must close it before anything else opens
// it.
AcDbBlockTableRecord* modelSpaceForWrite()
{
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite), Acad::eOk);
    table->close();
    return space;
}

// Adds the layer only if it is missing, so calling it again for the same name is harmless.
void ensureLayer(const std::wstring& name)
{
    AcDbLayerTable* layers = nullptr;
    EXPECT_EQ(db()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    if (!layers->has(name.c_str())) {
        auto* record = new AcDbLayerTableRecord;
        record->setName(name.c_str());
        EXPECT_EQ(layers->add(record), Acad::eOk);
        record->close();
    }
    layers->close();
}

} // namespace

// The reference stays open while its attributes are appended and is closed last. Tags go from (x,
// y) downward in steps of 2, so the third tag sits at y - 4.
AcDbObjectId insertBlock(const std::wstring& blockName, double x, double y, const Tags& tags,
                         const std::vector<Segment>& lines)
{
    const AcDbObjectId block = definition(blockName, lines);
    AcDbBlockTableRecord* space = modelSpaceForWrite();
    auto* reference = new AcDbBlockReference(AcGePoint3d(x, y, 0), block);
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, reference), Acad::eOk);
    space->close();
    double row = 0;
    for (const Tag& t : tags) {
        auto* attribute = new AcDbAttribute(AcGePoint3d(x, y - row, 0), t.value.c_str(), t.tag.c_str());
        row += 2;
        EXPECT_EQ(reference->appendAttribute(attribute), Acad::eOk);
        attribute->close();
    }
    reference->close();
    return id;
}

// SYSNAME and MODEL come first, then the extra tags. The block is named after the sysname and
// drawn as a 30 by 20 rectangle hanging below the insertion point.
AcDbObjectId device(const std::wstring& sysname, const std::wstring& model, const Tags& more,
                    double x, double y)
{
    Tags tags{{L"SYSNAME", sysname}, {L"MODEL", model}};
    tags.insert(tags.end(), more.begin(), more.end());
    return insertBlock(L"Device_" + sysname, x, y, tags,
                       {{0, 0, 30, 0}, {30, 0, 30, -20}, {30, -20, 0, -20}, {0, -20, 0, 0}});
}

// Two horizontal edges 100 apart, then verticals at 0, at width, and at width / 2 + i for each
// later i: with width 19 and four lines they fall at 0, 19, 11.5 and 12.5.
AcDbObjectId rackView(const std::wstring& name, const std::wstring& view, const std::wstring& size,
                      const std::wstring& depth, double width, const Tags& more, int verticalLines,
                      double x, double y)
{
    std::vector<Segment> lines{{0, 0, width, 0}, {0, -100, width, -100}};
    for (int i = 0; i < verticalLines; ++i) {
        const double at = i == 0 ? 0.0 : (i == 1 ? width : width / 2 + i);
        lines.push_back({at, 0, at, -100});
    }
    Tags tags{{L"RACKNAME", name}, {L"RACKVIEW", view}, {L"SIZE", size}, {L"DEPTH", depth}};
    tags.insert(tags.end(), more.begin(), more.end());
    // The line count and width in thousandths go into the name, because definition() reuses a
    // block of the same name and would otherwise keep an earlier rack's lines.
    const std::wstring block = L"Rack_" + name + L"_" + view + L"_" + std::to_wstring(verticalLines)
                               + L"_" + std::to_wstring(static_cast<long long>(width * 1000));
    return insertBlock(block, x, y, tags, lines);
}

AcDbObjectId line(double x, double y, const std::wstring& layer)
{
    if (!layer.empty())
        ensureLayer(layer);
    auto* entity = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 10, y, 0));
    if (!layer.empty()) {
        EXPECT_EQ(entity->setLayer(layer.c_str()), Acad::eOk);
    }
    AcDbBlockTableRecord* space = modelSpaceForWrite();
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, entity), Acad::eOk);
    entity->close();
    space->close();
    return id;
}

// With marker set, the text gets the cable-number record C-001 after it has been appended and
// closed.
AcDbObjectId markerText(const std::wstring& text, bool marker, double x, double y)
{
    AcDbBlockTableRecord* space = modelSpaceForWrite();
    auto* mtext = new AcDbMText;
    mtext->setLocation(AcGePoint3d(x, y, 0));
    mtext->setContents(text.c_str());
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, mtext), Acad::eOk);
    mtext->close();
    space->close();
    if (marker) {
        EXPECT_EQ(XDataClass().AttachXDataToObjectAdvancedCabling(id, AcString(L"C-001")), Acad::eOk);
    }
    return id;
}

void setAssignments(const AcDbObjectId& id, const std::vector<Assignment>& assignments)
{
    EXPECT_EQ(XDataClass().SetAssignments(assignments, id), Acad::eOk);
}

Assignment assignment(const QString& family, const QString& description, const QString& quantity)
{
    Assignment a;
    a.Family = family;
    a.Description = description;
    a.Quantity = quantity;
    return a;
}

// ASSERT failures return from this void helper early. The layer is created first so getAt can find
// it.
void setLayerLocked(const std::wstring& layer, bool locked)
{
    ensureLayer(layer);
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbLayerTableRecord* record = nullptr;
    ASSERT_EQ(layers->getAt(layer.c_str(), record, AcDb::kForWrite), Acad::eOk);
    layers->close();
    record->setIsLocked(locked);
    record->close();
}

void moveToLayer(const AcDbObjectId& id, const std::wstring& layer)
{
    ensureLayer(layer);
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForWrite), Acad::eOk);
    EXPECT_EQ(entity->setLayer(layer.c_str()), Acad::eOk);
    entity->close();
}

// Returns <erased> for any failed open, including an erased object or one that isn't a block
// reference, and <absent> when no attribute has the tag. It stops at the first match and skips
// attributes that fail to open.
std::wstring attribute(const AcDbObjectId& id, const std::wstring& tag)
{
    AcDbBlockReference* reference = nullptr;
    if (acdbOpenObject(reference, id, AcDb::kForRead) != Acad::eOk)
        return L"<erased>";
    std::wstring value = L"<absent>";
    std::unique_ptr<AcDbObjectIterator> it(reference->attributeIterator());
    for (it->start(); !it->done(); it->step()) {
        AcDbAttribute* attribute = nullptr;
        if (acdbOpenObject(attribute, it->objectId(), AcDb::kForRead) != Acad::eOk)
            continue;
        const bool match = tag == attribute->tagConst();
        if (match)
            value = attribute->textStringConst();
        attribute->close();
        if (match)
            break;
    }
    reference->close();
    return value;
}

// Returns <erased> when the object can't be opened as multiline text.
std::wstring contents(const AcDbObjectId& id)
{
    AcDbMText* text = nullptr;
    if (acdbOpenObject(text, id, AcDb::kForRead) != Acad::eOk)
        return L"<erased>";
    std::wstring value = text->contentsConst();
    text->close();
    return value;
}

bool isErased(const AcDbObjectId& id)
{
    return id.isErased();
}

// Joins the fourteen fields with '|'. Empty fields keep their places, and inRack becomes the text
// "in rack" or an empty last field, so rows compare as single strings.
std::string rowText(const EquipmentItem& r)
{
    const QStringList fields{r.Number, r.Type, r.Sysname, r.Manufacturer, r.Model, r.Description,
                             r.Quantity, r.Power, r.Location, r.IP, r.Width, r.Height, r.Depth,
                             r.inRack ? QStringLiteral("in rack") : QString()};
    return fields.join(QLatin1Char('|')).toStdString();
}

std::vector<std::string> rowTexts(const QList<EquipmentItem>& rows)
{
    std::vector<std::string> texts;
    for (const EquipmentItem& row : rows)
        texts.push_back(rowText(row));
    return texts;
}

} // namespace eqdraw
