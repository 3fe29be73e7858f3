#include "accounts/Usage.h"
#include "accounts/UsageFigures.h"
#include "ui/Localization.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::TimePoint;
using quenmar::Usage;
using quenmar::UsageFigures;
using quenmar::epochs::atUnixSeconds;

namespace {

const TimePoint now = atUnixSeconds(1'800'000'000);

Usage weeklyResettingIn(std::chrono::duration<double> left, std::optional<qint64> weekly = std::nullopt)
{
    Usage usage;
    usage.weekly = weekly;
    usage.weeklyResets = now + std::chrono::duration_cast<TimePoint::duration>(left);
    return usage;
}

TEST(UsageTest, EqualityAndEmpty)
{
    EXPECT_EQ(Usage{}, Usage::empty);
    Usage a;
    a.session = 0;
    EXPECT_NE(a, Usage::empty);
    Usage b = a;
    b.sessionResets = now;
    EXPECT_NE(a, b);
    a.sessionResets = now;
    EXPECT_EQ(a, b);
}

TEST(UsageTest, WeeklyPaceByDayOfTheWindow)
{
    const struct {
        std::chrono::duration<double> left;
        qint64 pace;
    } cases[] = {
        {7 * 24h, 14}, {6.5 * 24h, 14}, {6 * 24h, 28}, {5 * 24h, 42}, {1s, 100}, {-3 * 24h, 100}, {9 * 24h, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weeklyResettingIn(c.left).weeklyPace(now), c.pace) << c.left.count();
    EXPECT_EQ(Usage{}.weeklyPace(now), std::nullopt);
}

TEST(UsageTest, WeeklyLimitEstimate)
{
    // Two days into the window (pace 42).
    EXPECT_EQ(weeklyResettingIn(5 * 24h, 30).weeklyLimitETA(now), std::nullopt);
    const auto eta = weeklyResettingIn(5 * 24h, 50).weeklyLimitETA(now);
    ASSERT_TRUE(eta);
    EXPECT_NEAR(std::chrono::duration<double>(*eta - now).count(), 2 * 86'400.0, 1e-3);
    // On the last day the pace is 100: nothing to run ahead of.
    EXPECT_EQ(weeklyResettingIn(12h, 100).weeklyLimitETA(now), std::nullopt);
    // Beyond 100 the moment already lies behind.
    const auto over = weeklyResettingIn(5 * 24h, 120).weeklyLimitETA(now);
    ASSERT_TRUE(over);
    EXPECT_LT(*over, now);
    EXPECT_EQ(weeklyResettingIn(5 * 24h).weeklyLimitETA(now), std::nullopt);
}

TEST(UsageFiguresTest, ResetTimeTextShowsTheWeekdayOnlyForAnotherDay)
{
    quenmar::Localization::apply(quenmar::Localization::Language::de);
    const QTimeZone berlin("Europe/Berlin");
    // 2027-01-13 (a Wednesday) 10:00 in Berlin.
    const TimePoint morning = atUnixSeconds(1'799'830'800);
    EXPECT_EQ(UsageFigures::resetTimeText(morning + 7h + 30min, morning, berlin), QStringLiteral("17:30"));
    const QString tomorrow = UsageFigures::resetTimeText(morning + 24h, morning, berlin);
    EXPECT_TRUE(tomorrow.endsWith(QStringLiteral("10:00"))) << tomorrow.toStdString();
    EXPECT_TRUE(tomorrow.startsWith(QStringLiteral("Do"))) << tomorrow.toStdString();
    // 23:30 the same evening is still today; 00:30 is the next day.
    EXPECT_EQ(UsageFigures::resetTimeText(morning + 13h + 30min, morning, berlin), QStringLiteral("23:30"));
    EXPECT_NE(UsageFigures::resetTimeText(morning + 14h + 30min, morning, berlin), QStringLiteral("00:30"));
}

}  // namespace
