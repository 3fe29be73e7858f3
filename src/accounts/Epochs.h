#pragma once

#include <chrono>
#include <optional>

namespace quenmar {

using TimePoint = std::chrono::system_clock::time_point;

// The three ways stored files count time, one conversion each. A count that
// is not finite or lies beyond about 126 years either side of 1970 gives nothing instead of an
// overflow.
namespace epochs {

// Seconds since 2001-01-01 00:00:00 UTC: the dates of "accounts.index".
std::optional<TimePoint> fromReferenceSeconds(double seconds);
double toReferenceSeconds(TimePoint moment);

// Milliseconds since 1970: the expiry dates of Claude Code's credentials.
std::optional<TimePoint> fromUnixMilliseconds(double milliseconds);
double toUnixMilliseconds(TimePoint moment);

// Seconds since 1970: the moments of the usage history.
std::optional<TimePoint> fromUnixSeconds(double seconds);
double toUnixSeconds(TimePoint moment);

// The moment as seconds since 1970 (for tests and arithmetic in seconds).
TimePoint atUnixSeconds(double seconds);

}  // namespace epochs

}  // namespace quenmar
