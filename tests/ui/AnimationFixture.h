#pragma once

#include "sessions/Feedback.h"
#include "ui/AnimationClock.h"

#include "ThemeTestBase.h"

#include "support/ManualClock.h"

namespace quenmar::test {

// The shared animation clock on a clock the test moves, and the reduce-motion
// preference under the test's hand, at a known theme and scale. All go back to
// normal afterwards.
class AnimationFixture : public ThemeTestBase {
protected:
    AnimationFixture()
    {
        AnimationClock::shared().setClock(&time);
        Feedback::setReduceMotionSource([this] { return reduced; });
        Feedback::refreshReduceMotion();
    }
    ~AnimationFixture() override
    {
        AnimationClock::shared().setClock(nullptr);
        reduced = false;
        Feedback::refreshReduceMotion();
        Feedback::setReduceMotionSource({});
    }

    void setReduceMotion(bool on)
    {
        reduced = on;
        Feedback::refreshReduceMotion();
    }
    // Moves the clock and lets the animations draw a frame.
    template <class Duration>
    void advance(Duration d)
    {
        time.advance(d);
        AnimationClock::shared().tick();
    }

    ManualClock time;
    bool reduced = false;
};

}  // namespace quenmar::test
