// Baseline for model-space scans: walk model space, open every block reference and read its
// attributes, with 1,000 and 10,000 references of a block with four attributes.
#include <benchmark/benchmark.h>

#include "arxhost.h"
#include "zhost.h"

namespace {

const wchar_t* const kTags[] = {L"SYSNAME", L"LOCATION", L"MODEL", L"IP"};

AcDbObjectId makeDefinition(AcDbDatabase* db)
{
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForWrite);
    auto* record = new AcDbBlockTableRecord;
    record->setName(L"DEVICE");
    AcDbObjectId id;
    table->add(id, record);
    table->close();
    auto* frame = new AcDbPolyline;
    frame->addVertexAt(0, AcGePoint2d(0, 0));
    frame->addVertexAt(1, AcGePoint2d(40, 0));
    frame->addVertexAt(2, AcGePoint2d(40, 20));
    frame->addVertexAt(3, AcGePoint2d(0, 20));
    frame->setClosed(true);
    record->appendAcDbEntity(frame);
    frame->close();
    double y = 16;
    for (const wchar_t* tag : kTags) {
        auto* def = new AcDbAttributeDefinition(AcGePoint3d(1, y, 0), L"", tag, L"");
        def->setHeight(2.0);
        record->appendAcDbEntity(def);
        def->close();
        y -= 4;
    }
    record->close();
    return id;
}

// A fresh document whose model space holds count references, each with its four attributes.
void populate(AcDbDatabase* db, int count)
{
    const AcDbObjectId block = makeDefinition(db);
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    for (int i = 0; i < count; ++i) {
        auto* ref = new AcDbBlockReference(AcGePoint3d(50.0 * (i % 100), 30.0 * (i / 100), 0), block);
        space->appendAcDbEntity(ref);
        double y = 16;
        for (const wchar_t* tag : kTags) {
            auto* att = new AcDbAttribute(AcGePoint3d(50.0 * (i % 100) + 1, 30.0 * (i / 100) + y, 0),
                                          (std::wstring(tag) + L"-" + std::to_wstring(i)).c_str(), tag);
            ref->appendAttribute(att);
            att->close();
            y -= 4;
        }
        ref->close();
    }
    space->close();
}

// The scan every list reader does: iterate, open each entity, keep block references, read
// each attribute's tag and text.
size_t scan(AcDbDatabase* db)
{
    size_t characters = 0;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return 0;
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk)
        return 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    space->close();
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* ent = nullptr;
        if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk)
            continue;
        if (AcDbBlockReference* ref = AcDbBlockReference::cast(ent)) {
            AcDbObjectIterator* atts = ref->attributeIterator();
            for (atts->start(); !atts->done(); atts->step()) {
                AcDbAttribute* att = nullptr;
                if (acdbOpenObject(att, atts->objectId(), AcDb::kForRead) != Acad::eOk)
                    continue;
                characters += std::wcslen(att->tagConst()) + std::wcslen(att->textStringConst());
                att->close();
            }
            delete atts;
        }
        ent->close();
    }
    delete it;
    return characters;
}

void BM_ModelSpaceScan(benchmark::State& state)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    populate(doc->database(), static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(scan(doc->database()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    zhost::resetForTest();
}

BENCHMARK(BM_ModelSpaceScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
