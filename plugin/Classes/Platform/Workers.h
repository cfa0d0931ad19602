#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <utility>

// Runs job(0), ..., job(count - 1), each once, on at most `threads` threads (the calling one
// included), the indices taken in order from one counter. When fewer threads can be had, those
// running take the rest. Once every thread has stopped, the first failure is thrown again.
void RunOnWorkers(size_t count, size_t threads, const std::function<void(size_t)>& job);

// Threads for work that keeps the calling thread busy meanwhile: one per core but that one.
size_t BackgroundThreads();

// Asked before every thread the plug-in starts (StartThread, std::async): throws what starting a
// thread at the process's thread limit throws (std::system_error) while tests refuse threads
// (SetThreadsRefusedForTesting); otherwise nothing.
void ThrowIfThreadsRefused();

// Every thread the plug-in starts for its work: running `run`, or std::system_error when none can
// be had; each caller then does the work on its own thread.
template <class Run>
std::thread StartThread(Run&& run)
{
    ThrowIfThreadsRefused();
    return std::thread(std::forward<Run>(run));
}

// While refused, StartThread fails as at the thread limit, so tests take the callers' fallbacks.
void SetThreadsRefusedForTesting(bool refused);
