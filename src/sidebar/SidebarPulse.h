#pragma once

#include "ui/AnimationClock.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quenmar {

// The redraw clock of the tree. While a flash or a slide-in is under way the
// tree takes a frame from the shared animation clock on every beat, then one
// more frame for the rows at rest; otherwise it wakes once a minute so the
// ages stay current. A window out of view is neither drawn nor pruned, and
// nothing wakes for it.
class SidebarPulse : public QObject {
    Q_OBJECT
public:
    using TimePoint = AnimationClock::TimePoint;

    struct Host {
        std::function<bool()> visible;
        // Drops finished animations; answers whether any is left.
        std::function<bool(TimePoint now)> prune;
        std::function<void()> redraw;
    };

    static constexpr std::chrono::seconds agesInterval{60};

    SidebarPulse(QObject* parent, Host host);

    // One step: prune, redraw what needs it, and choose the next wake-up.
    void tick();
    // An animation began, or the window came into view.
    void wake();
    // The window went out of view.
    void sleep();

    bool fast() const { return m_fast; }
    bool framing() const { return m_framing; }
    bool resting() const { return m_rest.isActive(); }

private:
    void pace();
    void frameFromClock(bool on);

    Host m_host;
    TimePoint m_lastFull;
    bool m_wasAnimating = false;
    bool m_fast = false;
    bool m_framing = false;
    QTimer m_rest;
};

}  // namespace quenmar
