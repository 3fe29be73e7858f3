#pragma once

#include "core/Clock.h"

#include <QString>

#include <cstdint>

namespace quenmar {

// Lifetime counters of how the application is used, kept as "stats.*" in the
// profile's settings. Each operation is one indivisible read-modify-write, so
// counts from the transcript reader's pool threads and the main thread are
// never lost.
class UsageCounters {
public:
    enum class Counter { messages, sessions, terminals, focusSwitches };

    static QString key(Counter counter);
    // Adds n (nothing at all when n ≤ 0); the first count sets "stats.since".
    static void countUsage(Counter counter, std::int64_t n, const Clock& clock = Clock::system());
    // Keeps the largest number of sessions ever open at once, with its date.
    static void recordConcurrent(std::int64_t count, const Clock& clock = Clock::system());

    static std::int64_t value(Counter counter);
    static std::int64_t record();
    static double recordDate();
    static double since();
};

}  // namespace quenmar
