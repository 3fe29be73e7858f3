#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace quenmar {

// The host's main loop: one serial queue of tasks, fed from any thread,
// plus one-shot timers on the monotonic clock. Tasks run one at a time on
// the thread that called `run`, in the order they were posted; a timer's
// task joins the queue when it is due, timers due at the same moment in the
// order they were started.
class MainQueue {
public:
    using Task = std::function<void()>;

    void post(Task task);
    void postAfter(std::chrono::steady_clock::duration delay, Task task);

    // Serves the queue for ever.
    [[noreturn]] void run();
    // Runs what is due now and returns when the queue is empty, for tests.
    void runPending();

private:
    Task next(std::unique_lock<std::mutex>& lock, bool wait);
    void moveDueTimers(std::chrono::steady_clock::time_point now);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    std::multimap<std::chrono::steady_clock::time_point, Task> m_timers;
};

}  // namespace quenmar
