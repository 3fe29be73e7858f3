/*
 * Converts between instants, held as seconds since 1970, and the calendar units the statistics
 * group by. StatsCalendar finds a bucket's start and end and the day or month marks in its time
 * zone, with care for days on which the clock changes. BucketStarts runs bucketStart across a
 * window once and keeps the ascending results for fast lookup.
 */
#include "stats/StatsCalendar.h"

#include "ui/Localization.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

QDateTime dateTimeAt(double t, const QTimeZone& zone)
{
    // Floor rather than truncation: before 1970 truncating would round up, perhaps into the next
    // bucket.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(t * 1000)), zone);
}

double secondsOf(const QDateTime& dateTime)
{
    return static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000;
}

// The latest instant at or before `t` that shows `wall` on the zone's clock.
// Qt picks one of two occurrences of a repeated hour; the other one has the
// offset in force at `t`, so both are tried.
double wallClockAtOrBefore(const QDateTime& wall, double t, const QTimeZone& zone)
{
    // wall is built in UTC merely to carry a clock reading, so these seconds minus a zone offset
    // give the real instant.
    const qint64 wallSeconds = wall.toSecsSinceEpoch();
    const QDateTime resolved(wall.date(), wall.time(), zone);
    // An unresolvable time becomes t + 1, which the candidate <= t test below rejects. When 02:00
    // occurs at offsets +2 and +1 and t is 02:30 in the second pass, the candidates are 00:00 and
    // 01:00 UTC; the later one wins.
    const double candidates[] = {
        resolved.isValid() ? secondsOf(resolved) : t + 1,
        static_cast<double>(wallSeconds - dateTimeAt(t, zone).offsetFromUtc()),
    };
    // Stays the result when neither candidate shows the wanted clock time.
    double best = t;
    bool found = false;
    for (const double candidate : candidates) {
        const QDateTime shown = dateTimeAt(candidate, zone);
        const bool showsWall = QDateTime(shown.date(), shown.time(), QTimeZone::utc()).toSecsSinceEpoch() == wallSeconds;
        if (candidate <= t && showsWall && (!found || candidate > best)) {
            best = candidate;
            found = true;
        }
    }
    return best;
}

QDate weekStart(QDate date, Qt::DayOfWeek first)
{
    // Adding 7 keeps the remainder from going negative: with Sunday (7) as first day, a Wednesday
    // (3) gives 3 days back; with Monday first, a Sunday goes back 6.
    return date.addDays(-((date.dayOfWeek() - first + 7) % 7));
}

}  // namespace

StatsCalendar StatsCalendar::current()
{
    return {QTimeZone::systemTimeZone(), Localization::locale().firstDayOfWeek()};
}

double StatsCalendar::bucketStart(StatsRange range, double t) const
{
    const QDateTime local = dateTimeAt(t, zone);
    const QDate date = local.date();
    switch (range) {
    case StatsRange::day:
    case StatsRange::week: {
        int hour = local.time().hour();
        // Rounds down to a multiple of three: 14:37 falls into the bucket starting at 12:00.
        if (range == StatsRange::week)
            hour -= hour % 3;
        return wallClockAtOrBefore(QDateTime(date, QTime(hour, 0), QTimeZone::utc()), t, zone);
    }
    case StatsRange::month: {
        // startOfDay yields the first moment that exists, which matters where a clock change skips
        // midnight.
        const QDateTime start = date.startOfDay(zone);
        return start.isValid() ? secondsOf(start) : t;
    }
    case StatsRange::year: {
        const QDateTime start = weekStart(date, firstDayOfWeek).startOfDay(zone);
        return start.isValid() ? secondsOf(start) : t;
    }
    }
    return t;
}

double StatsCalendar::bucketEnd(StatsRange range, double start) const
{
    const QDateTime local = dateTimeAt(start, zone);
    QDateTime end;
    switch (range) {
    case StatsRange::day: end = local.addSecs(3'600); break;
    case StatsRange::week: end = local.addSecs(3 * 3'600); break;
    // addDays keeps the clock time, so a day with a clock change lasts 23 or 25 hours, while
    // addSecs above counts elapsed time.
    case StatsRange::month: end = local.addDays(1); break;
    case StatsRange::year: end = local.addDays(7); break;
    }
    return end.isValid() ? secondsOf(end) : start;
}

QList<DayMark> StatsCalendar::dayMarks(StatsRange range, double from, double now) const
{
    const bool monthly = range == StatsRange::year;
    const QDate fromDate = dateTimeAt(from, zone).date();
    QDateTime mark = (monthly ? QDate(fromDate.year(), fromDate.month(), 1) : fromDate).startOfDay(zone);
    if (!mark.isValid())
        return {};
    const auto advance = [monthly, this](const QDateTime& date) {
        const QDate next = monthly ? date.date().addMonths(1) : date.date().addDays(1);
        return next.startOfDay(zone);
    };
    // The mark is the start of the day or month holding from, so one step is enough to enter the
    // window: from 10 June 15:00 the first mark is 11 June. A mark exactly at from is kept.
    if (secondsOf(mark) < from) {
        const QDateTime next = advance(mark);
        if (next.isValid())
            mark = next;
    }
    QList<DayMark> marks;
    while (secondsOf(mark) <= now) {
        const bool labeled = range == StatsRange::day
            || (range == StatsRange::month && mark.date().dayOfWeek() == firstDayOfWeek);
        marks.append({secondsOf(mark), labeled});
        const QDateTime next = advance(mark);
        // Ends the loop if the calendar cannot move forward.
        if (!next.isValid() || next <= mark)
            break;
        mark = next;
    }
    return marks;
}

BucketStarts::BucketStarts(const StatsCalendar& calendar, StatsRange range, double from, double now)
{
    // Buckets last at least half an hour wherever the zone's offsets are
    // whole quarter hours, so stepping by less than that finds each one.
    const double nominal = range == StatsRange::day     ? 3'600.0
                           : range == StatsRange::week  ? 10'800.0
                           : range == StatsRange::month ? 86'400.0
                                                        : 604'800.0;
    const double probeStep = 900;
    // The first start may lie before the window, since it opens the bucket that holds from.
    double start = calendar.bucketStart(range, from);
    while (start <= now) {
        m_starts.push_back(start);
        // An offset change shortens a bucket by an hour at most.
        double probe = start + std::max(nominal - 3'600, probeStep);
        double next = calendar.bucketStart(range, probe);
        // For hours the first probe is 15 minutes after the start and still lands in the same
        // bucket; from 14:00 the probes 14:15, 14:30 and 14:45 fail and 15:00 yields the next
        // start.
        while (next <= start) {
            probe += probeStep;
            next = calendar.bucketStart(range, probe);
        }
        // A probe past a short bucket: step back to the first one after `start`.
        for (double earlier = calendar.bucketStart(range, next - probeStep); earlier > start;
             earlier = calendar.bucketStart(range, next - probeStep))
            next = earlier;
        start = next;
    }
}

double BucketStarts::startOf(double t) const
{
    // upper_bound finds the first start after t, so the one before it holds t, and a time equal to
    // a start gets that start. A time before the first start is returned unchanged.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), t);
    return after == m_starts.begin() ? t : *std::prev(after);
}

}  // namespace quenmar
