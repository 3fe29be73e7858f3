#pragma once

#include <QCoreApplication>

#include <chrono>
#include <functional>

namespace quenmar::test {

// Runs the event loop until `condition` holds or `limit` passes.
inline bool waitWithEvents(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace quenmar::test
