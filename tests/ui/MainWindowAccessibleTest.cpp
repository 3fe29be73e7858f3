/*
 * Checks that a main window losing the activation does not tell assistive technology that it is
 * active. A handler in place of Qt's own records the window's state at each event about its active
 * flag, while the test moves the activation away and back and judges both records separately.
 */
#include "ui/MainWindowAccessible.h"

#include "support/AccessibilityEvents.h"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What the bridge reads when it hears of the main window's activation: the
// window's active state at that moment, which becomes window:activate or
// window:deactivate.
QList<bool>& activeWhenTold()
{
    static QList<bool> told;
    return told;
}

QMainWindow* watched = nullptr;

void recordActivation(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::StateChanged || !watched)
        return;
    // The event tells only that the flag changed and not to which value, so the value is read from
    // the window itself.
    if (!static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active)
        return;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(watched);
    if (event->accessibleInterface() == window)
        activeWhenTold().append(window->state().active);
}

TEST(MainWindowAccessible, LosingTheFocusIsNeverToldAsAnActivation)
{
    quenmar::test::AccessibilityEvents active;
    QMainWindow main;
    quenmar::useMainWindowAccessible(&main);
    QWidget other;
    main.show();
    other.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    watched = &main;
    activeWhenTold().clear();
    const auto previous = QAccessible::installUpdateHandler(recordActivation);

    other.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    const QList<bool> leaving = activeWhenTold();
    activeWhenTold().clear();
    main.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    const QList<bool> coming = activeWhenTold();
    QAccessible::installUpdateHandler(previous);
    watched = nullptr;

    // An empty record would pass the check for a wrong value, so an event has to have come at all.
    ASSERT_FALSE(leaving.isEmpty());
    EXPECT_FALSE(leaving.contains(true));
    ASSERT_FALSE(coming.isEmpty());
    EXPECT_FALSE(coming.contains(false));
}

}  // namespace
