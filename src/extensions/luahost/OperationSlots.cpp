/*
 * Keeps a count of serving threads and a queue of waiting operations under one lock; submit starts
 * threads, and serve reuses each until nothing waits.
 */
#include "OperationSlots.h"

#include <system_error>
#include <thread>

namespace quenmar {

OperationSlots::OperationSlots(std::size_t running, std::size_t waiting)
    : m_runningLimit(running), m_waitingLimit(waiting)
{
}

void OperationSlots::submit(Operation operation)
{
    std::unique_lock guard(m_lock);
    if (m_running >= m_runningLimit) {
        if (m_waiting.size() >= m_waitingLimit) {
            // Unlocked first, so that `refuse` may call submit again.
            guard.unlock();
            operation.refuse("zu viele wartende Aufträge (höchstens " + std::to_string(m_waitingLimit) + ")");
            return;
        }
        m_waiting.push_back(std::move(operation));
        return;
    }
    ++m_running;
    guard.unlock();
    try {
        // The lambda takes a copy, since the handler below still needs `refuse`. The detached
        // thread uses this object, which therefore has to outlive it.
        std::thread([this, operation]() mutable { serve(std::move(operation)); }).detach();
    } catch (const std::system_error& error) {
        // No thread under a process limit: this operation fails, the host
        // goes on.
        guard.lock();
        --m_running;
        guard.unlock();
        operation.refuse(std::string("kein Thread frei: ") + error.what());
    }
}

void OperationSlots::serve(Operation first)
{
    Operation operation = std::move(first);
    for (;;) {
        operation.work();
        std::lock_guard guard(m_lock);
        if (m_waiting.empty()) {
            // Done under the same lock as the emptiness test, so no operation can be queued in
            // between and left without a thread.
            --m_running;
            return;
        }
        operation = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
}

}  // namespace quenmar
