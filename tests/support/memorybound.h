// Work run in a child process whose memory is watched: the child is stopped as soon as it holds
// more than an allowance beyond what it held when it started, so a test of a memory bound ends
// quickly when the bound is broken instead of taking the machine's memory.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
// The sanitizer's runtime has them; not every compiler ships their header.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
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

// What the system allocator (glibc's) takes for a request of size bytes: a chunk of the size and
// 8 bytes more rounded up to 16, at least 32; a large one (mapped apart) in whole pages.
inline long long allocatorChunk(size_t size)
{
    const long long bytes = static_cast<long long>(size);
    if (bytes >= 128 * 1024)
        return (bytes + 16 + 4095) / 4096 * 4096;
    return std::max(32LL, (bytes + 8 + 15) / 16 * 16);
}

// The most heap the program asked for at once while work ran, beyond what it held when work
// started, each request counted in the chunk the system allocator of a release build gives it
// (allocatorChunk), as the sanitizers' allocator sees the requests (their guard zones and the
// quarantine of freed memory, which the resident size holds, do not count); -1 without the
// sanitizers. For a child of runWithinMemory: the hooks stay for the process.
inline long long heapPeakDuring(const std::function<void()>& work)
{
#ifdef ZENTATEST_HEAP_OF_ASAN
    static std::atomic<long long> held{0}, peak{0};
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(
                                   [](const volatile void*, size_t size) {
                                       const long long now = held += allocatorChunk(size);
                                       long long top = peak.load();
                                       while (now > top && !peak.compare_exchange_weak(top, now)) {
                                       }
                                   },
                                   [](const volatile void* p) {
                                       if (p)
                                           held -=
                                               allocatorChunk(__sanitizer_get_allocated_size(p));
                                   })
                               != 0;
    (void)hooked;
    const long long start = held.load();
    peak = start;
    work();
    return peak.load() - start;
#else
    work();
    return -1;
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
