#include "ui/BreathingDots.h"

#include "AnimationFixture.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::AnimationClock;
using quenmar::BreathingDots;
using Dot = BreathingDots::Dot;
using Look = BreathingDots::Look;

namespace {

// A host that paints a white ground, then its dots, and counts what it was
// asked to repaint.
class Host : public QWidget {
public:
    Host()
    {
        resize(120, 60);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
        settle();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        painted = QRegion();
        paints = 0;
    }
    BreathingDots dots{this};
    QRegion painted;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        painted += event->region();
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        dots.paint(painter);
    }
};

void expectLook(const Look& look, double scale, double opacity, double glow)
{
    EXPECT_NEAR(look.scale, scale, 1e-9);
    EXPECT_NEAR(look.opacity, opacity, 1e-9);
    EXPECT_NEAR(look.glow, glow, 1e-9);
}

class BreathingDotsTest : public quenmar::test::AnimationFixture {
protected:
    const QHash<QString, Dot> oneDot{{"s1", Dot{{20, 20, 10, 10}, QColor("#a6e3a1")}}};
};

TEST(BreathingDotsBreath, ValuesThroughOneBreath)
{
    expectLook(BreathingDots::breathAt(0ms), 1.0, 1.0, 0.75);
    expectLook(BreathingDots::breathAt(700ms), 0.93, 0.875, 0.425);
    expectLook(BreathingDots::breathAt(1400ms), 0.86, 0.75, 0.1);
    expectLook(BreathingDots::breathAt(2800ms), 1.0, 1.0, 0.75);
    // Eased: a quarter of the way in, it has moved less than a quarter.
    const Look early = BreathingDots::breathAt(350ms);
    EXPECT_GT(early.scale, 1.0 - 0.14 / 4);
    // Back out the same way it came in.
    expectLook(BreathingDots::breathAt(2100ms), 0.93, 0.875, 0.425);
    const Look in = BreathingDots::breathAt(1000ms), out = BreathingDots::breathAt(1800ms);
    expectLook(out, in.scale, in.opacity, in.glow);
}

TEST_F(BreathingDotsTest, DotsMadeAtDifferentTimesBreatheInStep)
{
    Host first;
    first.dots.update(oneDot);
    advance(530ms);
    Host second;
    second.dots.update(oneDot);
    advance(410ms);
    EXPECT_EQ(first.dots.look(), second.dots.look());
    // The phase is the clock's time, not the time since the dot appeared.
    EXPECT_EQ(second.dots.look(), BreathingDots::breathAt(AnimationClock::shared().now().time_since_epoch()));
    EXPECT_NE(second.dots.look(), BreathingDots::breathAt(410ms));
}

TEST_F(BreathingDotsTest, RepaintsOnlyWhatChanged)
{
    Host host;
    host.dots.update(oneDot);
    ASSERT_TRUE(host.dots.animated());
    host.settle();

    // The same dots, and a beat of a clock that did not move: nothing to do.
    host.dots.update(oneDot);
    AnimationClock::shared().tick();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.paints, 0);

    // A beat later in the breath repaints the dot and its glow, nothing else.
    advance(100ms);
    QCoreApplication::processEvents();
    EXPECT_GT(host.paints, 0);
    EXPECT_TRUE(host.painted.contains(QRect(17, 17, 16, 16)));
    EXPECT_FALSE(host.painted.intersects(QRect(60, 0, 60, 60)));

    // A new colour repaints too, and keeps breathing.
    host.settle();
    host.dots.update({{"s1", Dot{{20, 20, 10, 10}, QColor("#f9e2af")}}});
    QCoreApplication::processEvents();
    EXPECT_GT(host.paints, 0);
    EXPECT_TRUE(host.dots.animated());
    EXPECT_TRUE(AnimationClock::shared().isRunning());
}

TEST_F(BreathingDotsTest, TheGlowReachesFurtherAtALargerScale)
{
    use(u"mocha"_qs, 2.0);
    Host host;
    host.dots.update(oneDot);
    host.settle();
    advance(100ms);
    QCoreApplication::processEvents();
    // Three view points of glow at scale 1, six at scale 2.
    EXPECT_TRUE(host.painted.contains(QRect(14, 14, 22, 22)));
    EXPECT_FALSE(host.painted.intersects(QRect(60, 0, 60, 60)));
}

TEST_F(BreathingDotsTest, AnEmptyUpdateRemovesEveryDotAndTheClockStops)
{
    Host host;
    host.dots.update({{"a", Dot{{5, 5, 8, 8}, Qt::green}}, {"b", Dot{{50, 5, 8, 8}, Qt::red}}});
    EXPECT_EQ(host.dots.dots().size(), 2);
    EXPECT_TRUE(AnimationClock::shared().isRunning());
    host.dots.update({{"b", Dot{{50, 5, 8, 8}, Qt::red}}});
    EXPECT_EQ(host.dots.dots().keys(), QList<QString>{"b"});

    host.settle();
    host.dots.update({});
    EXPECT_TRUE(host.dots.dots().isEmpty());
    EXPECT_FALSE(AnimationClock::shared().isRunning());
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.painted.contains(QRect(50, 5, 8, 8)));
}

TEST_F(BreathingDotsTest, ReducedMotionHoldsTheDotsStillAndBack)
{
    Host host;
    host.dots.update(oneDot);
    advance(1400ms);
    EXPECT_LT(host.dots.look().scale, 0.9);

    setReduceMotion(true);
    EXPECT_FALSE(host.dots.animated());
    expectLook(host.dots.look(), 1.0, 1.0, 0.55);
    EXPECT_FALSE(AnimationClock::shared().isRunning());
    advance(700ms);
    expectLook(host.dots.look(), 1.0, 1.0, 0.55);
    // Drawn at full size and strength: the dot's centre is its colour.
    EXPECT_EQ(host.grab().toImage().pixelColor(25, 25), QColor("#a6e3a1"));

    setReduceMotion(false);
    EXPECT_TRUE(host.dots.animated());
    EXPECT_TRUE(AnimationClock::shared().isRunning());
    EXPECT_EQ(host.dots.look(), BreathingDots::breathAt(AnimationClock::shared().now().time_since_epoch()));
}

TEST_F(BreathingDotsTest, ADotMadeWhileMotionIsReducedStandsStill)
{
    setReduceMotion(true);
    Host host;
    host.dots.update(oneDot);
    EXPECT_FALSE(host.dots.animated());
    EXPECT_FALSE(AnimationClock::shared().isRunning());
    expectLook(host.dots.look(), 1.0, 1.0, 0.55);
}

TEST_F(BreathingDotsTest, PaintsTheDotSmallerAndFainterAtTheDeepestBreath)
{
    Host host;
    // Start the clock at the top of a breath.
    const auto sinceCycle = AnimationClock::shared().now().time_since_epoch() % 2800ms;
    time.advance(2800ms - sinceCycle);
    host.dots.update({{"s1", Dot{{20, 20, 20, 20}, QColor(Qt::black)}}});
    QImage full = host.grab().toImage();
    EXPECT_EQ(full.pixelColor(30, 30), QColor(Qt::black));
    EXPECT_EQ(full.pixelColor(21, 30).lightness(), QColor(Qt::black).lightness());

    advance(1400ms);
    QImage deep = host.grab().toImage();
    // Fainter at the centre, and the rim now shows only the glow.
    EXPECT_GT(deep.pixelColor(30, 30).lightness(), 50);
    EXPECT_GT(deep.pixelColor(21, 30).lightness(), deep.pixelColor(30, 30).lightness());
}

}  // namespace
