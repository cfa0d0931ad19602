// Drawings for the model-space benchmarks: a block definition, a grid of its references with
// attributes, and the bare walk every list reader starts from, timed.
#pragma once

#include <cwchar>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "arxhost.h"
#include "zhost.h"

namespace bench {

using Attribute = std::pair<std::wstring, std::wstring>; // tag, text

// A drawing filler: count references with their attributes in db's model space.
using Populate = void (*)(AcDbDatabase* db, int count);

// Extended data of one application: its name, then each value as a text.
inline resbuf* textChain(const ACHAR* app, const std::vector<std::wstring>& values)
{
    resbuf* head = acutBuildList(AcDb::kDxfRegAppName, app, RTNONE);
    resbuf* tail = head;
    for (const std::wstring& value : values) {
        tail->rbnext = acutBuildList(AcDb::kDxfXdAsciiString, value.c_str(), RTNONE);
        tail = tail->rbnext;
    }
    return head;
}

// A block definition of these entities (appended in order and closed).
inline AcDbObjectId defineBlock(AcDbDatabase* db, const wchar_t* name,
                                const std::vector<AcDbEntity*>& entities)
{
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForWrite);
    auto* record = new AcDbBlockTableRecord;
    record->setName(name);
    AcDbObjectId id;
    table->add(id, record);
    table->close();
    for (AcDbEntity* entity : entities) {
        record->appendAcDbEntity(entity);
        entity->close();
    }
    record->close();
    return id;
}

// count references of block in model space, 100 to a row, 50 x 30 apart. Reference i carries
// attributesOf(i), one under the other rowStep apart, the first firstRow above its insertion
// point and all 1 to its right. The references' ids in order.
inline std::vector<AcDbObjectId>
placeReferences(AcDbDatabase* db, AcDbObjectId block, int count,
                const std::function<std::vector<Attribute>(int)>& attributesOf, double firstRow,
                double rowStep)
{
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    std::vector<AcDbObjectId> ids;
    ids.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double x = 50.0 * (i % 100);
        const double y = 30.0 * (i / 100);
        auto* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), block);
        AcDbObjectId id;
        space->appendAcDbEntity(id, ref);
        ids.push_back(id);
        double row = firstRow;
        for (const auto& [tag, text] : attributesOf(i)) {
            auto* att =
                new AcDbAttribute(AcGePoint3d(x + 1, y + row, 0), text.c_str(), tag.c_str());
            ref->appendAttribute(att);
            att->close();
            row -= rowStep;
        }
        ref->close();
    }
    space->close();
    return ids;
}

// The walk every list reader does: iterate model space, open each entity, keep block
// references, open each of their attributes. onReference(ref) comes before the reference's
// attributes, onAttribute(att) with each attribute while it is open.
template <class OnReference, class OnAttribute>
void walkAttributes(AcDbDatabase* db, OnReference onReference, OnAttribute onAttribute)
{
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return;
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk)
        return;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    space->close();
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* ent = nullptr;
        if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk)
            continue;
        if (AcDbBlockReference* ref = AcDbBlockReference::cast(ent)) {
            onReference(ref);
            AcDbObjectIterator* atts = ref->attributeIterator();
            for (atts->start(); !atts->done(); atts->step()) {
                AcDbAttribute* att = nullptr;
                if (acdbOpenObject(att, atts->objectId(), AcDb::kForRead) != Acad::eOk)
                    continue;
                onAttribute(att);
                att->close();
            }
            delete atts;
        }
        ent->close();
    }
    delete it;
}

// The bare walk, reading each attribute's tag and text. The characters read.
inline size_t scanModelSpace(AcDbDatabase* db)
{
    size_t characters = 0;
    walkAttributes(
        db, [](AcDbBlockReference*) {},
        [&characters](AcDbAttribute* att) {
            characters += std::wcslen(att->tagConst()) + std::wcslen(att->textStringConst());
        });
    return characters;
}

// The floor of any list that keeps what it reads: the bare walk, with each reference's attribute
// tags and texts copied into strings. The pairs copied.
inline size_t copyAttributesWalk(AcDbDatabase* db)
{
    size_t pairs = 0;
    std::vector<Attribute> attributes;
    walkAttributes(
        db,
        [&attributes](AcDbBlockReference*) {
            benchmark::DoNotOptimize(attributes.data());
            attributes.clear();
        },
        [&](AcDbAttribute* att) {
            attributes.emplace_back(att->tagConst(), att->textStringConst());
            ++pairs;
        });
    return pairs;
}

// The bare walk timed over a fresh document that populate fills with state.range(0)
// references; one item per reference.
inline void timeModelSpaceScan(benchmark::State& state, Populate populate)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    populate(doc->database(), static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scanModelSpace(doc->database()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    zhost::resetForTest();
}

} // namespace bench
