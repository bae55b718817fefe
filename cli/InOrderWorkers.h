// Work on many files at once while the results come out in the files' order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

// Runs Work(i) for every i below Count on up to Workers threads and hands
// each result to Take(i, result) on the calling thread, in the order of i,
// as soon as it and every result before it are done. An exception thrown by
// Work is thrown again here when its turn comes; the other threads stop
// after the work in hand. A single piece of work is done on the calling
// thread, with its memory (see ReuseLargeBlocks).
template <class Result, class Work, class Take>
void RunInOrder(std::size_t count, unsigned workers, Work work, Take take)
{
    if (count == 1) {
        take(0, work(0));
        return;
    }
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Slot> slots(count);
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    const auto runWork = [&] {
        for (std::size_t i = next++; i < count && !stop; i = next++) {
            Slot filled;
            try {
                filled.result.emplace(work(i));
            } catch (...) {
                filled.error = std::current_exception();
            }
            filled.done = true;
            {
                std::lock_guard<std::mutex> guard(mutex);
                slots[i] = std::move(filled);
            }
            ready.notify_all();
        }
    };
    // Joins the threads however this function is left.
    struct Threads {
        std::vector<std::thread> list;
        std::atomic<bool>& stop;
        ~Threads()
        {
            stop = true;
            for (std::thread& t : list)
                t.join();
        }
    } threads{{}, stop};
    try {
        for (unsigned w = 0; w < workers && w < count; ++w)
            threads.list.emplace_back(runWork);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones there are do the work.
    }
    if (threads.list.empty())
        runWork();
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock<std::mutex> guard(mutex);
        ready.wait(guard, [&] { return slots[i].done; });
        Slot slot = std::move(slots[i]);
        guard.unlock();
        if (slot.error)
            std::rethrow_exception(slot.error);
        take(i, *slot.result);
    }
}
