// Work run in a child process whose memory is watched: the child is stopped as soon as it holds
// more than an allowance beyond what it held when it started, so a test of a memory bound ends
// quickly when the bound is broken instead of taking the machine's memory.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define ZENTATEST_HEAP_OF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTATEST_HEAP_OF_ASAN 1
#endif
#endif
#ifdef ZENTATEST_HEAP_OF_ASAN
// The sanitizer's runtime has it; not every compiler ships its header.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace zentatest {

// Bytes the process holds allocated and not yet freed (what was freed but not yet given back to
// the system does not count).
inline long long heldHeapBytes()
{
#ifdef ZENTATEST_HEAP_OF_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 heap = ::mallinfo2();
    return static_cast<long long>(heap.uordblks + heap.hblkhd);
#endif
}

// Resident memory of a process in bytes (0 when it cannot be read).
inline long long residentBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long long kilobytes = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

struct MemoryBoundRun
{
    bool withinBound = false; // the work ended by itself, below the bound
    int exitCode = -1;        // the work's result when it ended by itself
    long long peakGrowth = 0; // the most the child held beyond its start, in bytes
};

// Runs work (its result is the child's exit code) in a child process allowed `allowance`
// bytes beyond the memory the child held when it started.
inline MemoryBoundRun runWithinMemory(const std::function<int()>& work, long long allowance)
{
    MemoryBoundRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        // What the child holds from the start (fewer pages than the parent's: shared pages
        // count once they are touched).
        const long long start = residentBytes(::getpid());
        const bool told = ::write(pipeEnds[1], &start, sizeof start) == sizeof start;
        ::_exit(told ? work() : 111);
    }
    ::close(pipeEnds[1]);
    long long start = 0;
    const bool heard = child > 0 && ::read(pipeEnds[0], &start, sizeof start) == sizeof start;
    ::close(pipeEnds[0]);
    if (child < 0)
        return run;
    int status = 0;
    bool stopped = !heard;
    if (stopped)
        ::kill(child, SIGKILL);
    rusage usage = {};
    for (;;) {
        if (::wait4(child, &status, WNOHANG, &usage) == child) {
            // The peak between two looks, as the system counted it.
            run.peakGrowth = std::max(run.peakGrowth, usage.ru_maxrss * 1024LL - start);
            break;
        }
        const long long growth = residentBytes(child) - start;
        run.peakGrowth = std::max(run.peakGrowth, growth);
        if (growth > allowance && !stopped) {
            ::kill(child, SIGKILL);
            stopped = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.withinBound = !stopped && WIFEXITED(status) && run.peakGrowth <= allowance;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace zentatest
