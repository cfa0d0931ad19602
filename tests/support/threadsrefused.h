// Threads refused, as at the process's thread limit: the plug-in's work takes its no-thread
// fallbacks (the calling thread does it).
#pragma once

#include <gtest/gtest.h>

#include "Classes/Platform/Workers.h"

namespace zentatest {

// Threads refused while it lives (or not, for `refused` false).
class ThreadsRefused
{
public:
    explicit ThreadsRefused(bool refused = true) { SetThreadsRefusedForTesting(refused); }
    ~ThreadsRefused() { SetThreadsRefusedForTesting(false); }
    ThreadsRefused(const ThreadsRefused&) = delete;
    ThreadsRefused& operator=(const ThreadsRefused&) = delete;
};

// body(refused) with threads to be had, then with none.
template <class Body>
void withAndWithoutThreads(const Body& body)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "no thread to be had" : "threads to be had");
        const ThreadsRefused threads(refused);
        body(refused);
    }
}

} // namespace zentatest
