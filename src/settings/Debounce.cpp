/*
 * Delays an action against the given clock, with Qt timers serving only as wake-ups. Scheduling
 * puts the deadline and the action into a task, and poll arms a new timer until the deadline has
 * come. The timer callbacks share ownership of the task, so cancelling or flushing just marks it
 * and the next poll stops there.
 */
#include "settings/Debounce.h"

#include "platform/ClockTimer.h"

#include <QTimer>

#include <algorithm>

namespace quenmar {

struct Debounce::Task {
    std::chrono::steady_clock::time_point deadline;
    std::function<void()> action;
    bool cancelled = false;
    bool done = false;
};

namespace {

void poll(const Clock& clock, QObject* context, std::shared_ptr<Debounce::Task> task)
{
    // Cancelled, or run early by a flush.
    if (task->cancelled || task->done)
        return;
    // Rounded up, so a rest of 0.4 ms waits 1 ms more instead of counting as due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(task->deadline - clock.monotonic());
    if (left.count() <= 0) {
        task->done = true;
        // Dropped before it runs, so what it holds goes with it.
        std::function<void()> action = std::move(task->action);
        action();
        return;
    }
    auto wait = left;
    // A recheck above 0 caps each sleep, so poll reads the clock again before a long wait is over.
    if (ClockTimer::recheck.count() > 0)
        wait = std::min(wait, ClockTimer::recheck);
    QTimer::singleShot(wait, context, [&clock, context, task] { poll(clock, context, task); });
}

}  // namespace

Debounce::Debounce(const Clock& clock, QObject* context) : m_clock(clock), m_context(context) {}

// The pending action is not cancelled: it belongs to the context now.
Debounce::~Debounce() = default;

void Debounce::schedule(double seconds, std::function<void()> action)
{
    cancel();
    if (!m_context)
        return;
    auto task = std::make_shared<Task>();
    task->deadline = m_clock.monotonic() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(seconds, 0.0)));
    task->action = std::move(action);
    m_task = task;
    QObject* context = m_context;
    QTimer::singleShot(0, context, [&clock = m_clock, context, task] { poll(clock, context, task); });
}

bool Debounce::isPending() const
{
    return m_task && !m_task->cancelled && !m_task->done;
}

void Debounce::cancel()
{
    if (m_task)
        m_task->cancelled = true;
}

void Debounce::flush()
{
    if (!isPending())
        return;
    // Marked before the action runs: the timer still holds this task and must not run it again.
    m_task->done = true;
    std::function<void()> action = std::move(m_task->action);
    action();
}

}  // namespace quenmar
