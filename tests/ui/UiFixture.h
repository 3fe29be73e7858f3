#pragma once

#include "model/SettingsDefaults.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {

// A temporary home whose settings file every accessor uses.
class UiTest : public ::testing::Test {
protected:
    SettingsDefaults& settings() { return *m_store; }

    TempHome m_home;
    std::unique_ptr<SettingsDefaults> m_store = std::make_unique<SettingsDefaults>(
        QString::fromStdString((m_home.configHome() / "settings.json").string()));
    SettingsDefaults::Redirect m_redirect{*m_store};
};

// A press, a move and a release with the left button, as a user drags;
// each event goes to the widget under the press.
inline void drag(QWidget* view, QPoint from, QPoint to)
{
    QWidget* target = view->childAt(from);
    if (!target)
        target = view;
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const QPointF local = target->mapFrom(view, at);
        QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// A key press and release through the application, as typing does.
inline void type(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

}  // namespace quenmar::test
