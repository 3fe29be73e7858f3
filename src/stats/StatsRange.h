#pragma once

#include <array>

namespace quenmar {

// The time ranges the statistics show, shortest first.
enum class StatsRange { day, week, month, year };

inline constexpr std::array allStatsRanges{StatsRange::day, StatsRange::week, StatsRange::month, StatsRange::year};

// The window's length in seconds.
double rangeSpan(StatsRange range);
// Width of one limit bucket: a curve keeps about 240 points whatever the
// sampling rate.
double limitBucketWidth(StatsRange range);
// Measurements further apart than this are drawn as separate runs.
double limitSegmentGap(StatsRange range);

StatsRange shorterRange(StatsRange range);
StatsRange longerRange(StatsRange range);

}  // namespace quenmar
