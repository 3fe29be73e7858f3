#pragma once

#include <chrono>

namespace quenmar {

// Everything timed reads the time through a Clock, so tests can move it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
    virtual std::chrono::steady_clock::time_point monotonic() const = 0;

    // The real clock, shared by the whole process.
    static const Clock& system();
};

}  // namespace quenmar
