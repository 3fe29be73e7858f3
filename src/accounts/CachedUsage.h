#pragma once

#include "accounts/Usage.h"
#include "core/Error.h"

#include <QJsonObject>
#include <QJsonValue>

namespace quenmar {

// The last known usage figures of a stored account and when they were measured.
struct CachedUsage {
    Usage figures;
    TimePoint at{};

    bool operator==(const CachedUsage&) const = default;

    // The figures as they stand at `now`: a window whose reset time has passed
    // counts as freshly reset (0 percent), not as unknown.
    Usage current(TimePoint now) const;

    // The stored form: percentages as JSON integers, dates as seconds since
    // 2001-01-01 UTC, missing values left out; "at" is required.
    QJsonObject toJson() const;
    static Result<CachedUsage> fromJson(const QJsonValue& value);
};

}  // namespace quenmar
