#include "app/SaveRetry.h"

#include "platform/ClockTimer.h"
#include "support/ManualClock.h"

#include "EventWait.h"

#include <gtest/gtest.h>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

class SaveRetryTest : public ::testing::Test {
protected:
    SaveRetryTest() { ClockTimer::recheck = 5ms; }
    ~SaveRetryTest() override { ClockTimer::recheck = 0ms; }

    SaveRetry::Hooks hooks()
    {
        SaveRetry::Hooks h;
        h.due = [this] { return failing > 0; };
        h.retry = [this] {
            ++retries;
            --failing;
        };
        h.refresh = [this] { ++refreshes; };
        return h;
    }

    // Lets the timers look at the clock a few times.
    static void settle()
    {
        test::waitWithEvents([] { return false; }, 60ms);
    }

    test::ManualClock clock;
    int failing = 0;
    int retries = 0;
    int refreshes = 0;
};

// Every 30 seconds on the clock while a file is due, and not at all once
// everything is written.
TEST_F(SaveRetryTest, RetriesEveryThirtySecondsUntilWritten)
{
    SaveRetry retry(hooks(), clock);
    retry.watch();
    EXPECT_FALSE(retry.isWaiting());  // nothing due

    failing = 2;
    retry.watch();
    retry.watch();
    EXPECT_TRUE(retry.isWaiting());
    clock.advance(29s);
    settle();
    EXPECT_EQ(retries, 0);

    clock.advance(1s);
    ASSERT_TRUE(test::waitWithEvents([&] { return retries == 1; }));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(retry.isWaiting());  // still one due

    clock.advance(30s);
    ASSERT_TRUE(test::waitWithEvents([&] { return retries == 2; }));
    EXPECT_FALSE(retry.isWaiting());
    clock.advance(60s);
    settle();
    EXPECT_EQ(retries, 2);
}

// A change of the store wrote the file meanwhile: the wait ends without
// a write of its own.
TEST_F(SaveRetryTest, NothingIsWrittenWhenTheFileCaughtUp)
{
    SaveRetry retry(hooks(), clock);
    failing = 1;
    retry.watch();
    failing = 0;
    clock.advance(30s);
    ASSERT_TRUE(test::waitWithEvents([&] { return !retry.isWaiting(); }));
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(refreshes, 0);
}

}  // namespace
