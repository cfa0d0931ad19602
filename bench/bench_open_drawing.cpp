// Opening a drawing file: the drawing of devices with their cables (as the Schemes Manager
// benchmarks build it) saved once per run, opened by the host (BM_OpenDrawing) and, in the same
// run, read by ezdxf's readfile through Debian's python3 (BM_EzdxfReadfile), the figure the
// host's opening is held to. Both report the time of the open alone (manual time), the memory the
// open held at its peak beyond what the process held before it (counter peak_MB) and what the
// opened drawing still holds (held_MB).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench_catalogues.h"
#include "bench_home.h"
#include "bench_schemes_drawing.h"
#include "zhost.h"
#include "zhost_dxf.h"

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

// The drawing of count devices as a file, written on first use.
const std::string& drawingFile(int count)
{
    static QTemporaryDir dir;
    static std::map<int, std::string> files;
    auto found = files.find(count);
    if (found != files.end())
        return found->second;
    const std::string path =
        QDir(dir.path()).filePath(QStringLiteral("devices-%1.dxf").arg(count)).toStdString();
    std::string error;
    if (!zhost::saveDxf(bench::schemesDrawing(count), path, &error))
        std::fprintf(stderr, "cannot write the drawing: %s\n", error.c_str());
    zhost::resetForTest();
    return files.emplace(count, path).first->second;
}

void setCounters(benchmark::State& state, long long peak, long long held, const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["held_MB"] = static_cast<double>(held) / (1 << 20);
    state.counters["file_MB"] = static_cast<double>(file.tellg()) / (1 << 20);
}

void BM_OpenDrawing(benchmark::State& state)
{
    const std::string& path = drawingFile(static_cast<int>(state.range(0)));
    long long peak = 0, held = 0;
    for (auto _ : state) {
        // The peak counts from here, what earlier iterations freed given back first.
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long long before = bench::statusBytes("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        std::unique_ptr<AcDbDatabase> db(zhost::loadDxf(path, &error));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        peak = std::max(peak, bench::statusBytes("VmHWM:") - before);
        held = std::max(held, bench::statusBytes("VmRSS:") - before);
        if (!db) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    setCounters(state, peak, held, path);
}

void BM_EzdxfReadfile(benchmark::State& state)
{
    const std::string& path = drawingFile(static_cast<int>(state.range(0)));
    long long peak = 0, held = 0;
    for (auto _ : state) {
        QProcess python;
        python.start(kPython, {QStringLiteral(ZENTA_SOURCE_DIR "/bench/ezdxf_readfile.py"),
                               QString::fromStdString(path), QStringLiteral("1")});
        const bool ran = python.waitForFinished(-1) && python.exitStatus() == QProcess::NormalExit
                         && python.exitCode() == 0;
        std::istringstream out(python.readAllStandardOutput().toStdString());
        std::string word;
        double seconds = 0;
        long long readPeak = 0, readHeld = 0;
        if (!ran || !(out >> word >> seconds >> readPeak >> readHeld) || word != "read") {
            state.SkipWithError(
                ("ezdxf did not read the drawing: " + python.readAllStandardError().toStdString())
                    .c_str());
            break;
        }
        state.SetIterationTime(seconds);
        peak = std::max(peak, readPeak);
        held = std::max(held, readHeld);
    }
    setCounters(state, peak, held, path);
}

void registerAll()
{
    std::vector<int64_t> sizes{1000};
    if (!bench::smokeRun())
        sizes.push_back(10000);
    for (int64_t size : sizes) {
        benchmark::RegisterBenchmark("BM_OpenDrawing", BM_OpenDrawing)
            ->Arg(size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_EzdxfReadfile", BM_EzdxfReadfile)
            ->Arg(size)
            ->UseManualTime()
            ->Iterations(bench::smokeRun() ? 1 : 3)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TemporaryHome home;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAll();
    return bench::runBenchmarks(argc, argv);
}
