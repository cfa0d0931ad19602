// Drawings for the drawing view's index and culling, and edits of them: entities that draw past
// the host's extents (polylines with constant and per-vertex widths, tall texts and multiline
// texts, references with tall attributes) among plain lines and circles, made from a source of
// choices: a seeded random engine in the tests, the fuzzer's bytes in the fuzz target.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "arxhost.h"
#include "zhost.h"

namespace viewdrawings {

// Where the choices come from.
class Choices
{
public:
    virtual ~Choices() = default;
    // A whole number below n (n > 0).
    virtual unsigned below(unsigned n) = 0;
    double real(double lo, double hi) { return lo + (hi - lo) * below(1001) / 1000.0; }
};

class RandomChoices : public Choices
{
public:
    explicit RandomChoices(std::uint32_t seed) : m_random(seed) {}
    unsigned below(unsigned n) override
    {
        return std::uniform_int_distribution<unsigned>(0, n - 1)(m_random);
    }
    std::mt19937& engine() { return m_random; }

private:
    std::mt19937 m_random;
};

// The fuzzer's bytes, two at a time; zeros once they run out.
class ByteChoices : public Choices
{
public:
    ByteChoices(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    unsigned below(unsigned n) override
    {
        unsigned value = 0;
        for (int i = 0; i < 2; ++i)
            value = value * 256 + (m_at < m_size ? m_data[m_at++] : 0);
        return value % n;
    }
    bool exhausted() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Appends entity to the named block table record of db and closes it; null id when refused.
inline AcDbObjectId appendTo(AcDbDatabase* db, AcDbEntity* entity,
                             const ACHAR* blockName = ACDB_MODEL_SPACE)
{
    AcDbBlockTable* table = nullptr;
    AcDbBlockTableRecord* record = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk) {
        delete entity;
        return AcDbObjectId();
    }
    const Acad::ErrorStatus es = table->getAt(blockName, record, AcDb::kForWrite);
    table->close();
    AcDbObjectId id;
    if (es != Acad::eOk || record->appendAcDbEntity(id, entity) != Acad::eOk) {
        if (record)
            record->close();
        delete entity;
        return AcDbObjectId();
    }
    entity->close();
    record->close();
    return id;
}

// Texts whose glyphs reach above the cap height and below the base line.
inline const wchar_t* tallText(Choices& choices)
{
    static const wchar_t* const texts[] = {
        L"Office 1", L"fly gj", L"\x00C5ngstr\x00F6m Qy", L"lb|dk", L"W", L"jjj", L"%%c25 %%d"};
    return texts[choices.below(7)];
}

// The block "TALL": a line, a polyline 3 wide, a constant attribute and a prompted one, both
// tall; its id.
inline AcDbObjectId defineTallBlock(AcDbDatabase* db)
{
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId();
    auto* record = new AcDbBlockTableRecord;
    record->setName(L"TALL");
    AcDbObjectId id;
    if (table->add(id, record) != Acad::eOk) {
        delete record;
        table->close();
        return AcDbObjectId();
    }
    record->close();
    table->close();
    appendTo(db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(20, 0, 0)), L"TALL");
    auto* wide = new AcDbPolyline;
    wide->addVertexAt(0, AcGePoint2d(0, -4), 0.0, 3.0, 3.0);
    wide->addVertexAt(1, AcGePoint2d(20, -4));
    appendTo(db, wide, L"TALL");
    auto* constant =
        new AcDbAttributeDefinition(AcGePoint3d(0, 2, 0), L"Kg", L"KIND", L"", AcDbObjectId());
    constant->setConstant(true);
    constant->setHeight(6.0);
    appendTo(db, constant, L"TALL");
    auto* name =
        new AcDbAttributeDefinition(AcGePoint3d(0, 10, 0), L"", L"NAME", L"", AcDbObjectId());
    name->setHeight(8.0);
    appendTo(db, name, L"TALL");
    return id;
}

// A reference of block at where with a tall attribute of value for each prompted definition.
inline AcDbObjectId placeTall(AcDbDatabase* db, AcDbObjectId block, const AcGePoint3d& where,
                              double rotation, double attributeHeight, const wchar_t* value)
{
    auto* reference = new AcDbBlockReference(where, block);
    reference->setRotation(rotation);
    const AcDbObjectId id = appendTo(db, reference);
    AcDbBlockReference* ref = nullptr;
    if (id.isNull() || acdbOpenObject(ref, id, AcDb::kForWrite) != Acad::eOk)
        return id;
    auto* attribute = new AcDbAttribute(AcGePoint3d(where.x, where.y + 10, 0), value, L"NAME");
    attribute->setHeight(attributeHeight);
    attribute->setRotation(rotation);
    if (ref->appendAttribute(attribute) == Acad::eOk)
        attribute->close();
    else
        delete attribute;
    ref->close();
    return id;
}

// One entity of a kind that draws past the host's extents (or a plain line or circle) about
// (x, y), sizes up to a few tens of units.
inline AcDbEntity* makeEntity(Choices& choices, double x, double y)
{
    const double size = choices.real(1.0, 40.0);
    switch (choices.below(7)) {
    case 0:
        return new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + size, y - size / 3, 0));
    case 1:
        return new AcDbCircle(AcGePoint3d(x, y, 0), AcGeVector3d::kZAxis, size / 4);
    case 2:
    case 3: {
        // Constant width (every segment alike) or one per vertex, arcs among the segments.
        auto* polyline = new AcDbPolyline;
        const bool constant = choices.below(2) == 0;
        const double width = choices.real(0.5, 14.0);
        const int vertices = 2 + static_cast<int>(choices.below(3));
        for (int i = 0; i < vertices; ++i) {
            const double w0 = constant ? width : choices.real(0.0, 14.0);
            const double w1 = constant ? width : choices.real(0.0, 14.0);
            const double bulge = choices.below(3) == 0 ? choices.real(-1.0, 1.0) : 0.0;
            polyline->addVertexAt(static_cast<unsigned>(i),
                                  AcGePoint2d(x + size * i / 2.0, y + (i % 2 ? size / 2 : 0)),
                                  bulge, w0, w1);
        }
        polyline->setClosed(choices.below(4) == 0);
        return polyline;
    }
    case 4: {
        auto* text = new AcDbText(AcGePoint3d(x, y, 0), tallText(choices), AcDbObjectId(),
                                  choices.real(2.0, 60.0));
        if (choices.below(3) == 0)
            text->setRotation(choices.real(0.0, 6.28));
        return text;
    }
    default: {
        auto* mtext = new AcDbMText;
        mtext->setLocation(AcGePoint3d(x, y, 0));
        mtext->setTextHeight(choices.real(2.0, 60.0));
        mtext->setContents((std::wstring(tallText(choices)) + L"\\P" + tallText(choices)).c_str());
        mtext->setAttachment(static_cast<AcDbMText::AttachmentPoint>(1 + choices.below(9)));
        if (choices.below(3) == 0)
            mtext->setRotation(choices.real(0.0, 6.28));
        return mtext;
    }
    }
}

// Adds one entity or tall reference somewhere in the area (x0..x1, y0..y1).
inline AcDbObjectId addSomething(AcDbDatabase* db, Choices& choices, AcDbObjectId tallBlock,
                                 double x0, double y0, double x1, double y1)
{
    const double x = choices.real(x0, x1), y = choices.real(y0, y1);
    if (!tallBlock.isNull() && choices.below(5) == 0)
        return placeTall(db, tallBlock, AcGePoint3d(x, y, 0),
                         choices.below(3) == 0 ? choices.real(0.0, 6.28) : 0.0,
                         choices.real(3.0, 40.0), tallText(choices));
    return appendTo(db, makeEntity(choices, x, y));
}

// The kinds of edit a drawing gets.
enum class Edit {
    kAdd,
    kMove,
    kChange,
    kErase,
    kUnerase,
    kAttribute,
    kDefinition,
    kCount,
};

// Edits of one drawing: each takes an entity of model space at random (by the choices).
class Editor
{
public:
    Editor(AcDbDatabase* db, AcDbObjectId tallBlock) : m_db(db), m_block(tallBlock) {}

    // One edit of the given kind; false when there was nothing to do it to.
    bool apply(Edit kind, Choices& choices)
    {
        switch (kind) {
        case Edit::kAdd:
            return !addSomething(m_db, choices, m_block, -100, -50, 900, 550).isNull();
        case Edit::kMove:
            return withEntity(choices, [&](AcDbEntity* entity) {
                AcGeMatrix3d move = AcGeMatrix3d::translation(
                    AcGeVector3d(choices.real(-80, 80), choices.real(-80, 80), 0));
                if (choices.below(2) == 0)
                    move = move
                           * AcGeMatrix3d::rotation(choices.real(0.0, 6.28), AcGeVector3d::kZAxis,
                                                    AcGePoint3d(0, 0, 0));
                entity->transformBy(move);
            });
        case Edit::kChange:
            return withEntity(choices, [&](AcDbEntity* entity) { change(entity, choices); });
        case Edit::kErase:
            return withEntity(choices, [&](AcDbEntity* entity) {
                if (entity->erase() == Acad::eOk)
                    m_erased.push_back(entity->objectId());
            });
        case Edit::kUnerase: {
            if (m_erased.empty())
                return false;
            const std::size_t at = choices.below(static_cast<unsigned>(m_erased.size()));
            AcDbEntity* entity = nullptr;
            if (acdbOpenObject(entity, m_erased[at], AcDb::kForWrite, true) != Acad::eOk)
                return false;
            entity->erase(false);
            entity->close();
            m_erased.erase(m_erased.begin() + static_cast<std::ptrdiff_t>(at));
            return true;
        }
        case Edit::kAttribute:
            return withReference(choices, [&](AcDbBlockReference* reference) {
                AcDbObjectIterator* it = reference->attributeIterator();
                for (it->start(); !it->done(); it->step()) {
                    AcDbAttribute* attribute = nullptr;
                    if (acdbOpenObject(attribute, it->objectId(), AcDb::kForWrite) != Acad::eOk)
                        continue;
                    attribute->setTextString(tallText(choices));
                    attribute->setHeight(choices.real(3.0, 60.0));
                    attribute->close();
                }
                delete it;
            });
        case Edit::kDefinition: {
            // Every reference of the block grows or shrinks with it.
            if (m_block.isNull())
                return false;
            if (choices.below(2) == 0 || m_definitionParts.empty()) {
                auto* part =
                    new AcDbLine(AcGePoint3d(0, 0, 0),
                                 AcGePoint3d(choices.real(-60, 60), choices.real(-60, 60), 0));
                m_definitionParts.push_back(appendTo(m_db, part, L"TALL"));
                return true;
            }
            AcDbEntity* part = nullptr;
            if (acdbOpenObject(part, m_definitionParts.back(), AcDb::kForWrite) != Acad::eOk)
                return false;
            part->erase();
            part->close();
            m_definitionParts.pop_back();
            return true;
        }
        case Edit::kCount:
            break;
        }
        return false;
    }

    // An entity of model space, open for write: the caller closes it (null when none).
    AcDbEntity* openSome(Choices& choices)
    {
        const std::vector<AcDbObjectId> ids =
            zhost::entityIds(zhost::blockRecordId(m_db, ACDB_MODEL_SPACE));
        if (ids.empty())
            return nullptr;
        AcDbEntity* entity = nullptr;
        if (acdbOpenObject(entity, ids[choices.below(static_cast<unsigned>(ids.size()))],
                           AcDb::kForWrite)
            != Acad::eOk)
            return nullptr;
        return entity;
    }

private:
    template <class F>
    bool withEntity(Choices& choices, F f)
    {
        AcDbEntity* entity = openSome(choices);
        if (!entity)
            return false;
        f(entity);
        entity->close();
        return true;
    }

    template <class F>
    bool withReference(Choices& choices, F f)
    {
        std::vector<AcDbObjectId> references;
        for (const AcDbObjectId id : zhost::entityIds(zhost::blockRecordId(m_db, ACDB_MODEL_SPACE)))
            if (AcDbBlockReference::cast(zhost::readableEntity(id)))
                references.push_back(id);
        AcDbBlockReference* reference = nullptr;
        if (references.empty()
            || acdbOpenObject(reference,
                              references[choices.below(static_cast<unsigned>(references.size()))],
                              AcDb::kForWrite)
                   != Acad::eOk)
            return false;
        f(reference);
        reference->close();
        return true;
    }

    static void change(AcDbEntity* entity, Choices& choices)
    {
        if (auto* polyline = AcDbPolyline::cast(entity)) {
            for (unsigned i = 0; i < polyline->numVerts(); ++i)
                polyline->setWidthsAt(i, choices.real(0.0, 20.0), choices.real(0.0, 20.0));
        } else if (auto* text = AcDbText::cast(entity)) {
            text->setHeight(choices.real(1.0, 80.0));
            text->setTextString(tallText(choices));
        } else if (auto* mtext = AcDbMText::cast(entity)) {
            mtext->setTextHeight(choices.real(1.0, 80.0));
            mtext->setAttachment(static_cast<AcDbMText::AttachmentPoint>(1 + choices.below(9)));
        } else if (auto* circle = AcDbCircle::cast(entity)) {
            circle->setRadius(choices.real(0.5, 50.0));
        } else if (auto* line = AcDbLine::cast(entity)) {
            line->setEndPoint(AcGePoint3d(choices.real(-100, 900), choices.real(-50, 550), 0));
        } else if (auto* reference = AcDbBlockReference::cast(entity)) {
            reference->setRotation(choices.real(0.0, 6.28));
        }
    }

    AcDbDatabase* m_db;
    AcDbObjectId m_block;
    std::vector<AcDbObjectId> m_erased;
    std::vector<AcDbObjectId> m_definitionParts;
};

} // namespace viewdrawings
