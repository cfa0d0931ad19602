// A user's first time, met in a fresh process: the benchmark runs a job of its own program in a
// child process (the same temporary home, so the same catalogues), which prepares what the job
// needs untimed, times the job alone and prints the seconds; the heap, the worker arenas, the
// fonts and every cache of the child start empty as in a new session.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace bench {

constexpr const char* kChildFlag = "--zenta-child";

// The processor time of the whole process (every thread), in seconds.
inline double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What a child job took: its wait and the processor time all threads spent in it (the
// workers' included).
struct ChildTime
{
    double seconds = -1;
    double cpuSeconds = 0;
};

// A child job: prepares for n items untimed, runs the timed part and returns its times, seconds
// negative when it failed.
using ChildJob = std::function<ChildTime(int n)>;

// When argv names a child job, runs it, prints its seconds and returns the exit code; -1 when
// this is not a child.
inline int runChildIfAsked(int argc, char** argv, const std::map<std::string, ChildJob>& jobs)
{
    if (argc < 4 || std::string(argv[1]) != kChildFlag)
        return -1;
    const auto job = jobs.find(argv[2]);
    if (job == jobs.end())
        return 2;
    const ChildTime time = job->second(std::atoi(argv[3]));
    if (time.seconds < 0)
        return 1;
    std::printf("seconds %.9f cpu %.9f\n", time.seconds, time.cpuSeconds);
    std::fflush(stdout);
    // The child's teardown is not the user's wait, and some of it (the drawing, the windows)
    // is slow: leave at once.
    std::_Exit(0);
}

// Runs the job in a fresh process of this program; its times, seconds negative on failure.
inline ChildTime timeInChild(const std::string& job, int n)
{
    ChildTime time;
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return time;
    self[length] = '\0';
    const std::string command =
        "'" + std::string(self) + "' " + kChildFlag + " " + job + " " + std::to_string(n);
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return time;
    char line[256];
    while (std::fgets(line, sizeof(line), child))
        std::sscanf(line, "seconds %lf cpu %lf", &time.seconds, &time.cpuSeconds);
    if (::pclose(child) != 0)
        time.seconds = -1;
    return time;
}

// Times `timed` as a child job: its wait and the processor time of every thread.
template <typename Timed>
ChildTime timeJob(Timed timed)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = processCpuSeconds();
    const bool ok = timed();
    ChildTime time;
    time.cpuSeconds = processCpuSeconds() - cpu;
    time.seconds =
        ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
    return time;
}

// Each repetition times `job` in a fresh process, beside `floorJob` in another fresh process:
// `floor_ms`, `floor_ratio`, and `cpu_ms`, the processor time of every thread of the job (the
// catalogue workers' included).
inline void timeFirstBesideFloor(benchmark::State& state, const std::string& floorJob,
                                 const std::string& job)
{
    const int n = static_cast<int>(state.range(0));
    double floorSeconds = 0;
    double jobSeconds = 0;
    double jobCpu = 0;
    for (auto _ : state) {
        const ChildTime floor = timeInChild(floorJob, n);
        const ChildTime timed = timeInChild(job, n);
        if (floor.seconds < 0 || timed.seconds < 0) {
            state.SkipWithError("a child process failed");
            break;
        }
        state.SetIterationTime(timed.seconds);
        floorSeconds += floor.seconds;
        jobSeconds += timed.seconds;
        jobCpu += timed.cpuSeconds;
    }
    const double repetitions = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    if (floorSeconds > 0) {
        state.counters["floor_ms"] = floorSeconds * 1000.0 / repetitions;
        state.counters["floor_ratio"] = jobSeconds / floorSeconds;
    }
    state.counters["cpu_ms"] = jobCpu * 1000.0 / repetitions;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace bench
