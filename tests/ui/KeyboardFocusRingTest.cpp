#include "ui/ColorTheme.h"
#include "ui/Colors.h"
#include "ui/InstrumentKeyStyle.h"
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

// On a key filled with the accent (the footer's primary "Fertig") or the
// error colour an accent ring vanishes; the ring there stands out against
// the fill in both themes.
TEST_F(KeyboardFocusRingTest, ARingOnAFilledKeyStandsOutAgainstItsFill)
{
    for (const char* theme : {"instrument-dark", "instrument-light"}) {
        applyLook(theme, 1.5);
        for (const quenmar::KeyRole role : {quenmar::KeyRole::primary, quenmar::KeyRole::destructive}) {
            SCOPED_TRACE(std::string(theme) + " role " + std::to_string(int(role)));
            QWidget window;
            window.resize(300, 120);
            auto* key = new quenmar::InstrumentKeyStyle(QStringLiteral("Fertig"), role, false, &window);
            key->move(40, 40);
            key->resize(key->sizeHint());
            key->setFocusPolicy(Qt::TabFocus);
            auto* other = new QLineEdit(&window);
            other->setGeometry(40, 90, 100, 24);
            KeyboardFocusRing::attach(key);
            window.show();
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            const QRect box = key->geometry();
            other->setFocus();
            const QImage before = window.grab().toImage();
            key->setFocus(Qt::TabFocusReason);
            const QImage after = window.grab().toImage();
            // Across the key's left side: where the fill showed before, the
            // ring stands out against it now.
            const QColor fill = before.pixelColor(box.left() + box.width() / 8, box.top() + box.height() / 3);
            double best = 1;
            for (int x = box.left(); x < box.left() + box.width() / 8; ++x) {
                const QPoint at(x, box.center().y());
                if (before.pixelColor(at) == fill)
                    best = std::max(best, quenmar::contrastRatio(after.pixelColor(at), fill));
            }
            EXPECT_GE(best, 3.0) << fill.name().toStdString();
        }
    }
}

}  // namespace
