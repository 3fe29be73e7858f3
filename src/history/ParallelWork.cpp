/*
 * Spreads numbered jobs over the calling thread and borrowed pool threads, which all draw the next
 * number from one shared counter until it reaches the count.
 */
#include "history/ParallelWork.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace quenmar {

namespace {

struct SharedWork {
    std::atomic<std::size_t> next{0};
    std::size_t count = 0;
    std::mutex lock;
    std::condition_variable finished;
    int helpers = 0;

    void work(const std::function<void(std::size_t)>& job)
    {
        // The atomic increment gives every index to exactly one thread.
        for (std::size_t i = next++; i < count; i = next++)
            job(i);
    }
};

}  // namespace

void runInParallel(QThreadPool& pool, std::size_t count, const std::function<void(std::size_t)>& job)
{
    auto shared = std::make_shared<SharedWork>();
    shared->count = count;
    const std::size_t wanted = count > 1 ? count - 1 : 0;
    for (std::size_t i = 0; i < wanted; ++i) {
        {
            std::lock_guard guard(shared->lock);
            ++shared->helpers;
        }
        // The job is captured by reference, which holds because the wait below outlasts every
        // helper's use of it. The state is shared by ownership, as a helper may still be releasing
        // the lock when the caller returns.
        const bool started = pool.tryStart([shared, &job] {
            shared->work(job);
            std::lock_guard guard(shared->lock);
            if (--shared->helpers == 0)
                shared->finished.notify_all();
        });
        if (!started) {
            std::lock_guard guard(shared->lock);
            --shared->helpers;
            break;
        }
    }
    shared->work(job);
    std::unique_lock guard(shared->lock);
    shared->finished.wait(guard, [&] { return shared->helpers == 0; });
}

}  // namespace quenmar
