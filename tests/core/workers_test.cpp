// Work shared out over worker threads: every index once, failures brought back to the caller,
// also with no thread to be had (the caller then runs every job).
#include "Classes/Platform/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "threadsrefused.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

struct Share
{
    size_t count;
    size_t threads;
};

class WorkersShare : public ::testing::TestWithParam<Share>
{
};

TEST_P(WorkersShare, RunsEveryIndexExactlyOnce)
{
    const Share share = GetParam();
    zentatest::withAndWithoutThreads([&share](bool refused) {
        std::vector<std::atomic<int>> runs(share.count);
        std::atomic<int> elsewhere{0};
        const std::thread::id caller = std::this_thread::get_id();
        RunOnWorkers(share.count, share.threads, [&](size_t i) {
            ++runs[i];
            elsewhere += std::this_thread::get_id() != caller;
        });
        for (size_t i = 0; i < share.count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "index " << i;
        EXPECT_TRUE(!refused || elsewhere.load() == 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Counts, WorkersShare,
                         ::testing::Values(Share{0, 4}, Share{1, 8}, Share{3, 8}, Share{1000, 1},
                                           Share{1000, 4}, Share{1000, 0}));

TEST(WorkersFailure, IsThrownOnceEveryJobHasRun)
{
    zentatest::withAndWithoutThreads([](bool refused) {
        std::atomic<int> done{0};
        EXPECT_THROW(RunOnWorkers(200, 4,
                                  [&done](size_t i) {
                                      if (i == 7)
                                          throw std::runtime_error("job " + std::to_string(i));
                                      ++done;
                                  }),
                     std::runtime_error);
        // A failing job stops no other thread: the caller gets the failure with the rest done.
        // Alone, the caller stops at the failure.
        EXPECT_EQ(done.load(), refused ? 7 : 199);
    });
}

#ifdef __linux__
// A process held to some cores starts no more threads than it may run at once.
TEST(WorkersBackground, CountsTheCoresTheProcessMayRunOn)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 3; ++cpu)
        if (CPU_ISSET(cpu, &all))
            cores.push_back(cpu);
    for (size_t held = 1; held <= cores.size(); ++held) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < held; ++i)
            CPU_SET(cores[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(BackgroundThreads(), held > 1 ? held - 1 : 1) << held << " cores";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}
#endif

} // namespace
