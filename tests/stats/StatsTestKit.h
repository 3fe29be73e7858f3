#pragma once

#include "support/QtPrint.h"
#include "stats/StatsCalendar.h"

#include <QDateTime>
#include <QTimeZone>

namespace quenmar::test {

// The statistics tests run in Berlin, which changes its clocks twice a year.
inline const QTimeZone& berlin()
{
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

inline StatsCalendar berlinCalendar()
{
    return {berlin(), Qt::Monday};
}

// Seconds since 1970 of a Berlin wall-clock time; `utcOffsetHours` picks one
// of the two occurrences of a repeated hour.
inline double berlinTime(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return static_cast<double>(QDateTime(QDate(y, mo, d), QTime(h, mi, s), berlin()).toSecsSinceEpoch());
}

inline double offsetTime(int y, int mo, int d, int h, int mi, int utcOffsetHours)
{
    return static_cast<double>(QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(utcOffsetHours * 3600)).toSecsSinceEpoch());
}

}  // namespace quenmar::test
