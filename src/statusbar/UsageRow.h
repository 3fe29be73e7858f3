#pragma once

#include "accounts/Epochs.h"

#include <QString>

#include <optional>

namespace quenmar {

// One usage row of the status bar.
struct UsageRow {
    QString name{};                 // the plan key: "5h", "7d" or "fable"
    std::optional<qint64> pct{};    // percent used; none when it could not be fetched
    std::optional<qint64> from{};   // the percent shown before the last change
    QString label{};                // the row's caption
    std::optional<qint64> plan{};   // the percent an even pace would have used by now
    std::optional<TimePoint> reset{};
};

}  // namespace quenmar
