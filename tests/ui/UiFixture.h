#pragma once

#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "sessions/Feedback.h"
#include "ui/AnimationClock.h"
#include "ui/ThemeNotifier.h"

#include "support/ManualClock.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quenmar::test {

// A temporary home whose settings file every accessor uses.
// Theme and scale follow it; animations run on a clock the test moves, and
// motion is reduced only when the test says so.
class UiTest : public ::testing::Test {
protected:
    UiTest()
    {
        ThemeNotifier::instance().applySettings();
        AnimationClock::shared().setClock(&m_clock);
        Feedback::setReduceMotionSource([this] { return m_reduceMotion; });
        Feedback::refreshReduceMotion();
    }
    ~UiTest() override
    {
        AnimationClock::shared().setClock(nullptr);
        Feedback::setReduceMotionSource(nullptr);
    }

    SettingsDefaults& settings() { return *m_store; }
    // Stores the theme and the scale and lets the drawing kit take them.
    static void applyLook(const QString& theme, double scale)
    {
        Settings::setColorTheme(theme);
        Settings::setUIScale(scale);
        ThemeNotifier::instance().applySettings();
    }

    TempHome m_home;
    std::unique_ptr<SettingsDefaults> m_store = std::make_unique<SettingsDefaults>(
        QString::fromStdString((m_home.configHome() / "settings.json").string()));
    SettingsDefaults::Redirect m_redirect{*m_store};
    ManualClock m_clock;
    bool m_reduceMotion = false;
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
