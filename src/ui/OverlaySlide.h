#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quenmar {

class OverlayLimit;

// The slide of a full-window overlay: it comes down from above the window
// into its place, and goes back up when hidden. With reduced motion it
// fades in place instead. A centred overlay does not slide.
class OverlaySlide : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds inDuration{240};
    static constexpr std::chrono::milliseconds inReducedDuration{120};
    static constexpr std::chrono::milliseconds outDuration{180};
    static constexpr std::chrono::milliseconds outReducedDuration{100};

    explicit OverlaySlide(OverlayLimit& limit, QObject* parent = nullptr);

    // How far up the content sits now (0 in place) and how opaque it is.
    double offset() const;
    double opacity() const;
    bool running() const { return m_running; }

    // The content came on screen: slide in unless already in place.
    void slideIn(bool reduceMotion);
    // Slide out; `done` runs once the slide has finished.
    void slideOut(bool reduceMotion, std::function<void()> done);

    // Reads the animation clock and moves the slide on; each beat calls it.
    void advance();

signals:
    void changed();

private:
    void start(double target, bool reduceMotion, std::chrono::milliseconds duration, QEasingCurve curve);
    double distance() const;

    void stopBeats();

    OverlayLimit& m_limit;
    // The shared animation clock stands still while motion is reduced; the
    // fade that replaces the slide then beats on this timer.
    QTimer m_fadeTimer;
    // 1 when in place, 0 when slid away.
    double m_value;
    double m_from = 0;
    double m_target = 0;
    bool m_reduced = false;
    bool m_running = false;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::milliseconds m_duration{0};
    QEasingCurve m_curve;
    std::function<void()> m_done;
};

}  // namespace quenmar
