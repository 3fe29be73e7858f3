/*
 * Counts items per window and turns the surplus into one Skipped event, which goes out when a
 * later item opens a new window or the owner flushes.
 */
#include "extensions/ReaderThrottle.h"

namespace quenmar {

using namespace std::chrono_literals;

void ReaderThrottle::roll(ReaderTime now, ReaderEvents& out)
{
    if (windowStart && now - *windowStart < 1s)
        return;
    // Windows start at an item, not on a fixed grid: one opened at 0.7 s lasts until 1.7 s.
    windowStart = now;
    sent = 0;
    flushSkipped(out);
}

bool ReaderThrottle::admit(ReaderTime now, ReaderEvents& out)
{
    roll(now, out);
    if (sent >= perWindow) {
        ++skipped;
        return false;
    }
    ++sent;
    return true;
}

std::optional<ReaderTime> ReaderThrottle::deadline() const
{
    if (skipped < 1 || !windowStart)
        return std::nullopt;
    return *windowStart + 1s;
}

void ReaderThrottle::flushSkipped(ReaderEvents& out)
{
    if (skipped >= 1)
        out.push_back({ReaderEvent::Skipped{skipped}});
    skipped = 0;
}

}  // namespace quenmar
