// The extensions' footer bar: widths and fitting, bars and gauges on the
// pixel grid, tool tips, clicks and what assistive technology sees, at the
// interface scales 1 and 1.5.
#include "extensionviews/FooterBarView.h"
#include "ui/A11yElement.h"
#include "ui/ColorTheme.h"
#include "ui/MonoFont.h"
#include "ui/TextMeasureCache.h"

#include "ui/UiFixture.h"
#include "support/QtPrint.h"

#include <QAccessible>
#include <QMouseEvent>

#include <cmath>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// The id doubles as the text, so an entry has something to draw from the start and a test sets
// just the field it is about.
FooterItem entry(const QString& id, FooterItem::Align align = FooterItem::Align::left)
{
    FooterItem item;
    item.id = id;
    item.align = align;
    item.text = id;
    return item;
}

// With 40 kept on the right, 100 - 40 - 16 leaves 44 for the left group: 20 + 20 fits, while 25 +
// 20 = 45 loses its second entry. Right entries of 50 + 50 use up the whole width, so even a left
// entry of 10 is dropped.
TEST(FooterFit, RightEntriesFirstThenTheLeftPrefixAfterTheReserve)
{
    struct Case {
        QList<double> left;
        QList<double> right;
        double available;
        // Left entries kept, then right entries kept.
        std::pair<int, int> counts;
    };
    const QList<Case> cases{
        {{}, {}, 100, {0, 0}},
        {{30, 30}, {}, 100, {2, 0}},
        {{30, 30, 50}, {}, 100, {2, 0}},
        // The first left entry that does not fit ends the group, even when a
        // narrower one would.
        {{30, 80, 10}, {}, 100, {1, 0}},
        // Only right entries, too wide together: the first ones go.
        {{}, {40, 40, 40}, 100, {0, 2}},
        {{}, {120}, 100, {0, 0}},
        // Right kept first, then 16 held back before the left group.
        {{20, 20}, {40}, 100, {2, 1}},
        {{25, 20}, {40}, 100, {1, 1}},
        {{10}, {50, 50}, 100, {0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FooterBarView::fitCounts(c.left, c.right, c.available), c.counts) << c.available << " " << c.left.size() << " " << c.right.size();
}

// The parameter is the interface scale. The bar is sized in device pixels, but the rectangles in
// drawn() and tips() are in unscaled units, so a test multiplies by the scale to reach a pixel and
// divides by it to come back.
class FooterBarTest : public UiTest, public ::testing::WithParamInterface<double> {
protected:
    FooterBarTest()
    {
        applyLook("instrument-dark", GetParam());
        // 400 by 22 unscaled units, which at 1.5 makes 600 by 33 pixels.
        bar.resize(int(400 * GetParam()), int(std::round(22 * GetParam())));
        // Records the extension's name with the action, not the entry's id, so entries with equal
        // ids from two extensions stay distinguishable.
        bar.onAction = [this](const QString& name, const QString& action) { clicks << name + u':' + action; };
    }

    // Rendering into an image runs the paint code at once, without a visible window. Tests call
    // this after setEntries() and before they read drawn() or tips().
    QImage draw()
    {
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; clearing it gives pixels the bar leaves
        // unpainted a defined value.
        image.fill(Qt::transparent);
        bar.render(&image);
        return image;
    }

    // Takes a point in the units of drawn(). Only a press is sent, no release, so the action has
    // to run on the press; sendEvent() returns after delivery, so clicks can be checked right
    // away.
    void click(QPointF logical)
    {
        const QPointF at = logical * GetParam();
        QMouseEvent event(QEvent::MouseButtonPress, at, bar.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    }

    FooterBarView bar;
    QStringList clicks;
};

TEST_P(FooterBarTest, EntryWidthsAddMarginsPartsAndSpacing)
{
    FooterItem gauge;
    gauge.id = "g";
    gauge.gauge = 0.5;
    // The margins alone are 20, as the entry without parts shows below, so the gauge accounts for
    // 36.
    EXPECT_EQ(FooterBarView::entryWidth(gauge), 56);

    FooterItem labelled;
    labelled.id = "l";
    labelled.label = "CPU";
    labelled.bars = {0.1, 0.5, 0.9};
    const double labelWidth = std::ceil(TextMeasureCache::advance(monoFont(false, 11), "CPU"));
    // Margins 20, the label rounded up to a whole unit, 5 between the two parts, and 11 for three
    // bars: two steps of 4 plus a last bar 3 wide.
    EXPECT_EQ(FooterBarView::entryWidth(labelled), 20 + labelWidth + 5 + 11);

    FooterItem empty;
    empty.id = "e";
    empty.text = "";
    EXPECT_EQ(FooterBarView::entryWidth(empty), 20);
    EXPECT_EQ(FooterBarView::parts(empty).size(), 0);
}

TEST_P(FooterBarTest, OverflowingRightEntriesLoseTheirFirstAndKeepTheLastAtTheEdge)
{
    QList<FooterEntry> entries;
    // Twelve entries are meant to be too wide for 400 units. The assertion on the count below
    // confirms it, as otherwise nothing would be dropped and the test would prove little.
    for (int i = 0; i < 12; ++i)
        entries << FooterEntry{"ext", entry(QStringLiteral("right-%1").arg(i), FooterItem::Align::right)};
    bar.setEntries(entries);
    draw();
    ASSERT_FALSE(bar.drawn().isEmpty());
    ASSERT_LT(bar.drawn().size(), 12);
    const double width = bar.width() / GetParam();
    // Drawn from the last to the first.
    EXPECT_EQ(bar.drawn().first().item.id, "right-11");
    // The gap at the edge is 2 device pixels, not 2 units: at scale 1.5 the entry ends at 400 -
    // 1.33.
    EXPECT_NEAR(bar.drawn().first().rect.right(), width - 2 / GetParam(), 1e-9);
    EXPECT_GE(bar.drawn().last().rect.left(), 0);
}

TEST_P(FooterBarTest, BarsAndGaugeFillFromTrackToValue)
{
    FooterItem item;
    item.id = "load";
    item.bars = {0, 1};
    item.gauge = 0;
    bar.setEntries({{"ext", item}});
    const QImage image = draw();
    const double s = GetParam();
    const QRectF rect = bar.drawn().first().rect;
    const double m = rect.center().y();
    const QColor full = ColorTheme::current().sub;
    // Works out to x * s + 0.5 before truncation, which picks the nearest pixel and keeps a
    // product such as 17.9999 from landing one pixel too low.
    const auto at = [&](double x, double y) { return image.pixelColor(int((x + 0.5 / s) * s), int((y + 0.5 / s) * s)); };
    // Skips the left margin, half of the 20 that entryWidth() adds. The samples then sit 1 unit
    // inside a bar, away from its edge.
    const double x = rect.left() + 10;
    // Value 0: only the track at the top of the first bar; value 1 fills the second to its top.
    const QColor emptyTop = at(x + 1, m - 4.5);
    const QColor fullTop = at(x + 4 + 1, m - 4.5);
    EXPECT_NE(emptyTop, fullTop);
    EXPECT_EQ(fullTop, full);
    EXPECT_EQ(at(x + 1, m + 4), emptyTop);  // value 0 is track all the way down
    // The gauge at 0 is all track.
    EXPECT_NE(at(x + 8 + 5 + 1, m), full);
    // Both samples lie past the bars and the spacing, near the two ends of the 36 wide gauge, so
    // equal colours mean no part at the left is filled.
    EXPECT_EQ(at(x + 8 + 5 + 1, m), at(x + 8 + 5 + 34, m));
}

TEST_P(FooterBarTest, ToolTipsAreTheTipOrTheNameAndDisplayName)
{
    FooterItem plain = entry("plain");
    FooterItem tipped = entry("tipped");
    // The markup has to come back character for character, neither escaped nor stripped.
    tipped.tip = "<b>Genau dies</b>";
    bar.setEntries({{"one", plain}, {"two", tipped}});
    draw();
    ASSERT_EQ(bar.tips().size(), 2);
    EXPECT_EQ(bar.tips()[0].text, "one: plain");
    EXPECT_EQ(bar.tips()[1].text, "<b>Genau dies</b>");
    const double s = GetParam();
    // toolTipAt() expects widget pixels, whereas the stored rectangles are unscaled.
    EXPECT_EQ(bar.toolTipAt(bar.tips()[1].rect.center() * s), "<b>Genau dies</b>");
    // Both entries are on the left, so the right end of the bar belongs to none.
    EXPECT_EQ(bar.toolTipAt(QPointF(bar.width() - 1, 5)), "");
    // Redrawing the same tips registers nothing again.
    const int registrations = bar.toolTipRegistrations();
    draw();
    EXPECT_EQ(bar.toolTipRegistrations(), registrations);
}

TEST_P(FooterBarTest, ClicksReachOnlyEntriesWithAnAction)
{
    FooterItem quiet = entry("quiet");
    // Two extensions use the same id and action here; the recorded names show that each click
    // reaches its own extension.
    FooterItem first = entry("same");
    first.action = "act";
    FooterItem second = entry("same");
    second.action = "act";
    second.align = FooterItem::Align::right;
    bar.setEntries({{"a", quiet}, {"b", first}, {"c", second}});
    draw();
    // Guards the indexing below, which relies on the left group coming before the right one.
    ASSERT_EQ(bar.drawn().size(), 3);
    click(bar.drawn()[0].rect.center());
    EXPECT_TRUE(clicks.isEmpty());
    click(bar.drawn()[1].rect.center());
    click(bar.drawn()[2].rect.center());
    EXPECT_EQ(clicks, QStringList({"b:act", "c:act"}));
}

// The entries go in as text, then button, and come out the other way round. A text's name joins
// label and text, while its value is the text alone.
TEST_P(FooterBarTest, AccessibilityGivesButtonsThenTexts)
{
    FooterItem quiet = entry("quiet");
    quiet.label = "Last";
    FooterItem acting = entry("acting");
    acting.action = "go";
    bar.setEntries({{"a", quiet}, {"b", acting}});
    draw();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->text(QAccessible::Name), "Statusleiste der Extensions");
    EXPECT_EQ(face->role(), QAccessible::Grouping);
    ASSERT_EQ(face->childCount(), 2);
    EXPECT_EQ(face->child(0)->role(), QAccessible::Button);
    EXPECT_EQ(face->child(0)->text(QAccessible::Name), "acting");
    EXPECT_EQ(face->child(1)->role(), QAccessible::StaticText);
    EXPECT_EQ(face->child(1)->text(QAccessible::Name), "Last quiet");
    EXPECT_EQ(face->child(1)->text(QAccessible::Value), "quiet");
    // Pressing through the accessibility interface ends in the same onAction callback as a mouse
    // click.
    face->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, QStringList({"b:go"}));
}

// The comparison covers an entry's contents and its extension: a gauge added under the same id, or
// the same item from another extension, counts as a change.
TEST_P(FooterBarTest, SameEntriesLeaveTheBarAlone)
{
    const QList<FooterEntry> entries{{"a", entry("x")}};
    bar.setEntries(entries);
    EXPECT_TRUE(FooterBarView::sameEntries(bar.entries, entries));
    FooterItem changed = entry("x");
    changed.gauge = 0.5;
    EXPECT_FALSE(FooterBarView::sameEntries(bar.entries, {{"a", changed}}));
    EXPECT_FALSE(FooterBarView::sameEntries(bar.entries, {{"b", entry("x")}}));
}

// Runs each test above once per scale; at 1.5 unscaled positions can fall between pixels.
INSTANTIATE_TEST_SUITE_P(Scales, FooterBarTest, ::testing::Values(1.0, 1.5));

}  // namespace
