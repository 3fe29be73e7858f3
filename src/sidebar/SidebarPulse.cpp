/*
 * Drives the tree's redraws from two sources: beats of the shared animation clock while something
 * moves, and a single-shot timer otherwise. Both end in `tick`, which asks the host to prune,
 * redraws if needed, and lets `pace` choose the source of the next step. `wake` and `sleep` switch
 * the cycle on and off as the window comes into view or leaves it.
 */
#include "sidebar/SidebarPulse.h"

#include <algorithm>

namespace quenmar {

SidebarPulse::SidebarPulse(QObject* parent, Host host)
    : QObject(parent), m_host(std::move(host)), m_lastFull(AnimationClock::shared().now())
{
    m_rest.setSingleShot(true);
    m_rest.setTimerType(Qt::CoarseTimer);
    connect(&m_rest, &QTimer::timeout, this, &SidebarPulse::tick);
}

void SidebarPulse::tick()
{
    if (!m_host.visible()) {
        sleep();
        return;
    }
    const TimePoint now = AnimationClock::shared().now();
    const bool animating = m_host.prune(now);
    if (m_wasAnimating || animating) {
        // The frame after the last one shows the rows at rest.
        m_host.redraw();
        // When the last animation ends, `animating` is false while `m_wasAnimating` is still true:
        // this frame is drawn, both flags drop, and `pace` goes back to the timer.
        m_fast = animating;
        m_wasAnimating = animating;
    } else {
        if (now - m_lastFull >= agesInterval) {
            m_host.redraw();
            m_lastFull = now;
        }
        m_wasAnimating = false;
    }
    pace();
}

void SidebarPulse::wake()
{
    if (!m_host.visible())
        return;
    // Without motion there are no frames: the records are dropped at once.
    if (AnimationClock::reduceMotion()) {
        tick();
        return;
    }
    m_rest.stop();
    frameFromClock(true);
}

void SidebarPulse::sleep()
{
    m_fast = false;
    m_wasAnimating = false;
    m_rest.stop();
    frameFromClock(false);
}

void SidebarPulse::pace()
{
    if ((m_fast || m_wasAnimating) && !AnimationClock::reduceMotion()) {
        m_rest.stop();
        frameFromClock(true);
        return;
    }
    frameFromClock(false);
    const auto due = m_lastFull + agesInterval - AnimationClock::shared().now();
    // Rounded up so the timer doesn't aim short of the due time; an overdue redraw waits 0. If the
    // coarse timer still fires early, `tick` draws nothing and the remainder is waited out here.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due);
    m_rest.start(std::max(wait, std::chrono::milliseconds(0)));
}

void SidebarPulse::frameFromClock(bool on)
{
    if (on == m_framing)
        return;
    m_framing = on;
    if (on)
        AnimationClock::shared().subscribe(this, [this] { tick(); });
    else
        AnimationClock::shared().unsubscribe(this);
}

}  // namespace quenmar
