/*
 * Checks the usage counters through their static functions and, now and then, straight from the
 * JSON store behind them. Each test gets its own store in a temporary home; the redirect makes the
 * static functions work on that store, so no test sees another's counts. Times are compared
 * exactly, since a clock moved by hand supplies them.
 */
#include "model/SettingsDefaults.h"
#include "model/UsageCounters.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <thread>

using quenmar::UsageCounters;
using Counter = UsageCounters::Counter;

namespace {

class UsageCountersTest : public ::testing::Test {
protected:
    double now() const { return std::chrono::duration<double>(clock.now().time_since_epoch()).count(); }

    // Declaration order matters: the store's path comes from home and the redirect needs the
    // store. Destruction runs backwards, so the redirect ends while the store still exists.
    quenmar::test::TempHome home;
    quenmar::SettingsDefaults store{QString::fromStdString((home.configHome() / "stats.json").string())};
    quenmar::SettingsDefaults::Redirect redirect{store};
    quenmar::test::ManualClock clock;
};

TEST_F(UsageCountersTest, FirstCountStartsTheClock)
{
    // A count of 0 must write nothing, not even the start time.
    UsageCounters::countUsage(Counter::messages, 0, clock);
    EXPECT_TRUE(store.keys().isEmpty());
    UsageCounters::countUsage(Counter::sessions, 1, clock);
    const double started = now();
    EXPECT_EQ(UsageCounters::value(Counter::sessions), 1);
    EXPECT_EQ(UsageCounters::since(), started);
    clock.advance(std::chrono::hours(2));
    UsageCounters::countUsage(Counter::terminals, 3, clock);
    EXPECT_EQ(UsageCounters::since(), started);
    EXPECT_EQ(store.value("stats.terminals").toLongLong(), 3);
    EXPECT_EQ(store.value("stats.sessions").typeId(), QMetaType::LongLong);
}

TEST_F(UsageCountersTest, RecordOnlyRises)
{
    UsageCounters::recordConcurrent(3, clock);
    const double first = now();
    EXPECT_EQ(UsageCounters::record(), 3);
    EXPECT_EQ(UsageCounters::recordDate(), first);
    EXPECT_EQ(UsageCounters::since(), first);
    clock.advance(std::chrono::minutes(5));
    // The clock has moved on, so an equal or lower value that rewrote the date would show here.
    UsageCounters::recordConcurrent(3, clock);
    UsageCounters::recordConcurrent(2, clock);
    EXPECT_EQ(UsageCounters::recordDate(), first);
    UsageCounters::recordConcurrent(4, clock);
    EXPECT_EQ(UsageCounters::record(), 4);
    EXPECT_EQ(UsageCounters::recordDate(), now());
}

TEST_F(UsageCountersTest, ConcurrentCountsAreNeverLost)
{
    std::thread a([] { for (int i = 0; i < 50; ++i) UsageCounters::countUsage(Counter::messages, 5); });
    std::thread b([] { for (int i = 0; i < 50; ++i) UsageCounters::countUsage(Counter::messages, 5); });
    for (int i = 0; i < 50; ++i)
        UsageCounters::countUsage(Counter::messages, 1);
    a.join();
    b.join();
    // Two threads add 50 × 5 each and this one 50 × 1: 250 + 250 + 50 = 550. One lost update would
    // lower the sum.
    EXPECT_EQ(UsageCounters::value(Counter::messages), 550);
}

}  // namespace
