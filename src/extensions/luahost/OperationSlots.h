#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace quenmar {

// Runs blocking host operations (programs, HTTP requests) on threads of
// their own, at most `running` at once; later ones wait their turn, up to
// `waiting` of them. A thread that finishes takes the next waiting operation,
// so a burst costs no more threads than the limit.
class OperationSlots {
public:
    struct Operation {
        std::function<void()> work;
        // Called instead of `work` when it cannot run: too many wait, or no
        // thread could be made. Gets the reason in German.
        std::function<void(const std::string&)> refuse;
    };

    OperationSlots(std::size_t running, std::size_t waiting);

    // Never blocks; `work` or `refuse` runs later or at once.
    void submit(Operation operation);

private:
    void serve(Operation first);

    const std::size_t m_runningLimit;
    const std::size_t m_waitingLimit;
    std::mutex m_lock;
    std::deque<Operation> m_waiting;
    std::size_t m_running = 0;
};

}  // namespace quenmar
