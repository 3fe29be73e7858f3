/*
 * Paints a loaded bar and checks where its pieces land and which of them survive when the width
 * shrinks, at two scales and in two themes. Each run takes a Look as its parameter, and SetUp()
 * applies it before the test loads and paints. After a paint, the plan tells what the bar chose to
 * show, while regions and sampled pixels tell where it was drawn.
 */
#include "BarFixture.h"

#include "support/QtPrint.h"

#include "statusbar/BarText.h"
#include "ui/PixelGrid.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::BarTest;

struct Look {
    double scale;
    const char* theme;
};

void PrintTo(const Look& look, std::ostream* os)
{
    *os << look.theme << " " << look.scale;
}

class BarDrawingTest : public BarTest, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override { applyLook(GetParam().theme, GetParam().scale); }
};

TEST_P(BarDrawingTest, WideBarShowsEverything)
{
    load();
    const QImage image = paint(1800);
    BarPlan full;
    full.extensions = 3;
    EXPECT_EQ(bar.plan(), full);
    // The plan counts three extension entries, yet two are named here: an entry without an action
    // gets a tooltip but no region.
    EXPECT_EQ(labels(), (QStringList{"Wartende Sessions", "Fertige Sessions trennen", "Update verfügbar",
                                     "Aktives Konto", "Tipp", "Ältere claude-Version", "ci", "git"}));
    EXPECT_EQ(region("Update verfügbar")->value, QStringLiteral("2.4.0"));
    EXPECT_EQ(region("ci")->value, QStringLiteral("grün"));

    // Right to left without overlap, the status piece 6 points from the edge.
    const QRectF status = bar.status().rect;
    EXPECT_NEAR(status.right(), 1800 - 6, 1e-9);
    double left = status.left();
    for (const HitRegion& region : pieceRegions()) {
        EXPECT_LE(region.rect.right(), left + 1e-9) << region.label.toStdString();
        EXPECT_EQ(region.rect.height(), 30 - 2 * onePoint());
        left = region.rect.left();
    }
    EXPECT_GE(left, controlsEnd() + 16);

    const ColorTheme theme = ColorTheme::current();
    EXPECT_EQ(at(image, {4, 4}), theme.panel);
    // The seam's dark line sits two points above the bottom edge.
    EXPECT_NE(at(image, {4, 30 - 2 * onePoint()}), theme.panel);
    EXPECT_EQ(at(image, {status.left() + 3, status.center().y() + 6}),
              theme.dark ? QColor(5, 5, 5) : QColor(13, 13, 12));
    EXPECT_EQ(at(image, {status.left() + 13.5, status.center().y()}), theme.waiting);
}

TEST_P(BarDrawingTest, NarrowerBarsGiveWayInOrder)
{
    load();
    // Starts from the full plan. The widths fall, so each plan is held against the next wider one.
    BarPlan wider;
    wider.extensions = 3;
    for (const double width : {800.0, 560.0, 380.0, 200.0}) {
        paint(width);
        const BarPlan plan = bar.plan();
        EXPECT_LE(plan.extensions, wider.extensions) << width;
        // For bools, <= lets false follow true but not the reverse, so a piece once dropped must
        // not come back at a smaller width. compact runs the other way.
        EXPECT_TRUE(plan.tip <= wider.tip && plan.version <= wider.version && plan.update <= wider.update) << width;
        EXPECT_TRUE(plan.compact >= wider.compact) << width;
        // Extension entries are the first to go: while one is left, the tip, version and update
        // pieces must all still be there.
        if (plan.extensions > 0) {
            EXPECT_TRUE(plan.tip && plan.version && plan.update && !plan.compact) << width;
        }
        // Whatever is drawn keeps clear of the controls unless nothing fits.
        const double drawnLeft = bar.hitRects().isEmpty() ? bar.status().rect.left()
                                                          : bar.hitRects().last().rect.left();
        if (plan.account) {
            EXPECT_GE(drawnLeft, 2 + 16 - 1e-9) << width;
        }
        EXPECT_NEAR(bar.status().rect.right(), width - 6, 1e-9);
        wider = plan;
    }
    EXPECT_EQ(wider.extensions, 0);
    EXPECT_TRUE(wider.compact);
}

INSTANTIATE_TEST_SUITE_P(Looks, BarDrawingTest,
                         ::testing::Values(Look{1, "instrument-dark"}, Look{1.5, "instrument-dark"},
                                           Look{1, "instrument-light"}, Look{1.5, "instrument-light"}),
                         [](const auto& info) {
                             // Cuts the 11 characters of "instrument-" and makes the scale a whole
                             // number, as test names may not hold a hyphen or a dot: 1.5 in the
                             // dark theme becomes "dark_15".
                             return std::string(info.param.theme).substr(11) + "_"
                                    + std::to_string(int(info.param.scale * 10));
                         });

}  // namespace
}  // namespace quenmar
