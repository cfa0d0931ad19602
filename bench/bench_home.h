// What the benchmark programs that read the user's folders share: a temporary HOME for the
// whole run, set before anything reads settings or catalogues, the process's memory, and the
// benchmark main loop.
#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <fstream>
#include <string>

namespace bench {

// A temporary folder as HOME and XDG_CONFIG_HOME while it lives; removed with it.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (!m_dir.isValid())
            return;
        qputenv("HOME", m_dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/.config").toUtf8());
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Whether this run is the test build's brief smoke run (the largest sizes are left out).
inline bool smokeRun()
{
    return !qEnvironmentVariableIsEmpty("ZENTA_BENCH_SMOKE");
}

// A line of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
inline long long statusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    long long kilobytes = 0;
    while (status >> word) {
        if (word == key) {
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Runs the benchmarks the command line selects; the exit code for main.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
