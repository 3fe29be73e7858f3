/*
 * Turns the weekly percentage and its reset time into an expected pace and a forecast of when the
 * limit runs out. Both start from the seconds elapsed in the window, counted back from its end.
 */
#include "accounts/Usage.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quenmar {

namespace {

constexpr double week = 604'800;
constexpr double day = 86'400;

// Seconds since the seven-day window began, taking it to end at `resets`.
double elapsedSeconds(TimePoint resets, TimePoint now)
{
    return week - std::chrono::duration<double>(resets - now).count();
}

qint64 paceAt(double elapsed)
{
    // After 3.5 days, floor gives 3, so day four counts in full: 400 / 7, cut to 57. At the
    // window's very end the sum is 114, hence the cap at 100.
    const double pace = elapsed > 0 ? (std::floor(std::min(week, elapsed) / day) + 1) * 100 / 7 : 100.0 / 7;
    return std::min<qint64>(static_cast<qint64>(pace), 100);
}

}  // namespace

const Usage Usage::empty{};

std::optional<qint64> Usage::weeklyPace(TimePoint now) const
{
    if (!weeklyResets)
        return std::nullopt;
    return paceAt(elapsedSeconds(*weeklyResets, now));
}

std::optional<TimePoint> Usage::weeklyLimitETA(TimePoint now) const
{
    if (!weeklyResets || !weekly)
        return std::nullopt;
    const double elapsed = elapsedSeconds(*weeklyResets, now);
    // A window that has not begun has no rate to divide by. Example: 60 % after three days beats
    // the pace of 57, and the other 40 % take two more days, so the forecast is day five.
    if (*weekly <= paceAt(elapsed) || elapsed <= 0)
        return std::nullopt;
    const double rate = static_cast<double>(*weekly) / elapsed;
    const double remaining = (100 - static_cast<double>(*weekly)) / rate;
    // Reset dates centuries apart would carry the estimate beyond the clock's range.
    if (!(std::fabs(remaining) < 9.0e9))
        return std::nullopt;
    const TimePoint eta = now + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(remaining));
    if (eta < *weeklyResets)
        return eta;
    return std::nullopt;
}

}  // namespace quenmar
