// Saving a drawing of another program that holds many objects kept as read: a chain of nested
// dictionaries under a line's extension dictionary, written owner first or owners last (as a
// program that appends the owner after its entries writes it), saved unchanged or with the line
// erased first (the whole chain goes with it). The figure is the time of the save alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_catalogues.h"
#include "bench_home.h"
#include "zhost.h"
#include "zhost_db.h"
#include "zhost_dxf.h"

namespace {

std::string hex(unsigned long long h)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", h);
    return buf;
}

// A line (handle 100) owning dictionary 1000, which owns 1001, and so on for count objects;
// ownersFirst: in that order, else from the last to the first.
std::string chainDrawing(int count, bool ownersFirst)
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n"
                       "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n100\n102\n{ACAD_XDICTIONARY\n"
                       "360\n1000\n102\n}\n100\nAcDbEntity\n8\n0\n100\nAcDbLine\n10\n0\n20\n0\n"
                       "11\n1\n21\n0\n0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n";
    std::vector<std::string> objects(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const unsigned long long h = 0x1000 + static_cast<unsigned long long>(i);
        std::string& o = objects[static_cast<size_t>(i)];
        o = "0\nDICTIONARY\n5\n" + hex(h) + "\n330\n" + (i == 0 ? std::string("100") : hex(h - 1))
            + "\n100\nAcDbDictionary\n";
        if (i + 1 < count)
            o += "3\nNEXT\n360\n" + hex(h + 1) + "\n";
    }
    if (!ownersFirst)
        std::reverse(objects.begin(), objects.end());
    for (const std::string& o : objects)
        text += o;
    return text + "0\nENDSEC\n0\nEOF\n";
}

void BM_SaveKeptChain(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool ownersFirst = state.range(1) != 0;
    const bool erase = state.range(2) != 0;
    std::string error;
    std::unique_ptr<AcDbDatabase> db(
        zhost::loadDxfText(chainDrawing(count, ownersFirst), &error, "chain.dxf"));
    if (!db) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<AcDbObjectId> lines;
    zhost::forEachReadableEntity(zhost::blockRecordId(db.get(), L"*Model_Space"),
                                 [&](AcDbObjectId id, const AcDbEntity*) { lines.push_back(id); });
    bool erased = !erase;
    for (AcDbObjectId id : erase ? lines : std::vector<AcDbObjectId>()) {
        AcDbEntity* e = nullptr;
        if (acdbOpenObject(e, id, AcDb::kForWrite) == Acad::eOk) {
            erased = e->erase() == Acad::eOk;
            e->close();
        }
    }
    if (!erased) {
        state.SkipWithError("no line to erase");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string text = zhost::dxfText(db.get(), &error);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        bytes = text.size();
    }
    state.counters["records"] = count;
    state.counters["file_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.SetLabel(std::string(ownersFirst ? "owners first" : "owners last")
                   + (erase ? ", line erased" : ", unchanged"));
}

void registerAll()
{
    std::vector<int64_t> sizes{1000, 4000};
    if (!bench::smokeRun())
        sizes.insert(sizes.end(), {16000, 64000});
    for (int64_t size : sizes)
        for (int64_t ownersFirst : {1, 0})
            for (int64_t erase : {0, 1})
                benchmark::RegisterBenchmark("BM_SaveKeptChain", BM_SaveKeptChain)
                    ->Args({size, ownersFirst, erase})
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TemporaryHome home;
    registerAll();
    return bench::runBenchmarks(argc, argv);
}
