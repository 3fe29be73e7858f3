/*
 * Decides which parts of the status bar's right-hand row stay when space runs out. It starts from
 * a full plan, drops extension entries one by one, then applies the shrink steps until the
 * caller's measure fits, and finally gives up the account.
 */
#include "statusbar/BarPlan.h"

#include <algorithm>

namespace quenmar {

const std::array<BarPlan::Step, 8> BarPlan::shrinkSteps{
    [](BarPlan& plan) { plan.usage.remove(QStringLiteral("fable")); },
    [](BarPlan& plan) { plan.usage.remove(QStringLiteral("7d")); },
    [](BarPlan& plan) { plan.shortAccount = true; },
    [](BarPlan& plan) { plan.update = false; },
    [](BarPlan& plan) { plan.version = false; },
    [](BarPlan& plan) { plan.tip = false; },
    [](BarPlan& plan) { plan.usage.remove(QStringLiteral("5h")); },
    [](BarPlan& plan) { plan.compact = true; },
};

BarPlan BarPlan::fit(int entries, double available, const Measure& measure)
{
    const auto fits = [&](const BarPlan& plan) { return measure(plan) <= available; };
    const auto overflow = [&](const BarPlan& plan) { return std::max(0.0, measure(plan) - available); };

    BarPlan plan;
    plan.extensions = std::max(0, entries);
    // The entries at the start of the list give way first; the rest of the
    // plan stays full meanwhile.
    while (plan.extensions > 0 && !fits(plan))
        --plan.extensions;
    for (const Step step : shrinkSteps) {
        if (fits(plan))
            break;
        step(plan);
    }
    // Measured while shrink is still 0. The check below passes the plan with shrink set, so a
    // measure that counts it can accept the plan with the account kept.
    plan.shrink = overflow(plan);
    if (fits(plan))
        return plan;
    plan.account = false;
    // Back to 0 first, so the new overflow is taken without the old shrink: 130 needed in 100
    // gives 30.
    plan.shrink = 0;
    plan.shrink = overflow(plan);
    return plan;
}

}  // namespace quenmar
