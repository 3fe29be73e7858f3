/*
 * Drives one status bar with a clock the tests move by hand, and checks its defaults, animations,
 * pressed keys, minute tick and tool tips. A test changes the bar's state, advances the clock and
 * then paints or lets real frames run, because moving the clock alone does not make the redraw
 * timer fire. Key positions and tool tips follow from the last painting, so paint() comes before
 * region() and toolTipAt(). Rectangles are in unscaled units, while toolTipAt() takes widget
 * coordinates, so tests at a scale other than 1 multiply by it.
 */
#include "BarFixture.h"
#include "support/ManualClock.h"

#include "sessions/Feedback.h"
#include "ui/Painters.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using namespace std::chrono_literals;
using test::BarTest;

class BarStateTest : public BarTest {
protected:
    BarStateTest() { applyLook("instrument-dark", 1); }

    // The flag is set before Feedback refreshes, so that the refresh finds the new value.
    void reduceMotion(bool on)
    {
        m_reduceMotion = on;
        Feedback::refreshReduceMotion();
    }

    // Lets the redraw timer run for a few real frames.
    static void frames() { QTest::qWait(60); }

    // Fills in the session figure alone, so two results differ only in the number passed.
    Usage figures(qint64 session) const
    {
        Usage usage;
        usage.session = session;
        return usage;
    }
};

TEST_F(BarStateTest, NewBarDefaults)
{
    EXPECT_EQ(bar.layoutMode, LayoutMode::grid);
    EXPECT_EQ(bar.gridColumns, 0);
    EXPECT_EQ(bar.scrollColumns, 2);
    EXPECT_EQ(bar.split, QLatin1Char('a'));
    EXPECT_TRUE(bar.grouped);
    EXPECT_TRUE(bar.showSession);
    // The flags share one check, so a failure here does not say which of them was set.
    EXPECT_FALSE(bar.zoomed || bar.autoMode || bar.sync || bar.autoswitch);
    EXPECT_EQ(bar.sort, SidebarSort::Mode::off);
    EXPECT_FALSE(bar.errorText || bar.versionWarning || bar.tip || bar.updateAvailable);
    EXPECT_EQ(bar.counts, StatusCounts{});
    EXPECT_EQ(bar.usage(), Usage::empty);
    EXPECT_EQ(bar.usageFrom(), Usage::empty);
    EXPECT_FALSE(bar.isAnimating());
    paint(800);
    EXPECT_TRUE(labels().isEmpty()) << "only the layout controls";
}

TEST_F(BarStateTest, TheSameUsageTwiceStartsNothing)
{
    bar.setUsage(figures(10));
    // The moment of the first change serves as the mark: the equal second call must not move it.
    const double at = bar.usageAt();
    // Two seconds are well past the half second an animation takes; the frames then let the timer
    // notice the end.
    m_clock.advance(2s);
    frames();
    EXPECT_FALSE(bar.isAnimating());
    bar.setUsage(figures(10));
    EXPECT_FALSE(bar.isAnimating());
    EXPECT_EQ(bar.usageAt(), at);
    // The figures before the first change are still the starting point, so the equal call did not
    // shift 10 into their place.
    EXPECT_EQ(bar.usageFrom(), Usage::empty);
}

TEST_F(BarStateTest, ChangesCloseTogetherRunOneLongerAnimation)
{
    const double start = bar.mediaTime();
    bar.setUsage(figures(10));
    // One change animates for half a second.
    EXPECT_DOUBLE_EQ(bar.animUntil(), start + 0.5);
    m_clock.advance(300ms);
    bar.setUsage(figures(20));
    // The second change starts from the full first figures, not from a value part of the way
    // there.
    EXPECT_EQ(bar.usageFrom(), figures(10));
    // The end moves to half a second after the latest change: 0.3 + 0.5 = 0.8 s after the start.
    EXPECT_DOUBLE_EQ(bar.animUntil(), start + 0.8);
    // Now 0.75 s after the start: past the first end of 0.5 s, but still before 0.8 s.
    m_clock.advance(450ms);
    frames();
    EXPECT_TRUE(bar.isAnimating());
    // 0.81 s after the start, just past the extended end.
    m_clock.advance(60ms);
    frames();
    EXPECT_FALSE(bar.isAnimating());
}

TEST_F(BarStateTest, ProgressEasesOutAndNotUnderReducedMotion)
{
    bar.setUsage(figures(10));
    m_clock.advance(250ms);
    paint(800);
    // Progress is optional, so it must be present before the next line dereferences it.
    ASSERT_TRUE(bar.usageProgress());
    // 250 of 500 ms is half the time; the cubic ease-out gives 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_NEAR(*bar.usageProgress(), 1 - 0.5 * 0.5 * 0.5, 1e-5);
    m_clock.advance(250ms);
    paint(800);
    // At the full 500 ms the progress is absent rather than 1.
    EXPECT_FALSE(bar.usageProgress());

    reduceMotion(true);
    bar.setUsage(figures(30));
    // A fifth of the normal duration, where progress would be present if motion were not reduced.
    m_clock.advance(100ms);
    paint(800);
    EXPECT_FALSE(bar.usageProgress());
}

TEST_F(BarStateTest, APressedKeyPopsBackAfterAMoment)
{
    bar.waitingCount = 1;
    // The picture of the unpressed key, compared with the later ones as a whole.
    const QImage raised = paint(800);
    bar.press(QStringLiteral("Wartende Sessions"));
    EXPECT_TRUE(bar.isAnimating());
    // The press holds at 70 ms and is over at 90 ms, so its length lies between the two.
    m_clock.advance(70ms);
    EXPECT_TRUE(bar.isPressed(QStringLiteral("Wartende Sessions")));
    EXPECT_FALSE(bar.isPressed(QStringLiteral("Fertige Sessions trennen")));
    const QImage pressed = paint(800);
    EXPECT_NE(pressed, raised);
    m_clock.advance(20ms);
    EXPECT_FALSE(bar.isPressed(QStringLiteral("Wartende Sessions")));
    EXPECT_EQ(paint(800), raised);

    reduceMotion(true);
    bar.press(QStringLiteral("Wartende Sessions"));
    // Under reduced motion the key does not count as pressed even at the moment of the press.
    EXPECT_FALSE(bar.isPressed(QStringLiteral("Wartende Sessions")));
}

// The bar shows the time and the figures' age by the minute, so it wakes
// when the next of them changes, not every second.
TEST_F(BarStateTest, TheClockWakesAtTheNextMinuteOfTheTimeOrOfTheFiguresAge)
{
    using namespace std::chrono;
    struct Case {
        const char* name;
        std::optional<seconds> measuredAgo;
        milliseconds expected;
    };
    // The clock stands 30.5 s into a minute, so the time changes in 29.5 s. Figures 55 s old turn
    // a minute in 5 s and win; figures 20 s old need 40 s and lose. A measurement 5 s in the
    // future leaves the time's own minute to decide.
    const Case cases[] = {
        {"no figures", std::nullopt, milliseconds(29'500)},
        {"age turns first", seconds(55), milliseconds(5'000)},
        {"minute turns first", seconds(20), milliseconds(29'500)},
        {"measured later than now", seconds(-5), milliseconds(29'500)},
    };
    for (const Case& c : cases) {
        // Thirty and a half seconds into a minute.
        test::ManualClock clock(system_clock::time_point(minutes(29'000'000) + milliseconds(30'500)));
        // The bar is shared by the cases, and one without figures would otherwise keep the
        // measurement of the case before.
        bar.usageMeasured.reset();
        if (c.measuredAgo)
            bar.usageMeasured = clock.now() - *c.measuredAgo;
        bar.setClock(&clock);
        const milliseconds wait = bar.untilClockTick();
        EXPECT_GE(wait, c.expected) << c.name;
        // The wait may run slightly over, so that the wake falls after the change, but never
        // under.
        EXPECT_LE(wait, c.expected + milliseconds(100)) << c.name;
        // The clock dies at the end of this round, so the bar must let go of its pointer first.
        bar.setClock(nullptr);
    }
}

TEST_F(BarStateTest, TheClockRedrawsOnlyABarThatCanBeSeen)
{
    QWidget window;
    // Done before the window is shown, so that showing the window shows its child as well.
    bar.setParent(&window);
    EXPECT_FALSE(bar.clockTick());
    window.show();
    EXPECT_TRUE(bar.clockTick());
    window.showMinimized();
    EXPECT_FALSE(bar.clockTick());
    window.hide();
    EXPECT_FALSE(bar.clockTick());
    // A widget deletes its children when destroyed, so the bar has to leave the window before the
    // window goes out of scope.
    bar.setParent(nullptr);
}

// Sets no look of its own, because the tests here need different scales.
class BarToolTipTest : public BarTest {};

TEST_F(BarToolTipTest, FoundAtTheScaledRectangles)
{
    applyLook("instrument-dark", 1.5);
    load();
    paint(1400);
    const HitRegion* key = region("Fertige Sessions trennen");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(bar.toolTipAt(key->rect.center() * 1.5), QStringLiteral("Fertige Sessions trennen: 3"));
    // Half a pixel beyond the key's right edge there is no tool tip, so the rectangle is scaled
    // exactly.
    EXPECT_EQ(bar.toolTipAt(QPointF(key->rect.right() * 1.5 + 0.5, 10)), QString());
    EXPECT_EQ(bar.toolTipAt(bar.status().rect.center() * 1.5), bar.status().text);
    // Tool tips of outside texts are shown as text, never as markup.
    bar.tip = QStringLiteral("<b>fett</b>");
    // The new text gets its region only by painting.
    paint(1400);
    const QPoint point = (region("Tipp")->rect.center() * 1.5).toPoint();
    EXPECT_EQ(bar.toolTipAt(point), QStringLiteral("Tipp: <b>fett</b>"));
    bar.show();
    // Sends the event Qt sends for a resting pointer. toolTipAt() returns the raw text, and the
    // escaping shows only in what reaches QToolTip.
    QHelpEvent help(QEvent::ToolTip, point, bar.mapToGlobal(point));
    QApplication::sendEvent(&bar, &help);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;fett&lt;/b&gt;"))) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST_F(BarToolTipTest, AnEqualRedrawKeepsTheRegisteredToolTips)
{
    applyLook("instrument-dark", 1);
    load();
    paint(1000);
    const int registrations = bar.toolTipRegistrations();
    const QString key = bar.toolTipsKey();
    paint(1000);
    EXPECT_EQ(bar.toolTipRegistrations(), registrations);
    EXPECT_EQ(bar.toolTipsKey(), key);
    // The count is part of a tool tip's text, so this change must lead to exactly one new
    // registration.
    bar.detachableCount = 4;
    paint(1000);
    EXPECT_EQ(bar.toolTipRegistrations(), registrations + 1);
    EXPECT_NE(bar.toolTipsKey(), key);
}

TEST_F(BarToolTipTest, TheFirstOfOverlappingEntriesWins)
{
    applyLook("instrument-dark", 1);
    // Too narrow for anything: the status display reaches over the zoom key.
    bar.zoomed = true;
    bar.layoutMode = LayoutMode::main;
    bar.counts.running = 5;
    // The first painting lays out the controls, so that controlsEnd() is known for choosing the
    // second width.
    paint(100);
    paint(controlsEnd() + 40);
    const HitRegion* zoom = region("Zoom aufheben");
    ASSERT_NE(zoom, nullptr);
    const QRectF overlap = zoom->rect.intersected(bar.status().rect);
    // Without a real overlap the check of the order below would prove nothing.
    ASSERT_FALSE(overlap.isEmpty());
    EXPECT_EQ(bar.toolTipAt(overlap.center()), bar.status().text);
    // One unit inside the left edge lies outside the overlap, so the key still answers there.
    EXPECT_EQ(bar.toolTipAt(QPointF(zoom->rect.left() + 1, 10)), QStringLiteral("Zoom aufheben"));
}

}  // namespace
}  // namespace quenmar
