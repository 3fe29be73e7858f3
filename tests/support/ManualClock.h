/*
 * Gives code that asks a Clock for the time a value the test controls. Wall time and monotonic
 * time come from the same stored point, so advance() moves both together.
 */
#pragma once

#include "core/Clock.h"

namespace quenmar::test {

// A clock that moves only when the test says so.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{
                             std::chrono::seconds{1'700'000'000}})
        : m_now(start)
    {
    }

    std::chrono::system_clock::time_point now() const override { return m_now; }
    std::chrono::steady_clock::time_point monotonic() const override
    {
        return std::chrono::steady_clock::time_point{m_now.time_since_epoch()};
    }

    // Fractions finer than the system clock's tick are cut off, and a negative duration turns both
    // times back.
    template <class Duration>
    void advance(Duration d) { m_now += std::chrono::duration_cast<std::chrono::system_clock::duration>(d); }

private:
    std::chrono::system_clock::time_point m_now;
};

}  // namespace quenmar::test
