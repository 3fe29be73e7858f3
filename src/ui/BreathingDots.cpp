/*
 * Keeps a keyed set of dots and paints them with a scale, opacity and glow computed from the
 * animation clock's time. update compares the new set with the old one and asks the host to
 * repaint only what changed, then followClock subscribes to or leaves the clock. Each beat reaches
 * frame, which repaints the dots if the look has moved on; paint works out the look afresh when
 * the host calls it.
 */
#include "ui/BreathingDots.h"

#include "sessions/Feedback.h"
#include "ui/AnimationClock.h"
#include "ui/ColorTheme.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace quenmar {

namespace {

constexpr double smallestScale = 0.86;
constexpr double faintestOpacity = 0.75;
constexpr double brightestGlow = 0.75;
constexpr double faintestGlow = 0.1;

double lerp(double from, double to, double t)
{
    return from + (to - from) * t;
}

// How far the glow reaches beyond a dot's edge.
double glowRadius()
{
    return 3.0 * currentUIScale();
}

}  // namespace

BreathingDots::BreathingDots(QWidget* host) : QObject(host), m_host(host)
{
    connect(&Feedback::notifier(), &Feedback::reduceMotionChanged, this, &BreathingDots::applyMotionState);
}

// The second half of the cycle runs the first one backwards. A phase of 4900 ms wraps to 2100 ms,
// so t is 1.5 and folds to 0.5; eased, that stays about 0.5, giving scale 0.93, opacity 0.875 and
// glow 0.425.
BreathingDots::Look BreathingDots::breathAt(std::chrono::nanoseconds phase)
{
    const auto cycle = 2 * std::chrono::nanoseconds(halfBreath);
    phase %= cycle;
    // The remainder keeps the sign of the phase, so a negative one is moved up by a cycle.
    if (phase.count() < 0)
        phase += cycle;
    const double half = std::chrono::duration<double>(halfBreath).count();
    double t = std::chrono::duration<double>(phase).count() / half;
    if (t > 1.0)
        t = 2.0 - t;
    const double eased = AnimationClock::easeInOut(t);
    return {lerp(1.0, smallestScale, eased), lerp(1.0, faintestOpacity, eased),
            lerp(brightestGlow, faintestGlow, eased)};
}

BreathingDots::Look BreathingDots::look() const
{
    if (!m_animated)
        return {1.0, 1.0, stillGlow};
    return breathAt(AnimationClock::shared().now().time_since_epoch());
}

void BreathingDots::update(const QHash<QString, Dot>& dots)
{
    if (!m_host)
        return;
    for (auto it = m_dots.begin(); it != m_dots.end();) {
        if (dots.contains(it.key())) {
            ++it;
            continue;
        }
        // Must come before the erase, which destroys the dot whose rectangle is needed to clear
        // its place.
        repaint(*it);
        it = m_dots.erase(it);
    }
    for (auto it = dots.cbegin(); it != dots.cend(); ++it) {
        const auto known = m_dots.constFind(it.key());
        if (known != m_dots.cend() && *known == *it)
            continue;
        // A dot may have moved, so both its old and new areas are repainted. The old one goes
        // first because the insert overwrites it.
        if (known != m_dots.cend())
            repaint(*known);
        m_dots.insert(it.key(), *it);
        repaint(*it);
    }
    // Equal values mean m_animated is out of step with the setting, as on the first update with
    // motion allowed, when both are false.
    if (m_animated == AnimationClock::reduceMotion())
        applyMotionState();
    else
        followClock();
}

void BreathingDots::applyMotionState()
{
    m_animated = !AnimationClock::reduceMotion();
    // Needed when motion is switched off: no more frames arrive, so this is what brings the dots
    // to their still look.
    repaintAll();
    followClock();
}

// Frames only while there is something to breathe.
void BreathingDots::followClock()
{
    AnimationClock& clock = AnimationClock::shared();
    if (m_animated && !m_dots.isEmpty()) {
        // The baseline for frame, which skips repainting while the look equals it, for instance
        // when the clock has not advanced.
        m_shownLook = look();
        clock.subscribe(this, [this] { frame(); });
    } else {
        clock.unsubscribe(this);
    }
}

void BreathingDots::frame()
{
    const Look now = look();
    if (now == m_shownLook)
        return;
    m_shownLook = now;
    repaintAll();
}

QRectF BreathingDots::paintedArea(const Dot& dot) const
{
    // The extra unit leaves room for antialiased edges. This reach has to keep up with the glow
    // drawn in paint.
    const double reach = glowRadius() + 1.0;
    return dot.rect.adjusted(-reach, -reach, reach, reach);
}

void BreathingDots::repaint(const Dot& dot) const
{
    if (m_host)
        m_host->update(paintedArea(dot).toAlignedRect());
}

void BreathingDots::repaintAll() const
{
    for (const Dot& dot : m_dots)
        repaint(dot);
}

void BreathingDots::paint(QPainter& painter) const
{
    // Read once, so the dots of one pass share the same moment.
    const Look now = look();
    const double reach = glowRadius();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Dot& dot : m_dots) {
        const QPointF centre = dot.rect.center();
        const double rx = dot.rect.width() / 2 * now.scale;
        const double ry = dot.rect.height() / 2 * now.scale;
        // A soft shadow of the dot: strongest under it, half at its edge,
        // gone `reach` beyond.
        const double outer = std::max(rx, ry) + reach * now.scale;
        // Guards the division that places the middle stop. For a dot 8 wide at full scale and a UI
        // scale of 1, outer is 7 and that stop lies at 4/7.
        if (outer > 0) {
            QColor glow = dot.color;
            QRadialGradient gradient(centre, outer);
            glow.setAlphaF(float(now.glow * now.opacity));
            gradient.setColorAt(0.0, glow);
            glow.setAlphaF(float(now.glow * now.opacity / 2));
            gradient.setColorAt(std::max(rx, ry) / outer, glow);
            glow.setAlphaF(0.0f);
            gradient.setColorAt(1.0, glow);
            painter.setBrush(gradient);
            painter.drawEllipse(centre, outer, outer);
        }
        QColor fill = dot.color;
        // Multiplied, so a translucent colour stays translucent; the glow above replaces the
        // colour's alpha instead. The fill is drawn after the glow to lie on top of it.
        fill.setAlphaF(float(fill.alphaF() * now.opacity));
        painter.setBrush(fill);
        painter.drawEllipse(centre, rx, ry);
    }
    painter.restore();
}

}  // namespace quenmar
