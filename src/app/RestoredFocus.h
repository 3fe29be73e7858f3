#pragma once

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

namespace quenmar {

// Makes the window that was in front at the last quit key once all the
// restored windows are on screen. On X11 a window's activation waits until
// the window is mapped, so without this the last window restored takes the
// focus after the chosen one and becomes the current one. Deletes itself
// when done or after a while.
class RestoredFocus : public QObject {
public:
    static constexpr int giveUpMilliseconds = 5000;

    static void activateOnceShown(const QList<QMainWindow*>& windows, QMainWindow* front);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RestoredFocus(const QList<QMainWindow*>& windows, QMainWindow* front);
    bool allExposed() const;
    void finish();

    QList<QPointer<QMainWindow>> m_windows;
    QPointer<QMainWindow> m_front;
    bool m_done = false;
};

}  // namespace quenmar
