/*
 * Turns cached usage figures into one line of text. usageSummaryText collects one part per window
 * from usageWindowText, drops the empty ones, adds the age of the figures and joins everything
 * with a dot. The current time and the zone come in as arguments, so neither function reads the
 * clock.
 */
#include "accounts/UsageSummary.h"

#include "accounts/UsageFigures.h"
#include "platform/Localized.h"

#include <QStringList>

#include <chrono>

namespace quenmar {

QString usageWindowText(const QString& label, const std::optional<qint64>& percent,
                        const std::optional<TimePoint>& reset, TimePoint now, const QTimeZone& zone)
{
    if (!percent)
        return {};
    if (!reset)
        return label + u' ' + QString::number(*percent) + u'%';
    if (*reset <= now)
        return label + u' ' + localized("frei");
    return label + u' ' + QString::number(*percent) + QStringLiteral("% ") +
           localized("bis %1").arg(UsageFigures::resetTimeText(*reset, now, zone));
}

QString usageSummaryText(const std::optional<CachedUsage>& figures, bool includeSession, TimePoint now,
                         const QTimeZone& zone)
{
    if (!figures)
        return {};
    QStringList parts;
    if (includeSession)
        parts << usageWindowText(QStringLiteral("5h"), figures->figures.session, figures->figures.sessionResets, now,
                                 zone);
    parts << usageWindowText(QStringLiteral("7d"), figures->figures.weekly, figures->figures.weeklyResets, now, zone);
    // A window without a percentage gives an empty string; taken out here, it leaves no stray
    // separator and lets the next check see that there is nothing to date.
    parts.removeAll(QString());
    if (parts.isEmpty())
        return {};
    // Whole minutes, truncated; figures from the future (a clock set back) are new.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - figures->at).count();
    parts << (minutes < 1 ? localized("gerade eben") : localized("vor %1 min").arg(minutes));
    return parts.join(QStringLiteral(" · "));
}

}  // namespace quenmar
