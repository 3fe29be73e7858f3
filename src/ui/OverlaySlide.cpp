/*
 * Animates a single value between 0 (slid away) and 1 (in place), from which offset and opacity
 * are worked out on demand. Either direction first sets the shown flag of the limit, then records
 * the present value, target, duration and curve. Each beat then computes the value afresh from the
 * clock's time and emits `changed`. Beats come from the shared clock, or from a timer of its own
 * under reduced motion.
 */
#include "ui/OverlaySlide.h"

#include "ui/AnimationClock.h"
#include "ui/OverlayLimit.h"

#include <QPointF>

#include <algorithm>
#include <utility>

namespace quenmar {
namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

}  // namespace

OverlaySlide::OverlaySlide(OverlayLimit& limit, QObject* parent)
    : QObject(parent), m_limit(limit), m_value(limit.shown() ? 1 : 0)
{
    m_fadeTimer.setInterval(AnimationClock::shared().interval());
    connect(&m_fadeTimer, &QTimer::timeout, this, &OverlaySlide::advance);
}

void OverlaySlide::stopBeats()
{
    m_fadeTimer.stop();
    AnimationClock::shared().unsubscribe(this);
}

double OverlaySlide::distance() const
{
    // With a maximum height of 600 and a top inset of 20 the travel is 640, so a value of 0.25
    // puts the content 480 up.
    return m_limit.maxHeight() + 2 * m_limit.topInset();
}

double OverlaySlide::offset() const
{
    if (!m_limit.fill() || m_reduced)
        return 0;
    return (1 - m_value) * distance();
}

double OverlaySlide::opacity() const
{
    if (!m_limit.fill() || !m_reduced)
        return 1;
    return m_value;
}

void OverlaySlide::slideIn(bool reduceMotion)
{
    if (!m_limit.fill() || m_limit.shown())
        return;
    m_limit.setShown(true);
    if (reduceMotion)
        start(1, true, inReducedDuration, QEasingCurve(bezier(0, 0, 0.58, 1)));
    else
        start(1, false, inDuration, bezier(0.2, 0.85, 0.3, 1.0));
}

void OverlaySlide::slideOut(bool reduceMotion, std::function<void()> done)
{
    m_done = std::move(done);
    m_limit.setShown(false);
    if (reduceMotion)
        start(0, true, outReducedDuration, bezier(0.42, 0, 1, 1));
    else
        start(0, false, outDuration, bezier(0.5, 0, 0.8, 0.35));
}

void OverlaySlide::start(double target, bool reduceMotion, std::chrono::milliseconds duration, QEasingCurve curve)
{
    // Starting from the present value lets a run reverse midway without a jump: hidden at 0.6, it
    // goes from 0.6 to 0.
    m_from = m_value;
    m_target = target;
    m_reduced = reduceMotion;
    m_duration = duration;
    m_curve = std::move(curve);
    m_start = AnimationClock::shared().now();
    m_running = true;
    // The run being replaced may have used the other source of beats, so both are stopped before
    // one is chosen.
    stopBeats();
    if (reduceMotion)
        m_fadeTimer.start();
    else
        AnimationClock::shared().subscribe(this, [this] { advance(); });
    emit changed();
}

void OverlaySlide::advance()
{
    if (!m_running)
        return;
    const double elapsed = std::chrono::duration<double>(AnimationClock::shared().now() - m_start).count();
    const double t = std::clamp(elapsed / std::chrono::duration<double>(m_duration).count(), 0.0, 1.0);
    m_value = m_from + (m_target - m_from) * m_curve.valueForProgress(t);
    if (t >= 1) {
        m_value = m_target;
        m_running = false;
        stopBeats();
    }
    emit changed();
    // The callback leaves the member before it runs, so it may itself start a new slide with
    // another callback.
    if (!m_running && m_done)
        std::exchange(m_done, nullptr)();
}

}  // namespace quenmar
