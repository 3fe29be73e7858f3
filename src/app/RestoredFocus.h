#pragma once

#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>

namespace quenmar {

// Makes the first of the restored windows key once all of them are on
// screen. On X11 a window's activation waits until the window is mapped, so
// without this the last window restored takes the focus after the first and
// becomes the current one. Deletes itself when done or after a while.
class RestoredFocus : public QObject {
public:
    static constexpr int giveUpMilliseconds = 5000;

    static void activateFirstOnceShown(const QList<QMainWindow*>& windows);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit RestoredFocus(const QList<QMainWindow*>& windows);
    bool allExposed() const;
    void finish();

    QList<QPointer<QMainWindow>> m_windows;
    bool m_done = false;
};

}  // namespace quenmar
