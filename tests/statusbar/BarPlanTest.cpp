/*
 * Checks how BarPlan::fit cuts down the right-hand side of the status bar until it fits a given
 * width. Widths come from a measuring function with fixed numbers, so the results do not depend on
 * fonts. `fit` gets that function as an argument, and the expected plans are built with the same
 * shrink steps that BarPlan publishes. The remaining tests pin those steps and the default plan,
 * on which the width cases rest.
 */
#include "statusbar/BarPlan.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quenmar {
namespace {

// Fixed widths: status 20 + its text (40, compact 10) less the shrink,
// account 40 (short 20), update, version and tip 30 each, 25 a usage row and
// 10 an extension entry. The full plan with three entries is 295 wide.
double measure(const BarPlan& plan)
{
    // The text cannot become narrower than 0, so a shrink beyond its width gains nothing more.
    const double text = plan.compact ? 10 : 40;
    double total = 20 + std::max(0.0, text - plan.shrink);
    if (plan.account)
        total += plan.shortAccount ? 20 : 40;
    total += (plan.update ? 30 : 0) + (plan.version ? 30 : 0) + (plan.tip ? 30 : 0);
    total += 25.0 * double(plan.usage.size());
    return total + 10.0 * plan.extensions;
}

// A plan with nothing cut; 3 entries measure 295, 2 measure 285 and none 265.
BarPlan full(int extensions)
{
    BarPlan plan;
    plan.extensions = extensions;
    return plan;
}

// Applies the first `steps` shrink steps in their order to a plan without extension entries, then
// sets what `fit` decides after them. `steps` must not exceed the number of shrink steps. After
// eight, 50 remains: 20 + 10 for the status and 20 for the short account.
BarPlan reduced(int steps, double shrink = 0, bool account = true)
{
    BarPlan plan;
    for (int i = 0; i < steps; ++i)
        BarPlan::shrinkSteps[std::size_t(i)](plan);
    plan.shrink = shrink;
    plan.account = account;
    return plan;
}

struct FitCase {
    const char* name;
    int entries;
    double available;
    BarPlan expected;
};

// GoogleTest finds this by its name and argument type and prints the case name instead of the raw
// bytes.
void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class BarPlanFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(BarPlanFitTest, FitsTheRightHandParts)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(BarPlan::fit(c.entries, c.available, measure), c.expected) << c.name;
}

// At width 45 the reduced plan of 50 is 5 too wide, so the text gives up 5. At 25 it would have to
// give up 25 but has 10, so the account goes; 30 is left and the shrink becomes 5. At 0 the shrink
// is the full 30 and the plan is returned although it still measures 20. Tests are named by index
// because the case names contain spaces, which GoogleTest does not allow.
INSTANTIATE_TEST_SUITE_P(
    Widths, BarPlanFitTest,
    ::testing::Values(
        FitCase{"full plan", 3, 1000, full(3)},
        FitCase{"exactly the full width fits", 3, 295, full(3)},
        FitCase{"three entries with room for two drop the first", 3, 285, full(2)},
        FitCase{"every entry goes before the fable row", 3, 264, reduced(1)},
        FitCase{"fable row only when no entry is left", 3, 265, full(0)},
        FitCase{"fits only after the last step", 3, 55, reduced(8)},
        FitCase{"exact width after the last step", 3, 50, reduced(8)},
        FitCase{"the status text absorbs the rest", 3, 45, reduced(8, 5)},
        FitCase{"account dropped, shrink computed anew", 3, 25, reduced(8, 5, false)},
        FitCase{"account dropped, no shrink left", 3, 30, reduced(8, 0, false)},
        FitCase{"drawn though nothing fits", 3, 0, reduced(8, 30, false)},
        FitCase{"no entries", 0, 1000, full(0)}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(BarPlanTest, StepsReduceOneFieldEachInOrder)
{
    BarPlan plan;
    for (const BarPlan::Step step : BarPlan::shrinkSteps) {
        const BarPlan before = plan;
        step(plan);
        // A step without effect would cost a round of measuring and gain no width.
        EXPECT_NE(plan, before);
    }
    EXPECT_TRUE(plan.usage.isEmpty());
    // The steps shorten the account but keep it; dropping it is left to `fit`.
    EXPECT_TRUE(plan.shortAccount && plan.compact && plan.account);
    EXPECT_FALSE(plan.update || plan.version || plan.tip);
    // A row already gone stays gone without a change.
    const BarPlan again = plan;
    BarPlan::shrinkSteps[0](plan);
    EXPECT_EQ(plan, again);
}

TEST(BarPlanTest, FullPlanDefaults)
{
    const BarPlan plan;
    EXPECT_EQ(plan.usage, (QSet<QString>{"5h", "7d", "fable"}));
    EXPECT_TRUE(plan.account && plan.update && plan.version && plan.tip);
    EXPECT_FALSE(plan.shortAccount || plan.compact);
    EXPECT_EQ(plan.shrink, 0);
    // The number of extension entries is not known to the plan and has to be set from outside.
    EXPECT_EQ(plan.extensions, 0);
}

}  // namespace
}  // namespace quenmar
