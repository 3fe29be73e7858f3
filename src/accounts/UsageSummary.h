#pragma once

#include "accounts/CachedUsage.h"

#include <QString>
#include <QTimeZone>

#include <optional>

namespace quenmar {

// The one-line usage summary of an account, as the account menu and the
// statistics show it: "5h 42% · 7d 13% bis 17:30 · vor 3 min".

// One window: empty without a percentage; "frei" once its reset has passed.
QString usageWindowText(const QString& label, const std::optional<qint64>& percent,
                        const std::optional<TimePoint>& reset, TimePoint now,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());
// Empty when there are no figures or neither window has a percentage.
QString usageSummaryText(const std::optional<CachedUsage>& figures, bool includeSession, TimePoint now,
                         const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace quenmar
