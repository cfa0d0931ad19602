#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "Classes/Platform/Workers.h"

namespace zenta {

// Batches that one thread fills in order and a work on a thread of its own takes in the same
// order, each given back emptied (Batch::clear()) to be filled again: a few batches, reused, carry
// any amount while the work follows closely. Without a thread to be had, the work runs on the
// filling thread when the filling ends.
template <class Batch>
class BatchHandOver
{
public:
    BatchHandOver() = default;
    BatchHandOver(const BatchHandOver&) = delete;
    BatchHandOver& operator=(const BatchHandOver&) = delete;
    ~BatchHandOver() { drain(); }

    // Starts `work`, which takes the batches (take(), spare()) until none is left; what an earlier
    // start left going is drained first.
    void start(std::function<void()> work)
    {
        drain();
        m_batch = fresh();
        try {
            ThrowIfThreadsRefused();
            m_working = std::async(std::launch::async, work);
        } catch (const std::system_error&) {
            m_workLater = std::move(work);
        }
    }

    // The batch being filled.
    Batch& batch() { return *m_batch; }

    // The batch being filled goes to the work; a fresh one is begun.
    void handOver()
    {
        pass(false);
        m_batch = fresh();
    }

    // Ends the filling: the work takes the last batch and ends while the caller goes on, or runs
    // here when there was no thread.
    void end()
    {
        pass(true);
        if (!m_workLater)
            return;
        std::promise<void> done;
        try {
            m_workLater();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
        m_workLater = nullptr;
        m_working = done.get_future();
    }

    // Waits for the work; rethrows its failure.
    void wait()
    {
        if (m_working.valid())
            m_working.get();
    }

    // For the work: the next batch, in order; null once the filling ended and all were taken.
    std::unique_ptr<Batch> take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_takenAt < m_handed.size() || m_ended; });
        if (m_takenAt == m_handed.size())
            return nullptr;
        return std::move(m_handed[m_takenAt++]);
    }

    // For the work: a batch it took, to be filled again.
    void spare(std::unique_ptr<Batch> batch)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        keepSpare(std::move(batch));
    }

    // Waits for what a start left going (a filling that failed midway ends here; its failure was
    // the filler's) and drops its batches.
    void drain()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_one();
        try {
            if (m_working.valid())
                m_working.get();
        } catch (...) {
        }
        m_workLater = nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::unique_ptr<Batch>& batch : m_handed)
            if (batch)
                keepSpare(std::move(batch));
        m_handed.clear();
        m_takenAt = 0;
        m_ended = false;
    }

private:
    std::unique_ptr<Batch> fresh()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spares.empty())
            return std::make_unique<Batch>();
        std::unique_ptr<Batch> batch = std::move(m_spares.back());
        m_spares.pop_back();
        return batch;
    }

    // The batch being filled goes to the work, with the filling's end when `last`.
    void pass(bool last)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_handed.push_back(std::move(m_batch));
            m_ended = last;
        }
        m_changed.notify_one();
    }

    // Emptied and kept; the caller holds m_mutex.
    void keepSpare(std::unique_ptr<Batch> batch)
    {
        batch->clear();
        m_spares.push_back(std::move(batch));
    }

    std::unique_ptr<Batch> m_batch = std::make_unique<Batch>();
    // Batches handed to the work (taken up to m_takenAt), and those to be filled again.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Batch>> m_handed;
    size_t m_takenAt = 0;
    bool m_ended = false;
    std::vector<std::unique_ptr<Batch>> m_spares;
    // The work on a thread of its own, or on the filler's at the end when no thread was to be had.
    std::future<void> m_working;
    std::function<void()> m_workLater;
};

} // namespace zenta
