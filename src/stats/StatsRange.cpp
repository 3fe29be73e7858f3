/*
 * Maps a range to its length in seconds, derives the limit curves' bucket width and gap from that,
 * and steps to neighbouring ranges.
 */
#include "stats/StatsRange.h"

#include <algorithm>

namespace quenmar {

double rangeSpan(StatsRange range)
{
    switch (range) {
    case StatsRange::day: return 86'400;
    case StatsRange::week: return 604'800;
    case StatsRange::month: return 2'592'000;
    case StatsRange::year: return 31'536'000;
    }
    return 86'400;
}

double limitBucketWidth(StatsRange range)
{
    return rangeSpan(range) / 240;
}

double limitSegmentGap(StatsRange range)
{
    // A day gives 3 * 360 s, raised to the 3,600 s floor; a week gives 3 * 2,520, so 7,560 s.
    return std::max(3 * limitBucketWidth(range), 3'600.0);
}

StatsRange shorterRange(StatsRange range)
{
    return range == StatsRange::day ? range : static_cast<StatsRange>(static_cast<int>(range) - 1);
}

StatsRange longerRange(StatsRange range)
{
    return range == StatsRange::year ? range : static_cast<StatsRange>(static_cast<int>(range) + 1);
}

}  // namespace quenmar
