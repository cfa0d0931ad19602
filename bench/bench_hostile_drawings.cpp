// Drawings that once took the host minutes: nested blocks (save, extents, outline, picture),
// extended data of many applications, large drawings of many references and deep chains of
// block definitions (opening, with its cycle check). Each grows with its argument; the reported
// complexity should stay near linear (the save and extents of nested blocks grow with the
// number of definitions, not with the expanded entities).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "arxhost.h"
#include "bench_drawing.h"
#include "bench_home.h"
#include "hostiledrawings.h"
#include "zhost.h"
#include "zhost_db.h"
#include "zhost_dxf.h"

namespace {

// depth levels of blocks, each inserting the one below ten times (the lowest holds ten
// lines), and one reference of the top in model space. The reference's id.
AcDbObjectId nestBlocks(AcDbDatabase* db, int depth)
{
    AcDbObjectId below;
    for (int level = 0; level < depth; ++level) {
        std::vector<AcDbEntity*> entities;
        for (int i = 0; i < 10; ++i) {
            if (level == 0)
                entities.push_back(new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i + 1, 1, 0)));
            else
                entities.push_back(new AcDbBlockReference(AcGePoint3d(0, i, 0), below));
        }
        below = bench::defineBlock(db, (L"NEST" + std::to_wstring(level)).c_str(), entities);
    }
    return bench::placeReferences(
               db, below, 1, [](int) { return std::vector<bench::Attribute>(); }, 0, 0)
        .front();
}

void BM_NestedBlocksSave(benchmark::State& state)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    nestBlocks(doc->database(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string error;
        const std::string text = zhost::dxfText(doc->database(), &error);
        if (text.empty())
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(text.size());
    }
    state.SetComplexityN(state.range(0));
    zhost::resetForTest();
}
BENCHMARK(BM_NestedBlocksSave)->DenseRange(3, 9, 3)->Complexity()->Unit(benchmark::kMillisecond);

void BM_NestedBlocksExtents(benchmark::State& state)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    const AcDbObjectId top = nestBlocks(doc->database(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenAcDbEntity(entity, top, AcDb::kForRead) != Acad::eOk) {
            state.SkipWithError("the reference cannot be opened");
            break;
        }
        AcDbExtents extents;
        benchmark::DoNotOptimize(entity->getGeomExtents(extents));
        entity->close();
    }
    state.SetComplexityN(state.range(0));
    zhost::resetForTest();
}
BENCHMARK(BM_NestedBlocksExtents)->DenseRange(3, 9, 3)->Complexity()->Unit(benchmark::kMillisecond);

// The outline stops expanding at the drawing budget, so deeper nests cost no more.
void BM_NestedBlocksOutline(benchmark::State& state)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    const AcDbObjectId top = nestBlocks(doc->database(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        AcDbEntity* entity = nullptr;
        if (acdbOpenAcDbEntity(entity, top, AcDb::kForRead) != Acad::eOk) {
            state.SkipWithError("the reference cannot be opened");
            break;
        }
        zhost::Segments segments;
        zhost::entityOutline(entity, segments);
        entity->close();
        benchmark::DoNotOptimize(segments.size());
    }
    state.SetComplexityN(state.range(0));
    zhost::resetForTest();
}
BENCHMARK(BM_NestedBlocksOutline)->DenseRange(3, 9, 3)->Unit(benchmark::kMillisecond);

// The picture the "png" action paints; drawing stops expanding at its instance budget.
void BM_NestedBlocksPicture(benchmark::State& state)
{
    QTemporaryDir dir;
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    nestBlocks(doc->database(), static_cast<int>(state.range(0)));
    const zhost::HostAction* png = zhost::findHostAction("png");
    const std::string path = QDir(dir.path()).filePath(QStringLiteral("nest.png")).toStdString();
    for (auto _ : state) {
        try {
            png->run(path);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    zhost::resetForTest();
}
BENCHMARK(BM_NestedBlocksPicture)->Arg(3)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

// One entity's extended data naming state.range(0) applications: refused by its size at once.
void BM_ExtendedDataOfManyApplications(benchmark::State& state)
{
    zhost::resetForTest();
    zhost::newDocument();
    const int count = static_cast<int>(state.range(0));
    resbuf* chain = nullptr;
    resbuf** tail = &chain;
    for (int i = 0; i < count; ++i) {
        const std::wstring app = L"APP" + std::to_wstring(i);
        acdbRegApp(app.c_str());
        *tail = acutBuildList(1001, app.c_str(), 1000, L"x", RTNONE);
        while (*tail)
            tail = &(*tail)->rbnext;
    }
    for (auto _ : state) {
        AcDbLine probe(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
        benchmark::DoNotOptimize(probe.setXData(chain));
    }
    acutRelRb(chain);
    state.SetComplexityN(state.range(0));
    zhost::resetForTest();
}
BENCHMARK(BM_ExtendedDataOfManyApplications)
    ->RangeMultiplier(4)
    ->Range(2500, 40000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// A drawing whose one line carries extended data of state.range(0) applications, as DXF text
// (each application registered as it is read): opening leaves data over the size limit out.
std::string manyApplicationsText(int count)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    AcDbDatabase* db = doc->database();
    acdbRegApp(L"APP0");
    auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
    resbuf* first = acutBuildList(1001, L"APP0", 1000, L"x", RTNONE);
    line->setXData(first);
    acutRelRb(first);
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    space->appendAcDbEntity(line);
    line->close();
    space->close();
    std::string text = zhost::dxfText(db);
    zhost::resetForTest();
    // The data as written (lines end in CR LF), repeated under new names after the first.
    const size_t dataAt = text.find("1001\r\nAPP0\r\n");
    const std::string value = "1000\r\nx\r\n";
    const size_t valueAt = dataAt == std::string::npos ? dataAt : text.find(value, dataAt);
    if (valueAt == std::string::npos)
        return std::string();
    std::string groups;
    for (int i = 1; i < count; ++i)
        groups += "1001\r\nAPP" + std::to_string(i) + "\r\n" + value;
    text.insert(valueAt + value.size(), groups);
    return text;
}

void BM_OpenExtendedDataOfManyApplications(benchmark::State& state)
{
    const std::string text = manyApplicationsText(static_cast<int>(state.range(0)));
    if (text.empty()) {
        state.SkipWithError("no extended data in the written drawing");
        return;
    }
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error));
        state.SetLabel(db ? "opened" : error.substr(0, 60));
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OpenExtendedDataOfManyApplications)
    ->RangeMultiplier(4)
    ->Range(2500, 40000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// Opens the drawing text once per iteration; a drawing that does not open ends the benchmark.
void timeOpening(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error));
        if (!db) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

// A large drawing: state.range(0) references of one block with an attribute, as DXF text.
std::string manyReferencesText(int count)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    AcDbDatabase* db = doc->database();
    auto* frame = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(40, 20, 0));
    auto* tag = new AcDbAttributeDefinition(AcGePoint3d(1, 16, 0), L"", L"SYSNAME", L"");
    tag->setHeight(2.0);
    const AcDbObjectId block = bench::defineBlock(db, L"DEVICE", {frame, tag});
    bench::placeReferences(
        db, block, count,
        [](int i) {
            return std::vector<bench::Attribute>{{L"SYSNAME", L"D-" + std::to_wstring(i)}};
        },
        16, 4);
    const std::string text = zhost::dxfText(db);
    zhost::resetForTest();
    return text;
}

void BM_OpenManyReferences(benchmark::State& state)
{
    const std::string text = manyReferencesText(static_cast<int>(state.range(0)));
    timeOpening(state, text);
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OpenManyReferences)
    ->RangeMultiplier(4)
    ->Range(1000, 16000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A chain of state.range(0) block definitions, each inserting the next twice, under one
// reference in model space: the cycle check walks every edge once.
std::string blockChainText(int count)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    AcDbDatabase* db = doc->database();
    AcDbObjectId below = bench::defineBlock(
        db, L"CHAIN0", {new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0))});
    for (int i = 1; i < count; ++i) {
        below = bench::defineBlock(db, (L"CHAIN" + std::to_wstring(i)).c_str(),
                                   {new AcDbBlockReference(AcGePoint3d(0, 0, 0), below),
                                    new AcDbBlockReference(AcGePoint3d(1, 0, 0), below)});
    }
    bench::placeReferences(
        db, below, 1, [](int) { return std::vector<bench::Attribute>(); }, 0, 0);
    const std::string text = zhost::dxfText(db);
    zhost::resetForTest();
    return text;
}

void BM_OpenBlockChain(benchmark::State& state)
{
    const std::string text = blockChainText(static_cast<int>(state.range(0)));
    timeOpening(state, text);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenBlockChain)
    ->RangeMultiplier(4)
    ->Range(64, 1024)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// state.range(0) dimensions that show a block of a million nested lines, all the same block
// (state.range(1) 0) or each its own inserting the same nest (1), or as many references the model
// cannot place (seen from below) and a 1000 x 1000 array of a block of 100,000 (2): opened, then
// each entity measured and outlined once as a selection does. A definition's outline is made once
// and shared, all of them within one budget, so the time grows with the entities only.
void BM_OpenNestedDimensions(benchmark::State& state)
{
    const int entities = static_cast<int>(state.range(0));
    const std::string text =
        state.range(1) == 2 ? zentatest::placedReferencesText(entities, 5)
                            : zentatest::nestedDimensionsText(entities, 6, state.range(1) != 0);
    for (auto _ : state) {
        std::string error;
        size_t pieces = 0;
        if (!zentatest::outlineEachEntity(
                text,
                [&](const AcDbEntity*, bool, const AcDbExtents&, const zhost::Segments& own,
                    const std::vector<zhost::ShownOutline>& shown) {
                    pieces += own.size() + shown.size();
                },
                &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_OpenNestedDimensions)
    ->ArgsProduct({{5, 50, 500}, {0, 1}})
    ->Args({500, 2})
    ->Unit(benchmark::kMillisecond);

// Opening drawings of what is kept as read and of long outlines against the memory counted
// before reading (the count a file must pass to open): the peak of the open beyond what the
// process held before it (open_MB), that of the open and a save (peak_MB), beside the count
// (count_MB).
void BM_OpenAgainstCount(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    // The smoke run under the sanitizers opens each kind at a hundredth of its size: the full
    // table takes gigabytes there.
    const int count = bench::smokeRun() ? std::max(1, static_cast<int>(state.range(1)) / 100)
                                        : static_cast<int>(state.range(1));
    using zentatest::ManyOf;
    struct Kind
    {
        const char* label;
        std::function<std::string(int)> text;
    };
    static const Kind kinds[] = {
        {"XRECORDs of 990 groups", [](int n) { return zentatest::keptObjectsText(n, 990); }},
        {"hatches of 320 bulges",
         [](int n) { return zentatest::repeatedText(ManyOf::BulgedHatch, 320, n); }},
        {"splines of 240 points",
         [](int n) { return zentatest::repeatedText(ManyOf::SplinePoints, 240, n); }},
        {"long text", [](int n) { return zentatest::manyOfText(ManyOf::LongText, n); }},
        {"texts of 980 groups of no use to the host",
         [](int n) { return zentatest::repeatedText(ManyOf::TextOfManyGroups, 980, n); }},
        {"lines of 150 groups of extended data",
         [](int n) { return zentatest::repeatedText(ManyOf::LineOfXData, 150, n); }},
        {"XRECORDs of 5 groups", [](int n) { return zentatest::keptObjectsText(n, 5); }},
        {"XRECORDs of 100 groups", [](int n) { return zentatest::keptObjectsText(n, 100); }},
        {"a hatch of many bulges",
         [](int n) { return zentatest::manyOfText(ManyOf::BulgedHatch, n); }},
        {"bare lines", [](int n) { return zentatest::manyOfText(ManyOf::BareLines, n); }},
        {"texts on long names",
         [](int n) { return zentatest::repeatedText(ManyOf::TextOnLongNames, 15, n); }},
        {"block records", [](int n) { return zentatest::blockRecordsText(n); }},
        {"lightweight polylines of 450 vertices",
         [](int n) { return zentatest::repeatedText(ManyOf::LightweightVertices, 450, n); }},
        {"multiline texts of 4000 bytes",
         [](int n) { return zentatest::repeatedText(ManyOf::LongMText, 4000, n); }},
    };
    const std::string text = kinds[kind].text(count);
    const zhost::DxfMemoryNeed need = zhost::dxfMemoryNeed(text);
    long long open = 0, peak = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long long before = bench::statusBytes("VmRSS:");
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxfText(text, &error));
        if (!db) {
            state.SkipWithError(error.c_str());
            break;
        }
        open = std::max(open, bench::statusBytes("VmHWM:") - before);
        std::string saved = zhost::dxfText(db.get());
        peak = std::max(peak, bench::statusBytes("VmHWM:") - before);
        benchmark::DoNotOptimize(saved);
    }
    state.SetLabel(kinds[kind].label);
    state.counters["file_MB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["open_MB"] = static_cast<double>(open) / (1 << 20);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["count_MB"] = static_cast<double>(need.bytes) / (1 << 20);
    // What opening took of the memory counted beyond the text (at most 1: the count holds).
    state.counters["open_of_count"] =
        static_cast<double>(open) / static_cast<double>(need.bytes - text.size());
}
BENCHMARK(BM_OpenAgainstCount)
    ->Args({0, 5000})
    ->Args({1, 20000})
    ->Args({2, 20000})
    ->Args({3, 100 << 20})
    ->Args({4, 5000})
    ->Args({5, 80000})
    ->Args({6, 1000000})
    ->Args({7, 50000})
    ->Args({8, 1000000})
    ->Args({9, 2000000})
    ->Args({10, 1000000})
    ->Args({11, 1000000})
    ->Args({12, 10000})
    ->Args({13, 50000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::TemporaryHome home;
    QApplication app(argc, argv); // the picture's fonts
    return bench::runBenchmarks(argc, argv);
}
