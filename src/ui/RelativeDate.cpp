/*
 * Turns the time between two moments into words by walking a ladder of rising limits, where the
 * first limit not reached picks the unit. Both functions count whole 24-hour spans, not calendar
 * dates, and cut fractions off.
 */
#include "ui/RelativeDate.h"

#include "platform/Localized.h"

#include <algorithm>

namespace quenmar {

QString shortRelativeDate(const QDateTime& then, const QDateTime& now)
{
    const qint64 seconds = std::max<qint64>(then.secsTo(now), 0);
    const qint64 days = seconds / 86400;
    if (seconds < 60)
        return localized("vor %1 Sek.").arg(seconds);
    if (seconds < 3600)
        return localized("vor %1 Min.").arg(seconds / 60);
    if (days < 1)
        return localized("vor %1 Std.").arg(seconds / 3600);
    if (days == 1)
        return localized("vor 1 Tag");
    if (days < 7)
        return localized("vor %1 Tagen").arg(days);
    // Weeks run up to 29 days, which gives 29 / 7 = 4.
    if (days < 30)
        return localized("vor %1 Wo.").arg(days / 7);
    // A month counts as 30 days, so 364 days still read as 12 months.
    if (days < 365)
        return localized("vor %1 Mon.").arg(days / 30);
    return localized("vor %1 J.").arg(days / 365);
}

QString relativeDate(const QDateTime& then, const QDateTime& now)
{
    const qint64 seconds = std::max<qint64>(then.secsTo(now), 0);
    const qint64 days = seconds / 86400;
    if (seconds < 60)
        return localized("gerade eben");
    // The singular covers 60 to 119 seconds; from 120 on the division gives at least 2.
    if (seconds < 3600)
        return seconds < 120 ? localized("vor 1 Minute") : localized("vor %1 Minuten").arg(seconds / 60);
    if (days < 1)
        return seconds < 7200 ? localized("vor 1 Stunde") : localized("vor %1 Stunden").arg(seconds / 3600);
    // Means 24 to 48 hours ago: a moment 20 hours back reads as 20 hours even if it fell on the
    // previous date.
    if (days == 1)
        return localized("gestern");
    if (days < 7)
        return localized("vor %1 Tagen").arg(days);
    if (days < 14)
        return localized("letzte Woche");
    if (days < 30)
        return localized("vor %1 Wochen").arg(days / 7);
    // Covers 30 to 59 days, where days / 30 would be 1 and need the singular.
    if (days < 60)
        return localized("letzten Monat");
    if (days < 365)
        return localized("vor %1 Monaten").arg(days / 30);
    if (days < 730)
        return localized("letztes Jahr");
    return localized("vor %1 Jahren").arg(days / 365);
}

}  // namespace quenmar
