/*
 * Tests the shared animation clock, which runs only while it has a subscriber and motion is not
 * reduced, and the easing curve used with it. The fixture puts the clock on a time the test moves
 * by hand, and the tests call tick() themselves to hand out frames. The clock is shared by the
 * whole process, so each test must leave it without subscribers.
 */
#include "AnimationFixture.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using quenmar::AnimationClock;

namespace {

class AnimationClockTest : public quenmar::test::AnimationFixture {
protected:
    AnimationClock& clock = AnimationClock::shared();
};

TEST_F(AnimationClockTest, RunsOnlyWhileSomethingAnimates)
{
    EXPECT_FALSE(clock.isRunning());
    auto first = std::make_unique<QObject>();
    QObject second;
    int firstFrames = 0, secondFrames = 0;
    clock.subscribe(first.get(), [&] { ++firstFrames; });
    clock.subscribe(&second, [&] { ++secondFrames; });
    EXPECT_TRUE(clock.isRunning());
    EXPECT_GE(clock.interval(), 1ms);
    EXPECT_LE(clock.interval(), 50ms);

    clock.tick();
    EXPECT_EQ(firstFrames, 1);
    EXPECT_EQ(secondFrames, 1);

    // A destroyed animation leaves by itself.
    first.reset();
    clock.tick();
    EXPECT_EQ(secondFrames, 2);
    EXPECT_TRUE(clock.isRunning());
    clock.unsubscribe(&second);
    EXPECT_FALSE(clock.isRunning());
    clock.tick();
    EXPECT_EQ(secondFrames, 2);
}

TEST_F(AnimationClockTest, AFrameMayEndOtherAnimations)
{
    // Several victims, so that some come after the ender whatever the order.
    std::vector<std::unique_ptr<QObject>> others;
    int lateFrames = 0;
    for (int i = 0; i < 8; ++i) {
        others.push_back(std::make_unique<QObject>());
        QObject* other = others.back().get();
        auto gone = std::make_shared<bool>(false);
        QObject::connect(other, &QObject::destroyed, [gone] { *gone = true; });
        // The flag is shared because it must outlive the object it tells about. A bool adds as 0
        // or 1, so only a frame delivered after the destruction raises the count.
        clock.subscribe(other, [&lateFrames, gone] { lateFrames += *gone; });
    }
    QObject ender;
    clock.subscribe(&ender, [&] { others.clear(); });
    clock.tick();
    EXPECT_EQ(lateFrames, 0);
    clock.unsubscribe(&ender);
    // Only the ender was unsubscribed by hand, so a stopped clock proves that the eight destroyed
    // objects left too.
    EXPECT_FALSE(clock.isRunning());
}

TEST_F(AnimationClockTest, ReducedMotionStopsTheBeatAndShowsEndStates)
{
    QObject animation;
    clock.subscribe(&animation, [] {});
    const auto start = clock.now();
    time.advance(250ms);
    // Elapsed time over duration, held to 0..1: 250/1000 is 0.25, a start 750 ms ahead gives 0,
    // and 250/100 = 2.5 gives 1.
    EXPECT_DOUBLE_EQ(clock.progress(start, 1s), 0.25);
    EXPECT_DOUBLE_EQ(clock.progress(start + 1s, 1s), 0.0);
    EXPECT_DOUBLE_EQ(clock.progress(start, 100ms), 1.0);

    setReduceMotion(true);
    EXPECT_FALSE(clock.isRunning());
    EXPECT_DOUBLE_EQ(clock.progress(start, 1s), 1.0);

    setReduceMotion(false);
    EXPECT_TRUE(clock.isRunning());
    // Time has not moved meanwhile, so the same start gives 0.25 again.
    EXPECT_DOUBLE_EQ(clock.progress(start, 1s), 0.25);
    clock.unsubscribe(&animation);
}

TEST(AnimationEase, FollowsTheCubicBezier)
{
    struct Case {
        double t, eased;
    };
    // The curve is symmetric, 0.129162 + 0.870838 = 1, and a t outside 0..1 is clamped to the
    // nearer end.
    for (const Case& c : {Case{0, 0}, Case{0.1, 0.019722}, Case{0.25, 0.129162}, Case{0.5, 0.5},
                          Case{0.75, 0.870838}, Case{1, 1}, Case{-1, 0}, Case{2, 1}})
        EXPECT_NEAR(AnimationClock::easeInOut(c.t), c.eased, 1e-4) << c.t;
}

}  // namespace
