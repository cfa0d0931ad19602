/*
 * Builds small test drawings in the working database and reads them back. BlockBuilder collects
 * new entities in memory through chained calls, and define() creates a block table record under
 * the given name and hands each collected entity to zentatest::appendEntity. insert() places a
 * reference of a defined block in model space with its attributes stacked above the insertion
 * point; deviceBlock, insertDevice and panelBlock are fixed layouts built on these two. The
 * readers list model-space circles through forEachModelSpaceEntity, hold a block reference open
 * with OpenReference, and flatten extended data to strings with xdataOf.
 */
#include "blockbuilder.h"

#include "drawingbuilder.h"
#include "drawingprobe.h"

#include <gtest/gtest.h>

namespace btest {

AcDbDatabase* db()
{
    return acdbHostApplicationServices()->workingDatabase();
}

// Opens the layer table for write and adds a record only for the names it does not already hold,
// so calling it again with the same names changes nothing.
void ensureLayers(const std::vector<std::wstring>& names)
{
    AcDbLayerTable* table = nullptr;
    // ASSERT_EQ returns from this void function on failure, so the table is never used when it
    // could not be opened.
    ASSERT_EQ(db()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
    for (const std::wstring& name : names) {
        if (table->has(name.c_str()))
            continue;
        auto* record = new AcDbLayerTableRecord();
        record->setName(name.c_str());
        // A record the table refuses was never taken over by the database, so it is deleted here;
        // an added one belongs to the database and is only closed.
        if (table->add(record) == Acad::eOk)
            record->close();
        else
            delete record;
    }
    table->close();
}

// Whatever is still listed was never handed to the database: define() clears the list once it has
// passed the entities on, so only entities from a builder that was never defined, or whose
// define() failed, are deleted here.
BlockBuilder::~BlockBuilder()
{
    for (AcDbEntity* entity : m_entities)
        delete entity;
}

BlockBuilder& BlockBuilder::line(double x1, double y1, double x2, double y2,
                                 const std::wstring& layer)
{
    // The entity is created in memory only and stays out of the database until define(); every
    // point lies at z = 0.
    auto* line = new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0));
    // An empty layer name leaves the entity's default layer; a named layer is created in the
    // working database before setLayer names it.
    if (!layer.empty()) {
        ensureLayers({layer});
        line->setLayer(layer.c_str());
    }
    m_entities.push_back(line);
    return *this;
}

BlockBuilder& BlockBuilder::border(double left, double bottom, double right, double top)
{
    // For border(-16, -12, 16, 2) this gives the bottom edge (-16, -12) to (16, -12), then right,
    // top and left, all four on Device_Border.
    return line(left, bottom, right, bottom, L"Device_Border")
        .line(right, bottom, right, top, L"Device_Border")
        .line(right, top, left, top, L"Device_Border")
        .line(left, top, left, bottom, L"Device_Border");
}

BlockBuilder& BlockBuilder::attdef(const std::wstring& tag, const std::wstring& text, double x,
                                   double y, const std::wstring& layer, AcDb::TextHorzMode mode,
                                   bool constant, double height)
{
    auto* definition = new AcDbAttributeDefinition();
    definition->setTag(tag.c_str());
    definition->setTextString(text.c_str());
    definition->setHeight(height);
    if (!layer.empty()) {
        ensureLayers({layer});
        definition->setLayer(layer.c_str());
    }
    definition->setHorizontalMode(mode);
    // Left-justified text is placed by its position; any other mode places it by the alignment
    // point, so (x, y) is the right end for kTextRight and the centre for kTextCenter.
    if (mode == AcDb::kTextLeft)
        definition->setPosition(AcGePoint3d(x, y, 0));
    else
        definition->setAlignmentPoint(AcGePoint3d(x, y, 0));
    definition->setConstant(constant);
    m_entities.push_back(definition);
    return *this;
}

BlockBuilder& BlockBuilder::mtext(double x, double y, const std::wstring& contents)
{
    auto* text = new AcDbMText();
    text->setLocation(AcGePoint3d(x, y, 0));
    text->setContents(contents.c_str());
    // Every multiline text gets the same fixed height of 1.4.
    text->setTextHeight(1.4);
    m_entities.push_back(text);
    return *this;
}

AcDbObjectId BlockBuilder::define(const std::wstring& name)
{
    AcDbBlockTable* table = nullptr;
    // EXPECT rather than ASSERT because the function returns a value; a failure to open the table
    // gives a null id.
    EXPECT_EQ(db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    if (table == nullptr)
        return AcDbObjectId::kNull;
    auto* record = new AcDbBlockTableRecord();
    record->setName(name.c_str());
    AcDbObjectId id;
    Acad::ErrorStatus es = table->add(id, record);
    // The table is closed right after the add because appendEntity opens the block table again by
    // itself for each entity.
    table->close();
    EXPECT_EQ(es, Acad::eOk);
    // A refused name, such as one already defined, leaves the record outside the database, so it
    // is deleted; the collected entities stay listed and the destructor frees them.
    if (es != Acad::eOk) {
        delete record;
        return AcDbObjectId::kNull;
    }
    record->close();
    for (AcDbEntity* entity : m_entities)
        EXPECT_FALSE(zentatest::appendEntity(db(), entity, name.c_str()).isNull());
    // Appended entities now belong to the database and were closed, and failed ones were already
    // deleted by appendEntity, so the list is emptied to keep the destructor from deleting them.
    m_entities.clear();
    return id;
}

AcDbObjectId insert(AcDbObjectId block, double x, double y, const Attributes& attributes)
{
    // The reference is appended through appendOpen and left open so attributes can be added to it
    // before it is closed.
    auto* reference = new AcDbBlockReference(AcGePoint3d(x, y, 0), block);
    AcDbObjectId id;
    EXPECT_EQ(zentatest::appendOpen(db(), reference, id), Acad::eOk);
    // Attributes are stacked upward from y + 3 in steps of 2.5: three attributes at y = 0 sit at
    // 3, 5.5 and 8, all at x and height 2.0.
    double attributeY = y + 3.0;
    for (const auto& [tag, value] : attributes) {
        auto* attribute = new AcDbAttribute();
        attribute->setTag(tag.c_str());
        attribute->setTextString(value.c_str());
        attribute->setHeight(2.0);
        attribute->setPosition(AcGePoint3d(x, attributeY, 0));
        attributeY += 2.5;
        EXPECT_EQ(reference->appendAttribute(attribute), Acad::eOk);
        attribute->close();
    }
    reference->close();
    return id;
}

AcDbObjectId deviceBlock(const std::wstring& name, const DeviceLayout& layout)
{
    // With w = 16 the border spans x -16..16 and y -12..2, and each stub runs 6 units outward from
    // an edge, to x = -22 on the left and x = 22 on the right, matching kInputX and kOutputX.
    const double w = 16.0;
    BlockBuilder block;
    block.border(-w, -12.0, w, 2.0);
    // Inputs: label right-justified left of the stub, note left-justified inside the border.
    block.attdef(L"HDMI", L"HDMI", -w - 1, kFirstSlotY + 0.5, L"VideoD", AcDb::kTextRight)
        .attdef(L"In", L"In 01", 1 - w, kFirstSlotY - 0.6, L"VideoD_Note", AcDb::kTextLeft, true,
                1.8)
        .line(-w, kFirstSlotY, -w - 6, kFirstSlotY, L"VideoD_Conn");
    block.attdef(L"SDI", L"SDI", -w - 1, kSecondSlotY + 0.5, L"VideoD", AcDb::kTextRight)
        .attdef(L"In", L"In 02", 1 - w, kSecondSlotY - 0.6, L"VideoD_Note", AcDb::kTextLeft, true,
                1.8)
        .line(-w, kSecondSlotY, -w - 6, kSecondSlotY, L"VideoD_Conn");
    // Output: label left of its stub's free end, note right-justified inside the border.
    block.attdef(L"LAN", L"LAN", w + 1, kFirstSlotY + 0.5, L"LAN", AcDb::kTextLeft)
        .attdef(L"Out", L"Out", w - 1, kFirstSlotY - layout.outNoteDrop, L"LAN_Note",
                AcDb::kTextRight, true, 1.8)
        .line(w, kFirstSlotY, w + 6, kFirstSlotY, L"LAN_Conn");
    // Property definitions, as the builder adds them.
    block.attdef(L"SYSNAME", L"", 0, 3, L"", AcDb::kTextCenter, false, 2.5);
    // The property definitions are centred at x = 0 and are not constant: SYSNAME at y = 3,
    // LOCATION at y = -13 when asked for, MODEL at y = -23.
    if (layout.withLocation)
        block.attdef(L"LOCATION", L"", 0, -13, L"", AcDb::kTextCenter, false, 2.0);
    block.attdef(L"MODEL", L"", 0, -23, L"", AcDb::kTextCenter, false, 2.0);
    return block.define(name);
}

AcDbObjectId insertDevice(AcDbObjectId block, double x, double y, const std::wstring& sysname,
                          const std::wstring& location, const std::wstring& model,
                          bool withLocation)
{
    // Attributes go in the order SYSNAME, LOCATION, MODEL, so insert puts them at y + 3, y + 5.5
    // and y + 8, or at y + 3 and y + 5.5 when there is no location.
    Attributes attributes{{L"SYSNAME", sysname}};
    if (withLocation)
        attributes.push_back({L"LOCATION", location});
    attributes.push_back({L"MODEL", model});
    return insert(block, x, y, attributes);
}

AcDbObjectId panelBlock(const std::wstring& name)
{
    BlockBuilder block;
    // The two stubs and the three texts get no layer, so they keep the default one; only the
    // border is on Device_Border.
    block.border(0, -10, 20, 0)
        .line(0, -3, -2, -3)
        .line(0, -7, -2, -7)
        .mtext(1, -2, L"1")
        .mtext(1, -4, L"A")
        .mtext(1, -6, L"2");
    return block.define(name);
}

namespace {

template <class Visit>
void forEachModelSpaceEntity(Visit visit)
{
    // Model space is opened only to learn its id and is closed before forEachEntity opens it again
    // by that id; ASSERT_NE returns early when it cannot be opened.
    AcDbBlockTableRecord* modelSpace = zentatest::openModelSpace(db(), AcDb::kForRead);
    ASSERT_NE(modelSpace, nullptr);
    const AcDbObjectId id = modelSpace->objectId();
    modelSpace->close();
    zentatest::forEachEntity(id, visit);
}

} // namespace

// Centres come in model-space iteration order, one per circle.
std::vector<AcGePoint3d> circleCentres()
{
    std::vector<AcGePoint3d> centres;
    forEachModelSpaceEntity([&centres](AcDbEntity* entity) {
        if (auto* circle = AcDbCircle::cast(entity))
            centres.push_back(circle->center());
    });
    return centres;
}

std::vector<AcDbObjectId> circleIds()
{
    std::vector<AcDbObjectId> ids;
    forEachModelSpaceEntity([&ids](AcDbEntity* entity) {
        if (AcDbCircle::cast(entity) != nullptr)
            ids.push_back(entity->objectId());
    });
    return ids;
}

OpenReference::OpenReference(AcDbObjectId id, AcDb::OpenMode mode)
{
    // m_reference starts null, so when the open fails get() stays null and status() carries the
    // reason.
    m_status = acdbOpenObject(m_reference, id, mode);
}

OpenReference::~OpenReference()
{
    // Only a reference that was actually opened is closed.
    if (m_reference != nullptr)
        m_reference->close();
}

std::vector<std::wstring> xdataOf(AcDbObjectId id, const std::wstring& app)
{
    std::vector<std::wstring> values;
    AcDbObject* object = nullptr;
    // An id that cannot be opened gives an empty list, as does an object holding no data for the
    // application.
    if (acdbOpenObject(object, id, AcDb::kForRead) != Acad::eOk)
        return values;
    resbuf* chain = object->xData(app.c_str());
    // The object can be closed at once because the returned chain belongs to the caller, who frees
    // it with acutRelRb below.
    object->close();
    for (resbuf* node = chain; node != nullptr; node = node->rbnext) {
        // The application name and ASCII strings are read as text, with a null string shown as
        // empty; any other code shows as "?" and its number, e.g. "?1070".
        if (node->restype == AcDb::kDxfRegAppName || node->restype == AcDb::kDxfXdAsciiString)
            values.emplace_back(node->resval.rstring != nullptr ? node->resval.rstring : L"");
        else
            values.push_back(L"?" + std::to_wstring(node->restype));
    }
    if (chain != nullptr)
        acutRelRb(chain);
    return values;
}

} // namespace btest
