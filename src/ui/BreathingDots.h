#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <chrono>

class QPainter;

namespace quenmar {

// The status dots of working sessions breathe: they shrink and fade a little
// and grow back, with a coloured glow. Every dot of the application breathes
// in step, because the phase comes from the animation clock's time alone.
// With reduced motion the dots stand still with a steady glow.
//
// The host hands over the dots that breathe now before it paints, and paints
// them over its own drawing (its child widgets come on top by themselves).
class BreathingDots : public QObject {
    Q_OBJECT
public:
    struct Dot {
        QRectF rect;  // in the host's coordinates (view points)
        QColor color;
        bool operator==(const Dot&) const = default;
    };

    // The look of a dot at one moment.
    struct Look {
        double scale = 1.0;
        double opacity = 1.0;
        double glow = 0.55;  // the glow's opacity
        bool operator==(const Look&) const = default;
    };

    // One breath in, one out: 1.4 s each, eased, reversing.
    static constexpr std::chrono::milliseconds halfBreath{1400};
    static constexpr double stillGlow = 0.55;

    explicit BreathingDots(QWidget* host);

    void update(const QHash<QString, Dot>& dots);
    void paint(QPainter& painter) const;

    const QHash<QString, Dot>& dots() const { return m_dots; }
    bool animated() const { return m_animated; }
    // The look now: the breath's phase, or standing still.
    Look look() const;
    // The breath at `phase` into the cycle (taken modulo a full breath).
    static Look breathAt(std::chrono::nanoseconds phase);

private:
    void applyMotionState();
    void frame();
    void followClock();
    void repaint(const Dot& dot) const;
    void repaintAll() const;
    QRectF paintedArea(const Dot& dot) const;

    QPointer<QWidget> m_host;
    QHash<QString, Dot> m_dots;
    bool m_animated = false;
    Look m_shownLook;
};

}  // namespace quenmar
