#include "Classes/Platform/Workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

void RunOnWorkers(size_t count, size_t threads, const std::function<void(size_t)>& job)
{
    if (count == 0)
        return;
    std::atomic<size_t> next{0};
    const auto drain = [&] {
        for (size_t k = next++; k < count; k = next++)
            job(k);
    };
    threads = std::min(count, std::max<size_t>(1, threads));
    std::vector<std::exception_ptr> failures(threads);
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back([&drain, &failure = failures[t]] {
                try {
                    drain();
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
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
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

size_t BackgroundThreads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? cores - 1 : 1;
}
