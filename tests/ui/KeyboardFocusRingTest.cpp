#include "ui/ColorTheme.h"
#include "ui/KeyboardFocusRing.h"

#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using quenmar::KeyboardFocusRing;

namespace {

using KeyboardFocusRingTest = quenmar::test::UiTest;

TEST_F(KeyboardFocusRingTest, TheRingShowsTwoPointsOutsideWhileTheControlHasTheKeyboard)
{
    applyLook("instrument-dark", 1);
    QWidget window;
    window.resize(200, 100);
    auto* field = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    field->setGeometry(40, 30, 100, 24);
    other->setGeometry(40, 70, 100, 24);
    KeyboardFocusRing* ring = KeyboardFocusRing::attach(field);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    EXPECT_EQ(ring->geometry(), field->geometry().adjusted(-4, -4, 4, 4));
    const QColor accent = quenmar::ColorTheme::current().accent;
    const auto ringPixel = [&] { return window.grab().toImage().pixelColor(field->geometry().center().x(), 27); };
    other->setFocus();
    EXPECT_NE(ringPixel(), accent);
    field->setFocus();
    EXPECT_EQ(ringPixel(), accent);

    field->move(20, 10);
    EXPECT_EQ(ring->geometry(), field->geometry().adjusted(-4, -4, 4, 4));
    delete field;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.findChildren<KeyboardFocusRing*>().isEmpty());
}

}  // namespace
