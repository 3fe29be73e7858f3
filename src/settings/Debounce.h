#pragma once

#include "core/Clock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quenmar {

// Runs an action once the input has paused: each `schedule` drops the
// pending action and starts the wait again. The wait is measured on the
// clock and runs on `context`'s thread; it outlives the Debounce, so a
// section that closes still lets its last refresh run.
class Debounce {
public:
    Debounce(const Clock& clock, QObject* context);
    ~Debounce();
    Debounce(const Debounce&) = delete;
    Debounce& operator=(const Debounce&) = delete;

    // A delay of 0 still runs the action later, never inside this call.
    void schedule(double seconds, std::function<void()> action);
    bool isPending() const;
    // Runs the pending action now instead of after the wait; nothing when
    // none is pending.
    void flush();
    // Drops the pending action.
    void cancel();

    struct Task;

private:
    const Clock& m_clock;
    QPointer<QObject> m_context;
    std::shared_ptr<Task> m_task;
};

}  // namespace quenmar
