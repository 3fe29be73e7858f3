/*
 * Renders a split view over a plain red widget and compares single pixels with colours mixed from
 * the current theme, so that whatever the view leaves undrawn shows up as red. The fixture shows
 * the window and puts the divider at 100 before a test starts, and the expected pixels and grab
 * rectangles build on that position. The last test adds a pane and sends real mouse events to
 * check that the strips over the dividers take the drag.
 */
#include "ui/ColorTheme.h"
#include "ui/ThinSplitView.h"
#include "model/Settings.h"

#include "support/QtPrint.h"
#include "UiFixture.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <cmath>

using quenmar::Settings;
using quenmar::ThinSplitView;

namespace {

// Two panes side by side on a red ground, the divider at x = 100.
class ThinSplitViewTest : public quenmar::test::UiTest {
protected:
    ThinSplitViewTest()
    {
        m_ground.resize(300, 120);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::red);
        m_ground.setPalette(palette);
        // Without this a child or window need not fill itself from its palette, and the red the
        // pixel checks look for could be missing.
        m_ground.setAutoFillBackground(true);
        m_split.setParent(&m_ground);
        m_split.setGeometry(0, 0, 300, 120);
        for (int i = 0; i < 2; ++i) {
            auto* pane = new QWidget;
            pane->setMinimumSize(1, 1);
            m_split.addWidget(pane);
        }
        m_ground.show();
        // An ASSERT macro returns from its function, which a constructor does not allow, so a
        // window that never appears is only recorded here.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_ground));
        m_split.moveDivider(0, 100);
    }
    // Grabbing the ground rather than the split view includes the red below it, so translucent
    // parts come out already mixed. Each call renders anew and therefore sees the latest settings.
    QColor at(int x, int y) { return m_ground.grab().toImage().pixelColor(x, y); }

    // `over` at `alpha` above `under`.
    static QColor blend(QColor over, double alpha, QColor under)
    {
        // Black at 0.6 over a red channel of 255 gives 0 × 0.6 + 255 × 0.4 = 102.
        const auto mix = [&](double a, double b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
        return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()), mix(over.blue(), under.blue()));
    }
    static void expectNear(QColor actual, QColor expected, const char* what)
    {
        EXPECT_LE(std::abs(actual.red() - expected.red()), 2) << what;
        EXPECT_LE(std::abs(actual.green() - expected.green()), 2) << what;
        EXPECT_LE(std::abs(actual.blue() - expected.blue()), 2) << what;
    }

    QWidget m_ground;
    // Declared after its parent m_ground and so destroyed first, which takes it out of the
    // parent's children. The other way round, m_ground would try to delete a member that was never
    // allocated on its own.
    ThinSplitView m_split{Qt::Horizontal};
};

TEST_F(ThinSplitViewTest, TheBandIsEngravedAndLeavesTheCornerFree)
{
    ASSERT_EQ(m_split.dividerPosition(0), 100);
    // The strip starts 4 before the divider and is 10 wide, so it covers x = 96 to 105.
    ASSERT_EQ(m_split.grabRects(), QList<QRect>{QRect(96, 0, 10, 120)});
    for (const char* theme : {"mocha", "latte"}) {
        applyLook(theme, 1);
        const auto roles = quenmar::ColorTheme::current();
        const QColor dark = blend(Qt::black, roles.dark ? 0.6 : 0.13, roles.panel);
        const QColor light = blend(Qt::white, roles.dark ? 0.05 : 0.65, roles.panel);
        expectNear(at(100, 60), dark, theme);
        expectNear(at(101, 60), light, theme);
    }

    // The corner covers y = 0 to 15: row 8 lies inside it, and row 16 is the first one where the
    // band is drawn again.
    m_split.setCornerRect(QRect(95, 0, 16, 16));
    expectNear(at(100, 8), Qt::red, "beside the corner nothing is drawn");
    EXPECT_NE(at(100, 16), QColor(Qt::red));
}

TEST_F(ThinSplitViewTest, TheBandTakesTheTilesOpacity)
{
    applyLook("mocha", 1);
    Settings::setTilesOpacity(0.5);
    m_split.update();
    const auto roles = quenmar::ColorTheme::current();
    // The order of mixing matters: the panel colour goes over the red at half strength first, and
    // the two lines then go over that result at their usual strength.
    const QColor band = blend(roles.panel, 0.5, Qt::red);
    expectNear(at(100, 60), blend(Qt::black, 0.6, band), "dark line over the half band");
    expectNear(at(101, 60), blend(Qt::white, 0.05, band), "light line over the half band");
}

TEST_F(ThinSplitViewTest, StripsFollowThePanesAndTakeThePress)
{
    auto* third = new QWidget;
    third->setMinimumSize(1, 1);
    m_split.addWidget(third);
    m_split.refresh();
    QApplication::processEvents();
    EXPECT_EQ(m_split.grabRects().size(), 2);
    const QList<QRect> strips = m_split.grabRects();
    for (const QRect& strip : strips) {
        // childAt returns the topmost child at a point, so getting a widget that is not one of the
        // panes shows that the strip is stacked above them.
        QWidget* hit = m_split.childAt(strip.center());
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->cursor().shape(), Qt::SplitHCursor);
        EXPECT_FALSE(m_split.indexOf(hit) >= 0) << "the strip lies over the panes";
    }
    // The press lands 3 left of the divider and the pointer ends at 60, so the divider has to end
    // at 60 + 3 = 63 and its strip has to start at 63 - 4 = 59.
    quenmar::test::drag(&m_split, {m_split.dividerPosition(0) - 3, 50}, {60, 50});
    EXPECT_EQ(m_split.dividerPosition(0), 63) << "the divider keeps its distance to the pointer";
    EXPECT_EQ(m_split.grabRects().first(), QRect(59, 0, 10, 120));
}

}  // namespace
