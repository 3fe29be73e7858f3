/*
 * Decides when a scroll bar is visible: a real scroll or the pointer entering shows it, and a
 * single-shot timer hides it after a pause. Only flags change here; a change of the shown flag
 * repaints the bar, and the style reads them.
 */
#include "ui/OverlayScroller.h"

#include <QEvent>
#include <QScrollBar>

namespace quenmar {

OverlayScroller::OverlayScroller(QScrollBar& bar) : QObject(&bar), m_bar(bar), m_maximum(bar.maximum())
{
    setObjectName(QStringLiteral("overlayScroller"));
    m_hide.setSingleShot(true);
    m_hide.setInterval(lingerMs);
    connect(&m_hide, &QTimer::timeout, this, &OverlayScroller::lingerOver);
    connect(&bar, &QScrollBar::valueChanged, this, &OverlayScroller::scrolled);
    bar.installEventFilter(this);
}

OverlayScroller* OverlayScroller::of(const QScrollBar& bar)
{
    return bar.findChild<OverlayScroller*>(QStringLiteral("overlayScroller"), Qt::FindDirectChildrenOnly);
}

void OverlayScroller::scrolled(int value)
{
    // A view that follows its growing content (a terminal at its bottom
    // line) moves its value with every new line; that is no scrolling.
    const bool following = value == m_bar.maximum() && m_bar.maximum() != m_maximum;
    // At a maximum of 100, a jump to 101 along with a new maximum of 101 counts as following; the
    // next move back to 90 shows the bar.
    m_maximum = m_bar.maximum();
    if (following)
        return;
    show();
    lingerThenHide();
}

void OverlayScroller::lingerOver()
{
    if (m_hovered || !m_shown)
        return;
    m_shown = false;
    m_bar.update();
}

void OverlayScroller::show()
{
    if (m_shown)
        return;
    m_shown = true;
    m_bar.update();
}

void OverlayScroller::lingerThenHide()
{
    // Starting again restarts the wait, so the bar stays during a steady scroll.
    if (!m_hovered)
        m_hide.start();
}

bool OverlayScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_bar && event->type() == QEvent::Enter) {
        m_hovered = true;
        m_hide.stop();
        show();
    } else if (watched == &m_bar && event->type() == QEvent::Leave) {
        m_hovered = false;
        lingerThenHide();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quenmar
