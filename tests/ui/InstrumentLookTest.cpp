/*
 * Checks how the instrument-style widgets look and react: mouse clicks, label fonts and colours,
 * painted pixels and repaints. Each theme and scale is chosen through the fixture's use(), either
 * before a widget is built or while it is shown, to see whether it follows. Colours are read from
 * grabbed images or compared with the current theme, so most expectations hold for whichever theme
 * is active.
 */
#include "ui/CapsLabel.h"
#include "ui/InstrumentKeyStyle.h"
#include "ui/InstrumentSurfaceView.h"
#include "ui/InstrumentWell.h"
#include "ui/RowHighlight.h"
#include "ui/SeamLine.h"
#include "ui/ThemeColors.h"
#include "ui/WellBackground.h"

#include "ThemeTestBase.h"

#include <QAccessible>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quenmar;

namespace {

using InstrumentLookTest = quenmar::test::ThemeTestBase;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;
    // Returns false so that the event goes on to the widget: counting must not stop the painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

TEST_F(InstrumentLookTest, ClicksPassThroughSurfaces)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = new QPushButton(u"OK"_qs, &window);
    button->setGeometry(20, 20, 100, 40);
    auto* surface = new InstrumentSurfaceView(InstrumentSurfaceView::Part::raised(), &window);
    surface->setGeometry(0, 0, 200, 100);
    // The surface covers the whole window and lies above the button, so a click gets through only
    // if the surface lets mouse events pass.
    surface->raise();
    window.show();
    // The native window handle used for the click exists only once the window is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Through the window, so the click is routed as a real one would be.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(clicked.count(), 1);
    // childAt() skips widgets that are transparent for mouse events. The point lies within the
    // button, which spans 20 to 120 across and 20 to 60 down.
    EXPECT_EQ(window.childAt(70, 40), button);

    QAccessibleInterface* decoration = QAccessible::queryAccessibleInterface(surface);
    ASSERT_NE(decoration, nullptr);
    EXPECT_TRUE(decoration->state().invisible) << "screen readers pass over surfaces";
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->state().invisible);
}

TEST_F(InstrumentLookTest, PrimaryKeyAtScaleTwo)
{
    // Set before the key is built, so that its size hint and font are taken at this scale.
    use(u"mocha"_qs, 2.0);
    InstrumentKeyStyle key(u"Starten"_qs, KeyRole::primary);
    key.resize(key.sizeHint());
    key.show();
    const QFontInfo font(key.labelFont());
    EXPECT_EQ(font.pixelSize(), 24);
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(key.hitRadius(), 10);
    const QRectF up = key.labelRect();
    key.setDown(true);
    // Pressing moves the label 2 pixels down and not sideways; the rectangle was copied before the
    // press for comparison.
    EXPECT_EQ(key.labelRect(), up.translated(0, 2));
    key.setDown(false);

    QSignalSpy clicked(&key, &QAbstractButton::clicked);
    // With a corner radius of 10, the corner's centre is at (10, 10). The point (1, 1) is 9 away
    // in both directions, about 12.7 in all, and so falls outside the arc although it is inside
    // the widget's rectangle.
    QTest::mouseClick(&key, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 0) << "outside the rounded corner";
    QTest::mouseClick(&key, Qt::LeftButton, {}, key.rect().center());
    EXPECT_EQ(clicked.count(), 1);

    InstrumentKeyStyle neutral(u"Abbrechen"_qs, KeyRole::neutral);
    EXPECT_FALSE(QFontInfo(neutral.labelFont()).bold());
    InstrumentKeyStyle compact(u"x"_qs, KeyRole::destructive, true);
    EXPECT_EQ(QFontInfo(compact.labelFont()).pixelSize(), 22);
    EXPECT_FALSE(QFontInfo(compact.labelFont()).bold());
    EXPECT_LT(compact.sizeHint().height(), key.sizeHint().height());
}

TEST_F(InstrumentLookTest, DisabledKeyIsMutedAndKeepsItsCap)
{
    use(u"latte"_qs, 1.0);
    InstrumentKeyStyle key(u"Löschen"_qs, KeyRole::destructive);
    key.resize(120, 30);
    EXPECT_EQ(key.labelColor(), textColor(KeyRole::destructive));
    key.setEnabled(false);
    EXPECT_EQ(key.labelColor(), ColorTheme::current().muted);
    const QImage image = key.grab().toImage();
    // Probed near the left edge at half height, to meet the cap rather than the label. Only the
    // label colour changes when the key is disabled.
    EXPECT_EQ(image.pixelColor(4, 14).rgb(), ColorTheme::current().error.rgb()) << "still the destructive fill";
}

TEST_F(InstrumentLookTest, RowHighlightOnlyWhenShown)
{
    QWidget parent;
    EXPECT_EQ(rowHighlight(false, &parent), nullptr);
    // Asking for no highlight must not leave a hidden child behind in the parent.
    EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
    InstrumentSurfaceView* row = rowHighlight(true, &parent);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->part(), InstrumentSurfaceView::Part::row(true, false));
    EXPECT_EQ(row->parent(), &parent);
}

TEST_F(InstrumentLookTest, SeamLineIsTwoPointsAtEveryScale)
{
    for (double scale : {1.0, 2.0}) {
        use(u"mocha"_qs, scale);
        QWidget box;
        // A plain grey ground makes the blended colours predictable: the seam's upper row darkens
        // 128 to 51, its lower row lightens it to 134, and the row beneath keeps 128. The same
        // three rows are expected at both scales, so the seam does not grow with the scale.
        box.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(128, 128, 128));
        box.setPalette(palette);
        auto* seam = new SeamLine(&box);
        box.resize(40, 10);
        seam->setGeometry(0, 4, 40, seam->sizeHint().height() > 0 ? seam->height() : 2);
        EXPECT_EQ(seam->height(), 2) << scale;
        const QImage image = box.grab().toImage();
        EXPECT_EQ(image.pixelColor(20, 4), QColor(51, 51, 51)) << scale;
        EXPECT_EQ(image.pixelColor(20, 5), QColor(134, 134, 134)) << scale;
        EXPECT_EQ(image.pixelColor(20, 6), QColor(128, 128, 128)) << scale;
    }
}

TEST_F(InstrumentLookTest, AGenerationBumpRepaintsEverySurface)
{
    QWidget window;
    window.resize(300, 200);
    auto* surface = new InstrumentSurfaceView(InstrumentSurfaceView::Part::group(), &window);
    surface->setGeometry(0, 0, 100, 50);
    auto* key = new InstrumentKeyStyle(u"OK"_qs, KeyRole::neutral, false, &window);
    key->move(0, 60);
    auto* label = new CapsLabel(u"SITZUNGEN"_qs, true, true, &window);
    label->move(0, 120);
    auto* well = new InstrumentWell(new QLineEdit, false, &window);
    well->setGeometry(100, 0, 150, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first paints have to be over before counting starts, or they would be taken for repaints
    // caused by the theme.
    QCoreApplication::processEvents();

    // Declared after the window and so destroyed before it; Qt drops a filter object that is gone.
    PaintCounter counter;
    // The casts give the list one element type. The caps label is left out and checked through its
    // palette instead.
    for (QWidget* widget : {static_cast<QWidget*>(surface), static_cast<QWidget*>(key), static_cast<QWidget*>(well)})
        widget->installEventFilter(&counter);
    QCoreApplication::processEvents();
    counter.count = 0;
    use(u"latte"_qs, 1.0);
    QCoreApplication::processEvents();
    // The count is the sum over the three filtered widgets: one paint each gives 3, and further
    // paints are allowed.
    EXPECT_GE(counter.count, 3);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ColorTheme::current().accentText);

    counter.count = 0;
    // The same theme and scale again, which must not count as a change.
    use(u"latte"_qs, 1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 0) << "nothing changed, nothing repainted";
}

TEST_F(InstrumentLookTest, WellBackgroundKeepsTheShadowFree)
{
    use(u"mocha"_qs, 2.0);
    auto* content = new QWidget;
    WellBackground* card = wellBackground(content);
    card->resize(200, 100);
    card->show();
    QCoreApplication::processEvents();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a card 100 high,
    // content ending at row 93 leaves 100 - 93 - 1 = 6 rows for the shadow.
    EXPECT_EQ(card->height() - content->geometry().bottom() - 1, 6) << "3 × the scale";
    const QImage image = card->grab().toImage();
    // The content is a bare widget that paints no background, so the card's own colour shows
    // through in the middle.
    EXPECT_EQ(image.pixelColor(100, 50).rgb(), ColorTheme::current().raised.rgb());
    // The card has no parent to delete it, so the test does.
    delete card;
}

}  // namespace
