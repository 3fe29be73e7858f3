/*
 * Listens for the expose events of the restored windows and raises the front one when none is left
 * hidden; a timer ends the wait if that never happens.
 */
#include "app/RestoredFocus.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace quenmar {

void RestoredFocus::activateOnceShown(const QList<QMainWindow*>& windows, QMainWindow* front)
{
    if (windows.size() < 2)
        return;
    new RestoredFocus(windows, front);
}

RestoredFocus::RestoredFocus(const QList<QMainWindow*>& windows, QMainWindow* front) : m_front(front)
{
    for (QMainWindow* window : windows) {
        m_windows.append(window);
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(this);
    }
    QTimer::singleShot(giveUpMilliseconds, this, [this] { deleteLater(); });
    if (allExposed())
        QTimer::singleShot(0, this, [this] { finish(); });
}

bool RestoredFocus::allExposed() const
{
    for (const QPointer<QMainWindow>& window : m_windows) {
        // A window destroyed meanwhile no longer counts, but one without a native handle does, so
        // the wait goes on.
        if (window && (!window->windowHandle() || !window->windowHandle()->isExposed()))
            return false;
    }
    return true;
}

bool RestoredFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && allExposed())
        QTimer::singleShot(0, this, [this] { finish(); });
    return QObject::eventFilter(watched, event);
}

void RestoredFocus::finish()
{
    // Several expose events can each queue a finish before the first one runs; only that first one
    // raises the window.
    if (m_done)
        return;
    m_done = true;
    if (m_front) {
        m_front->raise();
        m_front->activateWindow();
    }
    deleteLater();
}

}  // namespace quenmar
