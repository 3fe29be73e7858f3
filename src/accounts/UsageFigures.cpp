/*
 * Formats a reset moment for display, with the weekday added by calendar day and not by distance:
 * at 23:50, a reset at 00:10 gets its weekday although it is twenty minutes away.
 */
#include "accounts/UsageFigures.h"

#include "ui/Localization.h"

#include <QDateTime>
#include <QLocale>

namespace quenmar {

namespace {

QDateTime inZone(TimePoint moment, const QTimeZone& zone)
{
    // QDateTime counts in milliseconds, so anything finer is cut off here.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), zone);
}

}  // namespace

QString UsageFigures::resetTimeText(TimePoint date, TimePoint now, const QTimeZone& zone)
{
    const QLocale locale = Localization::locale();
    const QDateTime reset = inZone(date, zone);
    // Both moments are converted to the same zone first, as the day boundary depends on it.
    if (reset.date() == inZone(now, zone).date())
        return locale.toString(reset, QStringLiteral("HH:mm"));
    // German writes the weekday with a comma after it ("Mi., 17:30").
    const bool german = locale.language() == QLocale::German;
    return locale.toString(reset, german ? QStringLiteral("ddd, HH:mm") : QStringLiteral("ddd HH:mm"));
}

}  // namespace quenmar
