#pragma once

#include "accounts/Epochs.h"

#include <QtGlobal>

#include <optional>

namespace quenmar {

// How much of one Claude login's usage limits is spent, as the service
// reports it. Percentages are whole numbers and are not clamped to 0…100.
struct Usage {
    std::optional<qint64> session;  // the five-hour window
    std::optional<qint64> weekly;   // the seven-day window over all models
    std::optional<qint64> fable;    // the model-scoped seven-day window
    std::optional<TimePoint> sessionResets;
    std::optional<TimePoint> weeklyResets;  // also governs `fable`

    bool operator==(const Usage&) const = default;

    // All five fields missing: where a service starts before its first answer.
    static const Usage empty;

    // The percent of the seven-day window an even use would have reached by
    // the end of the window's current day: 14, 28, … 100. Nothing without
    // `weeklyResets`.
    std::optional<qint64> weeklyPace(TimePoint now) const;
    // When the seven-day window would be used up at the rate so far; only
    // when the use runs ahead of the pace and that moment comes before the
    // window resets.
    std::optional<TimePoint> weeklyLimitETA(TimePoint now) const;
};

}  // namespace quenmar
