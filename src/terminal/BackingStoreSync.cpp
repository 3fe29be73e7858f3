#include "terminal/BackingStoreSync.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace quenmar {

namespace {

// One idle timer a window, living as its child.
QHash<const QWidget*, QTimer*>& timers()
{
    static QHash<const QWidget*, QTimer*> all;
    return all;
}

}  // namespace

void BackingStoreSync::afterPaint(QWidget* window)
{
    static const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!onX || !window)
        return;
    QTimer*& timer = timers()[window];
    if (!timer) {
        timer = new QTimer(window);
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, window, [window] { settle(window); });
        QObject::connect(timer, &QObject::destroyed, [window] { timers().remove(window); });
    }
    if (!timer->isActive())
        timer->start();
}

// Beginning a paint over the whole window is what makes Qt wait for the
// server; nothing is drawn. A window with an alpha channel would have the
// region cleared by it, so it is left to wait at its next paint.
void BackingStoreSync::settle(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    QBackingStore* store = window->backingStore();
    if (!handle || !handle->isExposed() || handle->format().hasAlpha() || !store || store->size() != window->size())
        return;
    const QRegion all(QRect(QPoint(0, 0), window->size()));
    store->beginPaint(all);
    store->endPaint();
}

}  // namespace quenmar
