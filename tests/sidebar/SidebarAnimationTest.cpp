/*
 * Checks the tree's motion: dots that flash, new rows that slide in, dots that breathe while work
 * is running, and the pulse that decides when to repaint. Animation time is moved by hand through
 * the shared clock, so colours and offsets can be held against computed values. A flash lasts 0.8
 * s and a slide 0.25 s; their entries stay in flashes() and appeared() until they are pruned after
 * that. Breathing also needs an attach manager on the view and the session attached to it.
 */
#include "SidebarFixture.h"

#include "ui/Colors.h"
#include "ui/ThemeColors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

class SidebarAnimation : public SidebarFixture {
protected:
    void SetUp() override
    {
        groups = {makeGroup(u"g"_qs, u"G"_qs, {u"a"_qs, u"b"_qs})};
        sessions = {makeSession(u"a"_qs, u"a"_qs, 0, u"waiting"_qs), makeSession(u"b"_qs, u"b"_qs, 0)};
        view.sidebarUpdate(groups, sessions);
    }
    // Moves the clock to `seconds` after the start of the test.
    void at(double seconds)
    {
        const auto target = start + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::duration<double>(seconds));
        // Advances by the difference to the present time, so calls do not add up. Moments have to
        // be visited in rising order for the clock to run forward.
        time.advance(target - AnimationClock::shared().now());
    }
    // Solves the mix for the white part, 0 for the base colour and 1 for white. With a base red of
    // 0.2, a red of 0.8 gives 0.6 / 0.8 = 0.75. The base must have less than full red, or this
    // divides by zero.
    static double whiteShare(const QColor& color, const QColor& base)
    {
        // The red channel carries the mix: white × t + base × (1 − t).
        return (color.redF() - base.redF()) / (1.0 - base.redF());
    }

    QList<Group> groups;
    QList<Session> sessions;
    AnimationClock::TimePoint start = AnimationClock::shared().now();
};

TEST_F(SidebarAnimation, DotsFlashTowardWhiteAndNewRowsSlideIn)
{
    view.flash({u"a"_qs}, {u"b"_qs});
    sessions.append(makeSession(u"c"_qs, u"c"_qs, 0, u"running"_qs));
    groups[0].sessionIds.append(u"c"_qs);
    view.sidebarUpdate(groups, sessions);
    const QColor waitingBase = statusColor(SessionStatus::waiting, false, false);
    const QColor idleBase = statusColor(SessionStatus::idle, false, false);

    // The waiting flash peaks where the eased time is ¼ and ¾ of a turn.
    const double peak1 = 0.8 * (1 - std::cbrt(0.75));
    const double peak2 = 0.8 * (1 - std::cbrt(0.25));
    struct Moment {
        double t;
        double waitingWhite;
        double finishedWhite;
        std::optional<SidebarView::Slide> slide;
    };
    // Fast at first, slow at the end: half the time gives 1 − 0.125 = 0.875 of the way.
    const auto ease = [](double t) { return 1 - std::pow(1 - t, 3); };
    // At 0.2 s the flash is a quarter through, eased to about 0.578, and the finished dot keeps
    // 0.75 × 0.422 ≈ 0.316 white. The slide is at 0.8 of its shorter run, eased to 0.992, so the
    // row is still 0.19 to the left of its place.
    const QList<Moment> moments{
        {0.0, 0.0, 0.75, SidebarView::Slide{-24, 0}},
        {peak1, 0.75, 0.75 * (1 - ease(peak1 / 0.8)), SidebarView::Slide{-24 * (1 - ease(peak1 * 4)), ease(peak1 * 4)}},
        {0.2, 0.75 * std::abs(std::sin(2 * M_PI * ease(0.25))), 0.75 * (1 - ease(0.25)),
         SidebarView::Slide{-24 * (1 - ease(0.8)), ease(0.8)}},
        {peak2, 0.75, 0.75 * (1 - ease(peak2 / 0.8)), std::nullopt},
        {0.4, 0.75 * std::abs(std::sin(2 * M_PI * ease(0.5))), 0.75 * 0.125, std::nullopt},
        {0.8, 0.0, 0.0, std::nullopt},
    };
    for (const Moment& m : moments) {
        at(m.t);
        SCOPED_TRACE(m.t);
        EXPECT_NEAR(whiteShare(view.sessionDotColor(sessions[0]), waitingBase), m.waitingWhite, 0.01);
        EXPECT_NEAR(whiteShare(view.sessionDotColor(sessions[1]), idleBase), m.finishedWhite, 0.01);
        const auto slide = view.slideIn(u"c"_qs);
        ASSERT_EQ(slide.has_value(), m.slide.has_value());
        if (slide) {
            EXPECT_NEAR(slide->dx, m.slide->dx, 0.01);
            EXPECT_NEAR(slide->alpha, m.slide->alpha, 0.01);
        }
    }
    EXPECT_EQ(view.sessionDotColor(sessions[0]), waitingBase);
}

TEST_F(SidebarAnimation, ANewRowBreathesOnlyOnceItHasSlidIn)
{
    TempHome folder;
    Terminals terminals(folder.root());
    view.attach = terminals.manager.get();
    showView();
    const Session c = makeSession(u"c"_qs, u"c"_qs, 0, u"running"_qs);
    terminals.attach(c);
    sessions.append(c);
    groups[0].sessionIds.append(u"c"_qs);
    view.sidebarUpdate(groups, sessions);
    EXPECT_FALSE(view.breathingColor(c));
    EXPECT_FALSE(view.breathingDots().dots().contains(u"c"_qs));
    // 200 ms lie within the 250 ms slide and the further 60 ms pass its end. The dot is held back
    // until then, since its rectangle is that of the row at rest.
    advance(200ms);
    EXPECT_TRUE(view.appeared().contains(u"c"_qs));
    EXPECT_FALSE(view.breathingDots().dots().contains(u"c"_qs));
    advance(60ms);
    EXPECT_TRUE(view.appeared().isEmpty());
    EXPECT_EQ(view.breathingColor(c), statusColor(SessionStatus::running, true, false));
    ASSERT_TRUE(view.breathingDots().dots().contains(u"c"_qs));
    // Row 3 is the new session, after the group row, a and b. The dot is 8 by 8, set 12 from the
    // left and 8 below the row's top.
    EXPECT_EQ(view.breathingDots().dots()[u"c"_qs].rect, QRectF(12, view.rowRect(3).y() + 8, 8, 8));
}

TEST_F(SidebarAnimation, BreathingNeedsAnAttachedRunningSessionOrABusyShell)
{
    TempHome folder;
    Terminals terminals(folder.root());
    Session shell = makeSession(u"shell-1"_qs, u"sh"_qs, 0);
    Session claude = makeSession(u"c1"_qs, u"c"_qs, 0, u"running"_qs);
    // The answer comes from the session handed in, which need not be in the view's lists. That is
    // why changing these local copies is enough below.
    EXPECT_FALSE(view.breathingColor(claude));  // no attach manager
    view.attach = terminals.manager.get();
    EXPECT_FALSE(view.breathingColor(claude));  // not attached
    terminals.attach(shell);
    terminals.attach(claude);
    EXPECT_EQ(view.breathingColor(claude), ColorTheme::current().running);
    EXPECT_FALSE(view.breathingColor(shell));  // idle, no command
    shell.hasRunningShell = true;
    EXPECT_EQ(view.breathingColor(shell), ColorTheme::current().shell);
    for (const char* word : {"waiting", "error"}) {
        claude.rawStatus = QString::fromLatin1(word);
        EXPECT_FALSE(view.breathingColor(claude)) << word;
    }
}

// A remote tile whose ssh gave up at once says "START FEHLGESCHLAGEN"; its
// dot in the tree and in its collapsed group says so too.
TEST_F(SidebarAnimation, ASessionWhoseStartFailedShowsTheFailedColour)
{
    TempHome folder;
    const auto ssh = folder.root() / "ssh";
    writeFile(ssh, "#!/bin/sh\nexit 255\n");
    // The script must be executable, and its folder comes first in PATH, so it is found before a
    // real ssh. The host set on the session makes the start go through it.
    std::filesystem::permissions(ssh, std::filesystem::perms::owner_all);
    const QString path = QString::fromStdString(folder.root().string()) + u":/usr/bin:/bin"_qs;
    AttachManager manager(ClaudeCLI(u"/bin/false"_qs, {{"PATH", path}, {"SHELL", "/bin/sh"}, {"HOME", "/tmp"}}));
    view.attach = &manager;
    Session remote = makeSession(u"r1"_qs, u"deploy"_qs, 0);
    remote.host = u"build-box"_qs;
    groups[0].sessionIds.append(remote.id);
    sessions.append(remote);
    view.sidebarUpdate(groups, sessions);
    manager.startAgentSession(remote);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.exitCode(remote.id).has_value(); }, 10'000));

    const QColor failed = ColorTheme::current().error;
    EXPECT_EQ(view.sessionDotColor(remote), failed);
    // The remote session was added to the end of the group, so its dot is the last one.
    EXPECT_EQ(view.groupItem(0).dots.last(), failed);
    EXPECT_EQ(view.sessionDotColor(sessions[0]), statusColor(SessionStatus::waiting, false, false))
        << "the others keep theirs";
}

TEST_F(SidebarAnimation, ReduceMotionDropsFlashesAndSlidesAtTheFirstPrune)
{
    view.flash({u"a"_qs}, {});
    sessions.append(makeSession(u"c"_qs, u"c"_qs, 0));
    view.sidebarUpdate(groups, sessions);
    setReduceMotion(true);
    // Colour and slide already read as finished before any prune. The entries themselves go with
    // the prune below, which returns false because nothing is left running.
    EXPECT_EQ(view.sessionDotColor(sessions[0]), statusColor(SessionStatus::waiting, false, false));
    EXPECT_FALSE(view.slideIn(u"c"_qs));
    EXPECT_FALSE(view.pruneAnimations(AnimationClock::shared().now()));
    EXPECT_TRUE(view.flashes().isEmpty());
    EXPECT_TRUE(view.appeared().isEmpty());
}

TEST_F(SidebarAnimation, FlashInBothSetsWaitsAndASecondFlashRestarts)
{
    view.flash({u"a"_qs}, {u"a"_qs});
    // An id in both sets counts as waiting. The later flash replaces that entry and starts its
    // time afresh, so 1 s after the first flash it is still running.
    EXPECT_TRUE(view.flashes()[u"a"_qs].waiting);
    time.advance(500ms);
    view.flash({}, {u"a"_qs});
    EXPECT_FALSE(view.flashes()[u"a"_qs].waiting);
    time.advance(500ms);
    EXPECT_TRUE(view.pruneAnimations(AnimationClock::shared().now()));  // 0.5 s into its second run
    time.advance(300ms);
    // 500 ms and 300 ms make exactly 0.8 s, and a flash is over at that moment, not after it.
    EXPECT_FALSE(view.pruneAnimations(AnimationClock::shared().now()));
    EXPECT_TRUE(view.flashes().isEmpty());
}

TEST_F(SidebarAnimation, AHiddenWindowNeverTicks)
{
    view.flash({u"a"_qs}, {});
    EXPECT_FALSE(view.pulse().framing());
    // Two seconds are well past the flash's end, yet the entry stays: a tick on a hidden view does
    // not prune.
    advance(2s);
    view.pulse().tick();
    EXPECT_TRUE(view.flashes().contains(u"a"_qs));  // not pruned either
    EXPECT_FALSE(view.pulse().framing());
    EXPECT_FALSE(view.pulse().resting());

    showView();
    view.hide();
    EXPECT_FALSE(view.pulse().framing());
    EXPECT_FALSE(view.pulse().resting());
}

TEST_F(SidebarAnimation, FramesWhileAnimatingThenOneRestingFrameThenOnceAMinute)
{
    showView();
    view.flash({u"a"_qs}, {});
    EXPECT_TRUE(view.pulse().framing());
    int frames = 0;
    // 50 beats of 16 ms make 800 ms, the length of the flash. Events are processed after each
    // beat, as the paint would otherwise wait and several beats merge into one.
    for (int i = 0; i < 50; ++i) {
        advance(16ms);
        QApplication::processEvents();
        frames += paints.count;
        paints.reset();
    }
    EXPECT_GE(frames, 48);  // one per beat while the flash runs, and the resting one
    EXPECT_TRUE(view.flashes().isEmpty());
    EXPECT_FALSE(view.pulse().framing());
    EXPECT_TRUE(view.pulse().resting());
    // Nothing more until a minute after the last full repaint of the ages.
    view.pulse().tick();
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    // 59 s and then 1 s put the two ticks on either side of the full minute. The repaint then
    // covers the whole view, not just a dot.
    time.advance(59s);
    view.pulse().tick();
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    time.advance(1s);
    view.pulse().tick();
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(paints.region, QRegion(view.rect()));
}

}  // namespace
