/*
 * Runs indexed jobs across threads that share one atomic counter. It also lets tests make every
 * thread start fail, and counts the cores the process may use in order to size background work.
 */
#include "Classes/Platform/Workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

std::atomic<bool> threadsRefused{false};

} // namespace

void ThrowIfThreadsRefused()
{
    if (threadsRefused)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread refused");
}

void SetThreadsRefusedForTesting(bool refused)
{
    threadsRefused = refused;
}

void RunOnWorkers(size_t count, size_t threads, const std::function<void(size_t)>& job)
{
    if (count == 0)
        return;
    std::atomic<size_t> next{0};
    const auto drain = [&] {
        // The fetch-and-increment hands each index to exactly one thread. A thread whose job
        // throws stops taking indices, while the others go on and take the rest.
        for (size_t k = next++; k < count; k = next++)
            job(k);
    };
    // With 0 threads requested, 1 is used; with count 3 and threads 8, only 3 are used.
    threads = std::min(count, std::max<size_t>(1, threads));
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            // Each worker writes only its own slot, so no lock is needed; slot 0 belongs to the
            // calling thread.
            workers.push_back(StartThread([&drain, &failure = failures[t]] {
                try {
                    drain();
                } catch (...) {
                    failure = std::current_exception();
                }
            }));
        } catch (const std::system_error&) {
            // After the first refused start, no more are tried; the threads already running and
            // the caller cover all indices.
            break;
        }
    }
    try {
        drain();
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (std::thread& worker : workers)
        worker.join();
    // Failures are rethrown in slot order, so a failure from the caller's slot comes first.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

namespace {

// The cores this process may run on: a process held to some cores (taskset, a container's CPU
// set) would otherwise start a thread for every core of the machine and have them take turns.
size_t usableCores()
{
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

} // namespace

size_t BackgroundThreads()
{
    const size_t cores = usableCores();
    // One core is kept for the calling thread: 8 usable cores give 7, while 1 or 0 give 1.
    return cores > 1 ? cores - 1 : 1;
}
