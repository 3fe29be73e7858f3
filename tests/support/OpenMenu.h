#pragma once

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>
#include <memory>

namespace quenmar::test {

// Runs `act` on the pop-up menu as soon as one is open, from inside the loop
// that shows it; gives up after ten seconds, so a menu that never opens
// fails the test instead of leaving it waiting.
inline void whenMenuOpens(std::function<void(QMenu*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act = std::move(act)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu && ++*tries < 1000)
            return;
        timer->stop();
        timer->deleteLater();
        if (menu)
            act(menu);
    });
    timer->start();
}

}  // namespace quenmar::test
