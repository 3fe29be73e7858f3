/*
 * Repeats a delayed retry as long as some store has unwritten changes, with at most one wait
 * running at a time.
 */
#include "app/SaveRetry.h"

#include "platform/ClockTimer.h"
#include "platform/MainThreadContinuation.h"

#include <QPointer>

namespace quenmar {

SaveRetry::SaveRetry(Hooks hooks, const Clock& clock, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_clock(clock)
{
}

void SaveRetry::watch()
{
    if (m_waiting || !m_hooks.due())
        return;
    m_waiting = true;
    QPointer<SaveRetry> self(this);
    ClockTimer::sleep(m_clock, interval, this).then(mainThreadContext(), [self] {
        if (!self)
            return;
        // Cleared before watch is called again, which would otherwise return at once and end the
        // retries.
        self->m_waiting = false;
        if (self->m_hooks.due()) {
            self->m_hooks.retry();
            self->m_hooks.refresh();
        }
        self->watch();
    });
}

}  // namespace quenmar
