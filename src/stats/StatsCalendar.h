#pragma once

#include "stats/StatsRange.h"
#include "stats/StatsSnapshot.h"

#include <QList>
#include <QTimeZone>

#include <vector>

namespace quenmar {

// The user's calendar as the statistics use it: a time zone and the first
// day of the week. Taken when a computation runs, so a change of zone shows
// at the next one.
struct StatsCalendar {
    QTimeZone zone = QTimeZone::systemTimeZone();
    Qt::DayOfWeek firstDayOfWeek = Qt::Monday;

    // The local zone with the interface locale's first weekday.
    static StatsCalendar current();

    // Start of the prompt bucket holding `t`: its hour, its three hours from
    // midnight, its day or its week. Where a wall-clock time occurs twice
    // (the autumn change), the occurrence at or before `t` is meant.
    double bucketStart(StatsRange range, double t) const;
    // The bucket's end by calendar arithmetic.
    double bucketEnd(StatsRange range, double start) const;
    // The day (month for a year) boundaries within from…now; the month view
    // labels only the week starts, the day view every mark.
    QList<DayMark> dayMarks(StatsRange range, double from, double now) const;
};

// The starts of the prompt buckets of one window, taken from the calendar
// once, so events are placed by binary search instead of a calendar call each.
class BucketStarts {
public:
    BucketStarts(const StatsCalendar& calendar, StatsRange range, double from, double now);

    // The start of the bucket holding `t` (from ≤ t ≤ now); equal to
    // `bucketStart` for every such time.
    double startOf(double t) const;
    const std::vector<double>& starts() const { return m_starts; }

private:
    std::vector<double> m_starts;
};

}  // namespace quenmar
