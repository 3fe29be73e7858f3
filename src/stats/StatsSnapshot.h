#pragma once

#include "accounts/LimitSource.h"
#include "stats/ProjectSort.h"
#include "stats/StatsRange.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace quenmar {

// Dates are seconds since 1970 throughout the statistics.

// One point of a limit curve, or one end of a connector pair.
struct LimitPoint {
    double date = 0;
    qint64 value = 0;  // percent
    LimitKind kind = LimitKind::session;
    int segment = 0;
    bool bridge = false;

    bool operator==(const LimitPoint&) const = default;
    QString id() const;
    // Points sharing a line key form one connected line.
    QString lineKey() const;
};

// The curves of one account.
struct AccountLimits {
    QString id;
    QString title;
    QString detail;
    QList<LimitPoint> points;
    QList<LimitPoint> bridges;  // pairs, each its own two-point line

    bool operator==(const AccountLimits&) const = default;
};

// One stacked segment of one time bucket of the prompt chart.
struct PromptBar {
    double start = 0;
    double end = 0;
    QString project;  // empty: every project without a colour slot
    std::optional<int> slot;
    qint64 low = 0;
    qint64 high = 0;

    bool operator==(const PromptBar&) const = default;
    QString id() const;
    qint64 count() const { return high - low; }
    // The part of the bucket the chart fills: clipped to the bounds, with a
    // tenth of the bucket left free before the next one.
    std::pair<double, double> drawnRange(double lower, double upper) const;
};

// One row of the project list.
struct ProjectCount {
    QString name;
    qint64 count = 0;
    std::optional<int> slot;
    double last = 0;
    bool included = true;

    bool operator==(const ProjectCount&) const = default;
};

// A day (or month) boundary on the time axis.
struct DayMark {
    double date = 0;
    bool labeled = false;

    bool operator==(const DayMark&) const = default;
};

// Everything one statistics view shows, computed in one go.
struct StatsSnapshot {
    StatsRange range = StatsRange::week;
    double from = 0;
    double now = 0;
    QList<AccountLimits> limits;
    QList<PromptBar> bars;
    QList<ProjectCount> projects;
    qint64 promptTotal = 0;
    QList<DayMark> days;
    QSet<QString> filter;
    ProjectSort sort = ProjectSort::count;

    bool operator==(const StatsSnapshot&) const = default;
};

// Seconds since 1970 in their shortest exact decimal form, with at least one
// decimal place: the date part of the chart's identities.
QString secondsText(double seconds);

}  // namespace quenmar
