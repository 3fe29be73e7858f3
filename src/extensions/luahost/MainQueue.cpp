/*
 * Tasks wait in a deque and timers in a map sorted by due time, both under one mutex; `next` moves
 * due timers into the deque before it takes a task from the front.
 */
#include "MainQueue.h"

#include <cstdlib>

namespace quenmar {

using SteadyClock = std::chrono::steady_clock;

void MainQueue::post(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void MainQueue::postAfter(SteadyClock::duration delay, Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_timers.emplace(SteadyClock::now() + delay, std::move(task));
    }
    // The new timer may be due before the one the loop is sleeping for, so the loop has to wake
    // and work out its wait again.
    m_wake.notify_one();
}

void MainQueue::moveDueTimers(SteadyClock::time_point now)
{
    while (!m_timers.empty() && m_timers.begin()->first <= now) {
        m_tasks.push_back(std::move(m_timers.begin()->second));
        m_timers.erase(m_timers.begin());
    }
}

MainQueue::Task MainQueue::next(std::unique_lock<std::mutex>& lock, bool wait)
{
    for (;;) {
        moveDueTimers(SteadyClock::now());
        if (!m_tasks.empty()) {
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            return task;
        }
        if (!wait)
            return {};
        if (m_timers.empty())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, m_timers.begin()->first);
    }
}

void MainQueue::run()
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        Task task = next(lock, true);
        // The task runs unlocked, because it may itself call post or postAfter, which take the
        // same mutex.
        lock.unlock();
        task();
    }
}

void MainQueue::runPending()
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        Task task = next(lock, false);
        lock.unlock();
        if (!task)
            return;
        task();
    }
}

}  // namespace quenmar
