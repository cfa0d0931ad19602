#pragma once

#include <cstddef>
#include <functional>

// Runs job(0), ..., job(count - 1), each once, on at most `threads` threads (the calling one
// included), the indices taken in order from one counter. When fewer threads can be had, those
// running take the rest. Once every thread has stopped, the first failure is thrown again.
void RunOnWorkers(size_t count, size_t threads, const std::function<void(size_t)>& job);

// Threads for work that keeps the calling thread busy meanwhile: one per core but that one.
size_t BackgroundThreads();
