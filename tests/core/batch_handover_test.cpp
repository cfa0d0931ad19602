// Batches filled on one thread and taken by a work on another: every item taken once and in
// order whatever the batches' bounds, a filling left midway drained without
// blocking the next, and the work's failure given to whoever waits for it. Each also with no
// thread to be had, the work then running on the filling thread when the filling ends.
#include "Classes/Platform/BatchHandOver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "threadsrefused.h"
#include "watchdog.h"

namespace {

struct Numbers
{
    std::vector<int> items;
    void clear() { items.clear(); }
};

using zenta::BatchHandOver;

// Fills `count` numbers from `first`, a batch handed over every `perBatch`.
void fill(BatchHandOver<Numbers>& hand, int first, int count, size_t perBatch)
{
    for (int i = 0; i < count; ++i) {
        if (hand.batch().items.size() == perBatch)
            hand.handOver();
        hand.batch().items.push_back(first + i);
    }
}

// Takes every batch in order, appending its items to `taken`.
void takeAll(BatchHandOver<Numbers>& hand, std::vector<int>& taken)
{
    while (std::unique_ptr<Numbers> batch = hand.take()) {
        taken.insert(taken.end(), batch->items.begin(), batch->items.end());
        hand.spare(std::move(batch));
    }
}

// 0, 1, ..., count - 1.
std::vector<int> firstNumbers(int count)
{
    std::vector<int> numbers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        numbers[static_cast<size_t>(i)] = i;
    return numbers;
}

TEST(BatchHandOver, TakesEveryItemOnceInOrder)
{
    const zentatest::Watchdog watchdog(std::chrono::seconds(60), "the batch hand-over");
    zentatest::withAndWithoutThreads([](bool refused) {
        BatchHandOver<Numbers> hand;
        for (const int count : {0, 1, 15, 16, 17, 1000}) {
            for (const size_t perBatch : {size_t(1), size_t(16), size_t(256)}) {
                SCOPED_TRACE(std::to_string(count) + " items, " + std::to_string(perBatch)
                             + " a batch");
                std::vector<int> taken;
                std::thread::id workedOn;
                hand.start([&] {
                    workedOn = std::this_thread::get_id();
                    takeAll(hand, taken);
                });
                fill(hand, 0, count, perBatch);
                hand.end();
                hand.wait();
                EXPECT_EQ(taken, firstNumbers(count));
                EXPECT_EQ(workedOn == std::this_thread::get_id(), refused);
            }
        }
    });
}

// A filling left midway (its filler failed) is drained by the next start: what was handed over
// is dropped, the work ends, and the next filling is taken whole and alone.
TEST(BatchHandOver, AFillingLeftMidwayNeitherBlocksNorAddsToTheNext)
{
    const zentatest::Watchdog watchdog(std::chrono::seconds(60), "the batch hand-over");
    zentatest::withAndWithoutThreads([](bool) {
        BatchHandOver<Numbers> hand;
        std::vector<int> taken;
        const auto work = [&] {
            taken.clear();
            takeAll(hand, taken);
        };
        for (const bool waitFirst : {false, true}) {
            SCOPED_TRACE(waitFirst ? "the work waiting for more" : "batches not yet taken");
            hand.start(work);
            fill(hand, 1000, 700, 16);
            if (waitFirst)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            hand.start(work);
            fill(hand, 0, 40, 16);
            hand.end();
            hand.wait();
            EXPECT_EQ(taken, firstNumbers(40));
        }
    });
}

// A filling left midway when no thread was to be had, the next one with a thread: the first
// work never runs, and the next filling is taken whole and once.
TEST(BatchHandOver, AWorkLeftWithoutAThreadStaysBehind)
{
    const zentatest::Watchdog watchdog(std::chrono::seconds(60), "the batch hand-over");
    BatchHandOver<Numbers> hand;
    int firstRuns = 0;
    std::vector<int> dropped;
    {
        const zentatest::ThreadsRefused refused;
        hand.start([&] {
            ++firstRuns;
            takeAll(hand, dropped);
        });
        fill(hand, 1000, 100, 16);
    }
    std::vector<int> taken;
    hand.start([&] { takeAll(hand, taken); });
    fill(hand, 0, 40, 16);
    hand.end();
    hand.wait();
    EXPECT_EQ(taken, firstNumbers(40));
    EXPECT_EQ(firstRuns, 0);
}

// The work fails while the filler goes on: the failure reaches wait(), and the next start works.
TEST(BatchHandOver, TheWorksFailureReachesWhoWaits)
{
    const zentatest::Watchdog watchdog(std::chrono::seconds(60), "the batch hand-over");
    zentatest::withAndWithoutThreads([](bool) {
        BatchHandOver<Numbers> hand;
        hand.start([&hand] {
            if (hand.take())
                throw std::runtime_error("no room");
        });
        fill(hand, 0, 100, 8);
        hand.end();
        EXPECT_THROW(hand.wait(), std::runtime_error);

        int sum = 0;
        hand.start([&] {
            while (std::unique_ptr<Numbers> batch = hand.take()) {
                for (int item : batch->items)
                    sum += item;
                hand.spare(std::move(batch));
            }
        });
        fill(hand, 1, 10, 4);
        hand.end();
        hand.wait();
        EXPECT_EQ(sum, 55);
    });
}

} // namespace
