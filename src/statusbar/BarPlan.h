#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <functional>

namespace quenmar {

// What of its right-hand content the status bar affords at its current width.
// Made anew on every redraw, so parts come back as soon as there is room.
struct BarPlan {
    int extensions = 0;  // the last n extension entries are shown
    QSet<QString> usage{QStringLiteral("5h"), QStringLiteral("7d"), QStringLiteral("fable")};
    bool shortAccount = false;
    bool account = true;
    bool update = true;
    bool version = true;
    bool tip = true;
    bool compact = false;
    double shrink = 0;  // how much the status text gives up

    bool operator==(const BarPlan&) const = default;

    using Step = void (*)(BarPlan&);
    // The reductions, applied cumulatively in this order.
    static const std::array<Step, 8> shrinkSteps;

    using Measure = std::function<double(const BarPlan&)>;
    // The plan for `entries` extension entries whose parts, as `measure` sums
    // them, fit into `available`; drawn even when nothing fits.
    static BarPlan fit(int entries, double available, const Measure& measure);
};

}  // namespace quenmar
