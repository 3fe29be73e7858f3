#pragma once

#include "accounts/CachedUsage.h"
#include "core/Error.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace quenmar {

// One measurement of one account, one line of the usage history.
struct UsageSample {
    double t = 0;     // seconds since 1970-01-01 UTC, with fraction
    QString account;  // the account's id, or "current" while none is active
    std::optional<qint64> session;
    std::optional<qint64> weekly;
    std::optional<qint64> fable;

    bool operator==(const UsageSample&) const = default;

    // The sample of figures stored for an account: measured at their `at`.
    static UsageSample of(const QString& account, const CachedUsage& figures);

    // Compact JSON; missing percentages are left out.
    QByteArray toJsonLine() const;
    // "t" and "account" required; null reads as missing; a percentage with
    // a fraction fails.
    static Result<UsageSample> fromJson(const QByteArray& text);
};

}  // namespace quenmar
