#include "accounts/Epochs.h"

#include <cmath>

namespace quenmar::epochs {

namespace {

constexpr double referenceOffset = 978'307'200;  // 2001-01-01 in seconds since 1970
// The clock holds nanoseconds in 64 bits, about 292 years either side of
// 1970; staying within 126 years keeps the difference of any two moments
// representable too.
constexpr double largestSeconds = 4.0e9;

std::optional<TimePoint> fromSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > largestSeconds)
        return std::nullopt;
    return atUnixSeconds(seconds);
}

}  // namespace

// Whole microseconds, so a moment survives a round trip through its stored number.
TimePoint atUnixSeconds(double seconds)
{
    return TimePoint{std::chrono::microseconds{std::llround(seconds * 1e6)}};
}

double toUnixSeconds(TimePoint moment)
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(moment.time_since_epoch()).count()) /
           1e6;
}

std::optional<TimePoint> fromUnixSeconds(double seconds) { return fromSeconds(seconds); }

std::optional<TimePoint> fromReferenceSeconds(double seconds)
{
    return std::isfinite(seconds) ? fromSeconds(seconds + referenceOffset) : std::nullopt;
}

double toReferenceSeconds(TimePoint moment) { return toUnixSeconds(moment) - referenceOffset; }

std::optional<TimePoint> fromUnixMilliseconds(double milliseconds)
{
    return std::isfinite(milliseconds) ? fromSeconds(milliseconds / 1000) : std::nullopt;
}

double toUnixMilliseconds(TimePoint moment) { return toUnixSeconds(moment) * 1000; }

}  // namespace quenmar::epochs
