// Baseline for model-space scans: walk model space, open every block reference and read its
// attributes, with 1,000 and 10,000 references of a block with four attributes.
#include <benchmark/benchmark.h>

#include "arxhost.h"
#include "bench_drawing.h"

namespace {

const wchar_t* const kTags[] = {L"SYSNAME", L"LOCATION", L"MODEL", L"IP"};

// A closed polyline frame with the four attribute definitions.
AcDbObjectId makeDefinition(AcDbDatabase* db)
{
    auto* frame = new AcDbPolyline;
    frame->addVertexAt(0, AcGePoint2d(0, 0));
    frame->addVertexAt(1, AcGePoint2d(40, 0));
    frame->addVertexAt(2, AcGePoint2d(40, 20));
    frame->addVertexAt(3, AcGePoint2d(0, 20));
    frame->setClosed(true);
    std::vector<AcDbEntity*> entities{frame};
    double y = 16;
    for (const wchar_t* tag : kTags) {
        auto* def = new AcDbAttributeDefinition(AcGePoint3d(1, y, 0), L"", tag, L"");
        def->setHeight(2.0);
        entities.push_back(def);
        y -= 4;
    }
    return bench::defineBlock(db, L"DEVICE", entities);
}

// A fresh document whose model space holds count references, each with its four attributes.
void populate(AcDbDatabase* db, int count)
{
    bench::placeReferences(
        db, makeDefinition(db), count,
        [](int i) {
            std::vector<bench::Attribute> attributes;
            for (const wchar_t* tag : kTags)
                attributes.emplace_back(tag, std::wstring(tag) + L"-" + std::to_wstring(i));
            return attributes;
        },
        16, 4);
}

void BM_ModelSpaceScan(benchmark::State& state)
{
    bench::timeModelSpaceScan(state, populate);
}

BENCHMARK(BM_ModelSpaceScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
