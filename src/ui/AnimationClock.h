#pragma once

#include "core/Clock.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quenmar {

// The one clock behind every animation of the drawn views (breathing dots,
// fades, spinners, border colours). Its timer beats at the screen's refresh
// rate, and only while some animation has asked for frames and the desktop
// does not ask for reduced motion; otherwise nothing wakes the process.
// Animations read the time from here, so tests move it by hand.
class AnimationClock : public QObject {
    Q_OBJECT
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static AnimationClock& shared();

    // Tests move time with a clock of their own; nullptr goes back to the
    // real one.
    void setClock(const Clock* clock);
    TimePoint now() const;

    // `animation` gets `frame` on every beat until it unsubscribes or is
    // destroyed. Subscribing again replaces its frame function.
    void subscribe(QObject* animation, std::function<void()> frame);
    void unsubscribe(QObject* animation);
    bool isRunning() const { return m_timer.isActive(); }
    std::chrono::milliseconds interval() const;

    // With reduced motion every animation shows its end state at once.
    static bool reduceMotion();
    // How far an animation that began at `start` has come, 0 … 1; always 1
    // with reduced motion.
    double progress(TimePoint start, std::chrono::nanoseconds duration) const;
    // The usual ease-in-out: the cubic Bézier (0.42, 0, 0.58, 1), t in 0 … 1.
    static double easeInOut(double t);

    // One beat: every subscriber draws its next frame.
    void tick();

private:
    AnimationClock();
    void updateTimer();

    const Clock* m_clock = &Clock::system();
    QTimer m_timer;
    QHash<QObject*, std::function<void()>> m_frames;
    QHash<QObject*, QMetaObject::Connection> m_watches;
};

}  // namespace quenmar
