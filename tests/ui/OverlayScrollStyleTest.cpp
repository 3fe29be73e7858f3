// The overlay scroll bars: thin, over the view's edge, without arrows, in
// the theme's colours, shown only while scrolling or under the pointer.
#include "ui/ColorTheme.h"
#include "ui/OverlayScrollStyle.h"
#include "ui/OverlayScroller.h"

#include "UiFixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

class OverlayScrollStyleTest : public UiTest {
protected:
    OverlayScrollStyleTest()
    {
        applyLook(QStringLiteral("mocha"), 1.0);
        QApplication::setStyle(new OverlayScrollStyle);
        content->setFixedSize(300, 200);
        QPalette palette = area.palette();
        palette.setColor(QPalette::Window, ColorTheme::current().bg);
        content->setAutoFillBackground(true);
        content->setPalette(palette);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(content);
        area.resize(300, 400);
        area.show();
    }
    ~OverlayScrollStyleTest() override { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    QScrollBar& bar() { return *area.verticalScrollBar(); }
    OverlayScroller& scroller() { return *OverlayScroller::of(bar()); }
    // How many pixels of the bar's strip differ from the view's background.
    int thumbPixels()
    {
        const QImage image = area.grab().toImage();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = image.width() - 10; x < image.width(); ++x)
                drawn += image.pixelColor(x, y) != ColorTheme::current().bg ? 1 : 0;
        }
        return drawn;
    }

    QScrollArea area;
    QWidget* content = new QWidget;
};

}  // namespace

TEST_F(OverlayScrollStyleTest, ABarLiesOverTheEdgeOnlyWhenTheContentDoesNotFit)
{
    QApplication::processEvents();
    EXPECT_FALSE(bar().isVisible()) << "the content fits";
    content->setFixedSize(300, 1200);
    QApplication::processEvents();
    ASSERT_TRUE(bar().isVisible());
    // The view keeps its whole width; the thin bar lies over its right edge.
    EXPECT_EQ(area.viewport()->width(), 300);
    EXPECT_EQ(bar().width(), 10);
    EXPECT_EQ(bar().mapTo(&area, bar().rect().bottomRight()).x(), area.width() - 1);

    QStyleOptionSlider option;
    option.initFrom(&bar());
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 800;
    option.pageStep = 400;
    option.sliderPosition = 800;
    option.rect = QRect(0, 0, 10, 400);
    QStyle& style = *bar().style();
    for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(style.subControlRect(QStyle::CC_ScrollBar, &option, arrow, &bar()).isEmpty());
    // A third of the content shows: a third of the bar, at its end.
    const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar());
    EXPECT_EQ(thumb.height(), 133);
    EXPECT_EQ(thumb.bottom(), 399);
}

TEST_F(OverlayScrollStyleTest, ShownWhileScrollingAndUnderThePointerThenGone)
{
    content->setFixedSize(300, 1200);
    QApplication::processEvents();
    ASSERT_TRUE(bar().isVisible());
    EXPECT_FALSE(scroller().isShown());
    EXPECT_EQ(thumbPixels(), 0) << "nothing drawn before any scrolling";

    bar().setValue(300);
    EXPECT_TRUE(scroller().isShown());
    EXPECT_GT(thumbPixels(), 300);
    ASSERT_TRUE(scroller().hideTimer().isActive());
    scroller().lingerOver();
    EXPECT_FALSE(scroller().isShown());
    EXPECT_EQ(thumbPixels(), 0);

    // Under the pointer it stays, and goes a moment after the pointer left.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&bar(), &enter);
    EXPECT_TRUE(scroller().isShown());
    EXPECT_FALSE(scroller().hideTimer().isActive());
    scroller().lingerOver();
    EXPECT_TRUE(scroller().isShown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bar(), &leave);
    EXPECT_TRUE(scroller().isShown());
    ASSERT_TRUE(scroller().hideTimer().isActive());
    scroller().lingerOver();
    EXPECT_FALSE(scroller().isShown());
}

// A view that follows its growing content at the bottom (a terminal
// printing) does not count as scrolling.
TEST_F(OverlayScrollStyleTest, FollowingGrowingContentShowsNoBar)
{
    content->setFixedSize(300, 1200);
    QApplication::processEvents();
    bar().setValue(bar().maximum());
    scroller().lingerOver();
    for (int height : {1300, 1400, 1500}) {
        content->setFixedSize(300, height);
        QApplication::processEvents();
        bar().setValue(bar().maximum());
        EXPECT_FALSE(scroller().isShown()) << height;
    }
    bar().setValue(bar().maximum() - 50);
    EXPECT_TRUE(scroller().isShown());
}

// The thumb is drawn in the theme's text colour over the view.
TEST_F(OverlayScrollStyleTest, TheThumbTakesTheThemesColour)
{
    content->setFixedSize(300, 1200);
    QApplication::processEvents();
    for (const QString& id : {QStringLiteral("mocha"), QStringLiteral("latte")}) {
        SCOPED_TRACE(id.toStdString());
        applyLook(id, 1.0);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, ColorTheme::current().bg);
        content->setPalette(palette);
        bar().setValue(bar().value() == 0 ? 100 : 0);
        const QImage image = area.grab().toImage();
        const QColor inside = image.pixelColor(image.width() - 4, bar().value() == 0 ? 60 : 100);
        const ColorTheme& theme = ColorTheme::current();
        // Between the background and the text colour, nearer the background.
        const auto lightness = [](const QColor& color) { return color.lightnessF(); };
        EXPECT_GT(std::abs(lightness(inside) - lightness(theme.bg)), 0.05);
        EXPECT_LT(std::abs(lightness(inside) - lightness(theme.bg)), std::abs(lightness(theme.fg) - lightness(theme.bg)));
        EXPECT_EQ(lightness(inside) > lightness(theme.bg), lightness(theme.fg) > lightness(theme.bg));
    }
}
