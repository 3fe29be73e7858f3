/*
 * Hands out the time and a shared frame beat to subscribed objects. subscribe and unsubscribe edit
 * the table of frame functions, then updateTimer starts or stops the one timer to match; tick runs
 * the functions. progress turns a start time into a fraction, which easeInOut can bend into a
 * curve.
 */
#include "ui/AnimationClock.h"

#include "sessions/Feedback.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

constexpr double fallbackRefreshRate = 60.0;

QEasingCurve makeEaseInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

AnimationClock& AnimationClock::shared()
{
    // Allocated once and never deleted, so no destructor runs at exit and late callers still find
    // the object.
    static AnimationClock* clock = new AnimationClock;
    return *clock;
}

AnimationClock::AnimationClock()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AnimationClock::tick);
    connect(&Feedback::notifier(), &Feedback::reduceMotionChanged, this, &AnimationClock::updateTimer);
}

void AnimationClock::setClock(const Clock* clock)
{
    // Only the pointer is kept, so a clock passed in must outlive its use here.
    m_clock = clock ? clock : &Clock::system();
}

AnimationClock::TimePoint AnimationClock::now() const
{
    return m_clock->monotonic();
}

void AnimationClock::subscribe(QObject* animation, std::function<void()> frame)
{
    // One watch per object: subscribing again replaces the frame function without a second
    // destroyed connection.
    if (!m_watches.contains(animation))
        m_watches.insert(animation, connect(animation, &QObject::destroyed, this,
                                            [this, animation] { unsubscribe(animation); }));
    m_frames.insert(animation, std::move(frame));
    updateTimer();
}

void AnimationClock::unsubscribe(QObject* animation)
{
    // For an object that never subscribed, take returns an empty connection, which tests false, so
    // the call does nothing harmful.
    if (auto watch = m_watches.take(animation))
        disconnect(watch);
    m_frames.remove(animation);
    updateTimer();
}

std::chrono::milliseconds AnimationClock::interval() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // No screen, or a rate of 1 Hz or less, counts as 60 Hz. 60 Hz gives 16.67, rounded to 17 ms;
    // the lower bound of 1 keeps very high rates from rounding to a zero interval.
    const double rate = screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : fallbackRefreshRate;
    return std::chrono::milliseconds(std::max(1L, std::lround(1000.0 / rate)));
}

bool AnimationClock::reduceMotion()
{
    return Feedback::reduceMotion();
}

double AnimationClock::progress(TimePoint start, std::chrono::nanoseconds duration) const
{
    // Returning early for a zero duration also keeps the division below from dividing by zero.
    if (reduceMotion() || duration.count() <= 0)
        return 1.0;
    const std::chrono::duration<double> elapsed = now() - start;
    // 500 ms into a 2 s animation gives 0.25; a start still in the future gives 0.
    return std::clamp(elapsed / duration, 0.0, 1.0);
}

double AnimationClock::easeInOut(double t)
{
    static const QEasingCurve curve = makeEaseInOut();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

void AnimationClock::tick()
{
    // A frame may subscribe or unsubscribe others or itself, so walk a copy of
    // the keys and hold each function while it runs.
    const QList<QObject*> animations = m_frames.keys();
    // A subscriber added during this beat is not in the copy and gets its first frame on the next
    // one.
    for (QObject* animation : animations) {
        const auto found = m_frames.constFind(animation);
        if (found == m_frames.constEnd())
            continue;
        const std::function<void()> frame = *found;
        frame();
    }
}

void AnimationClock::updateTimer()
{
    // A running timer is left alone, so new subscribers do not restart the beat; the interval is
    // read only when the timer starts.
    const bool wanted = !m_frames.isEmpty() && !reduceMotion();
    if (wanted && !m_timer.isActive())
        m_timer.start(interval());
    else if (!wanted)
        m_timer.stop();
}

}  // namespace quenmar
