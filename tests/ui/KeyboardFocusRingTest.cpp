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

// A frame exactly as large as its control, as a settings row's control
// column is, cuts anything drawn outside the control: the ring must show
// whole on all four sides all the same.
TEST_F(KeyboardFocusRingTest, TheWholeRingShowsInsideAControlsTightFrameWhileItHasTheKeyboard)
{
    for (const double scale : {1.0, 1.5}) {
        applyLook("instrument-dark", scale);
        QWidget window;
        window.resize(240, 120);
        auto* frame = new QWidget(&window);
        frame->setGeometry(40, 30, 120, 28);
        auto* field = new QLineEdit(frame);
        field->setGeometry(frame->rect());
        auto* other = new QLineEdit(&window);
        other->setGeometry(40, 80, 120, 24);
        KeyboardFocusRing* ring = KeyboardFocusRing::attach(field);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        EXPECT_EQ(ring->geometry(), field->rect());
        const QColor accent = quenmar::ColorTheme::current().accent;
        const QRect box = frame->geometry();
        const auto edges = [&] {
            const QImage shown = window.grab().toImage();
            return QList<QColor>{shown.pixelColor(box.center().x(), box.top()),
                                 shown.pixelColor(box.center().x(), box.bottom()),
                                 shown.pixelColor(box.left(), box.center().y()),
                                 shown.pixelColor(box.right(), box.center().y())};
        };
        other->setFocus();
        for (const QColor& edge : edges())
            EXPECT_NE(edge, accent) << scale;
        field->setFocus();
        for (const QColor& edge : edges())
            EXPECT_EQ(edge, accent) << scale;

        frame->resize(160, 32);
        field->resize(frame->size());
        EXPECT_EQ(ring->geometry(), field->rect());
        delete field;
        EXPECT_TRUE(window.findChildren<KeyboardFocusRing*>().isEmpty());
    }
}

}  // namespace
