/*
 * Drives the statistics widgets with hand-made snapshots and compares their texts, columns,
 * pixels, accessible children and reactions to clicks. A test hands a snapshot to a chart or
 * section through its setter and then reads the result back from the widget or, after a click,
 * from the shared model. That model starts from empty sources, so what a section shows comes from
 * the snapshot given to it. Times hang on one fixed `now`, and the fixture sets language, theme
 * and scale before each test because the expected texts and colours depend on them. Charts draw in
 * the background, so pictures are taken through a helper that waits.
 */
#include "StatsTestKit.h"

#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "model/SettingsDefaults.h"
#include "model/UsageCounters.h"
#include "stats/CountersSection.h"
#include "stats/LimitCard.h"
#include "stats/LimitChart.h"
#include "stats/LimitsSection.h"
#include "stats/ProjectList.h"
#include "stats/PromptChart.h"
#include "stats/PromptsSection.h"
#include "stats/RangeButtons.h"
#include "stats/StatsChartKit.h"
#include "stats/StatsModel.h"
#include "stats/StatsView.h"
#include "support/EventLoopWait.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"
#include "ui/Localization.h"
#include "ui/OverlayLimit.h"
#include "ui/ThemeNotifier.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::berlinTime;

// A Wednesday noon three days after the autumn clock change. A week counted back in seconds
// therefore starts at 13:00 on the Wednesday before, not at 12:00.
const double now = berlinTime(2026, 10, 28, 12);

// Compares exactly, so blended pixels at antialiased edges do not count: a colour is found only
// where it was painted at full strength. An empty image holds no colour.
bool holds(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The widget's picture once each chart in it shows its present snapshot: the
// first paint after a change starts the drawing in a pool task.
QImage settledGrab(QWidget& widget)
{
    // findChildren leaves out the widget it is called on, so a chart passed in directly has to be
    // added by hand.
    QList<StatsChart*> charts = widget.findChildren<StatsChart*>();
    if (auto* chart = qobject_cast<StatsChart*>(&widget))
        charts.append(chart);
    // This picture is thrown away. The call is needed because painting is what starts the drawing;
    // without it the wait below would have nothing to wait for.
    widget.grab();
    // A hidden child chart is never painted and so never becomes current; waiting for it would run
    // into the timeout. The widget itself gets no such exemption: a top-level chart that was never
    // shown also counts as hidden and would be skipped unfinished.
    const bool settled = test::waitFor([&] {
        return std::ranges::all_of(charts, [&](StatsChart* chart) {
            return chart->layerCurrent() || (chart != &widget && !chart->isVisibleTo(&widget));
        });
    });
    // A timeout marks the test as failed but does not stop it, so the caller still gets a picture
    // to compare.
    EXPECT_TRUE(settled);
    return widget.grab().toImage();
}

// Member order matters here. The settings file lies in the temporary home and the redirect refers
// to the store, so each must be built after the one it uses. Destruction runs backwards: the hosts
// and the sections inside them go first, while the model they refer to is still alive.
class StatsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts are German and the colours those of the light theme. Scale 1.0 makes
        // logical points and widget pixels the same.
        Localization::apply(Settings::Language::de);
        ThemeNotifier::instance().apply(QStringLiteral("instrument-light"), 1.0);
    }

    // A host that limits its overlay's width, as the overlay panel does.
    QWidget* hostOfWidth(double maxWidth)
    {
        // The host owns the limit as its child and `hosts` owns the host, so `limit` is a plain
        // pointer that must not be deleted. A second call would point it at the newer host. At
        // 1200 the host is wider than the finite limits used here, which leaves the narrowing to
        // the limit.
        auto* host = new QWidget;
        host->resize(1200, 900);
        limit = new OverlayLimit(false, true, host);
        limit->setMaxWidth(maxWidth);
        hosts.emplace_back(host);
        return host;
    }

    test::TempHome home;
    SettingsDefaults store{QString::fromStdString((home.configHome() / "test.json").string())};
    SettingsDefaults::Redirect redirect{store};
    StatsModel model{StatsModel::emptySources()};
    OverlayLimit* limit = nullptr;
    std::vector<std::unique_ptr<QWidget>> hosts;
};

// An empty week of 604'800 seconds up to `now`, for limit charts that get their points separately
// through setAccount.
StatsSnapshot weekSnapshot()
{
    StatsSnapshot snapshot;
    snapshot.range = StatsRange::week;
    snapshot.now = now;
    snapshot.from = now - 604'800;
    return snapshot;
}

// One bucket from 9 to 10 o'clock with three stacked bars, each starting where the one below ends:
// app from 0 to 3, web from 3 to 5 and the unnamed rest from 5 to 6. The bucket thus holds 6
// prompts. The rest has no slot and an empty name, which the tooltip turns into "Andere".
StatsSnapshot snapshotWithBars()
{
    StatsSnapshot snapshot;
    snapshot.range = StatsRange::day;
    snapshot.now = now;
    snapshot.from = now - 86'400;
    const double start = berlinTime(2026, 10, 28, 9);
    const double end = berlinTime(2026, 10, 28, 10);
    snapshot.bars = {{start, end, "app", 0, 0, 3}, {start, end, "web", 1, 3, 5}, {start, end, "", std::nullopt, 5, 6}};
    snapshot.projects = {{"app", 3, 0, start, true}, {"web", 2, 1, start, true}, {"rest", 1, std::nullopt, start, true}};
    snapshot.promptTotal = 12'345;
    return snapshot;
}

// The id also goes into the title, so "a" becomes "Konto a". Without points the account stands for
// one that has no measurement yet.
AccountLimits accountWith(QString id, QList<LimitPoint> points = {})
{
    return {id, "Konto " + id, "5 Std. 20 %", points, {}};
}

TEST_F(StatsViewTest, SlotColours)
{
    const ColorTheme light = ColorTheme::named("instrument-light");
    const ColorTheme dark = ColorTheme::named("instrument-dark");
    ASSERT_FALSE(light.dark);
    ASSERT_TRUE(dark.dark);
    EXPECT_EQ(slotColor(0, light), QColor("#2a78d6"));
    // Slots repeat after seven colours: 7 gives the colour of 0, and 9 below that of 2.
    EXPECT_EQ(slotColor(7, light), slotColor(0, light));
    EXPECT_EQ(slotColor(9, dark), QColor("#199e70"));
    EXPECT_EQ(slotColor(std::nullopt, dark), dark.muted);
    // Slot 5 has one colour for both themes; the other six differ between light and dark.
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_EQ(slotColor(slot, light) == slotColor(slot, dark), slot == 5) << slot;
}

TEST_F(StatsViewTest, LimitColumnsFollowTheOverlayWidth)
{
    const double unlimited = OverlayLimit::unlimited;
    // Arguments are the number of cards, the width and the scale. The width 800 holds two columns
    // at scale 1 but one at 1.5. More columns than cards are not made, and no cards still give one
    // column, so the result can be divided by.
    EXPECT_EQ(LimitsSection::columns(3, 800, 1), 2);
    EXPECT_EQ(LimitsSection::columns(3, unlimited, 1), 3);
    EXPECT_EQ(LimitsSection::columns(3, 300, 1), 1);
    EXPECT_EQ(LimitsSection::columns(3, 800, 1.5), 1);
    EXPECT_EQ(LimitsSection::columns(0, unlimited, 1), 1);

    auto* section = new LimitsSection(hostOfWidth(800));
    StatsSnapshot snapshot;
    snapshot.now = now;
    snapshot.from = now - 604'800;
    snapshot.limits = {accountWith("a"), accountWith("b"), accountWith("c")};
    section->setSnapshot(snapshot);
    section->parentWidget()->show();
    EXPECT_EQ(section->columnCount(), 2);
    // A changed limit must rearrange the cards at once, without a new snapshot being set.
    limit->setMaxWidth(unlimited);
    EXPECT_EQ(section->columnCount(), 3);
    // No measurement: the card says so instead of drawing a chart.
    EXPECT_TRUE(section->cards()[0]->showsEmptyText());
    // isHidden reads the chart's own state, so the answer does not depend on whether its parents
    // are on screen.
    EXPECT_TRUE(section->cards()[0]->chart()->isHidden());
}

// 719 and 720 lie on either side of the switch: the width 720 itself already puts the list beside
// the chart.
TEST_F(StatsViewTest, PromptListMovesBelowTheChartUnder720Points)
{
    auto* section = new PromptsSection(model, hostOfWidth(719));
    section->setSnapshot(snapshotWithBars(), false);
    section->parentWidget()->show();
    EXPECT_FALSE(section->sideBySide());
    limit->setMaxWidth(720);
    EXPECT_TRUE(section->sideBySide());
    limit->setMaxWidth(OverlayLimit::unlimited);
    EXPECT_TRUE(section->sideBySide());
}

TEST_F(StatsViewTest, EmptyPromptTexts)
{
    auto* section = new PromptsSection(model, hostOfWidth(OverlayLimit::unlimited));
    StatsSnapshot snapshot;
    snapshot.now = now;
    snapshot.from = now - 86'400;
    // The second argument says that reading is still going on. With the same empty snapshot it
    // alone decides between the two texts.
    section->setSnapshot(snapshot, true);
    EXPECT_EQ(section->emptyText(), "Transcripts werden gelesen …");
    section->setSnapshot(snapshot, false);
    EXPECT_EQ(section->emptyText(), "Keine Prompts in diesem Zeitraum.");
    // isVisible is false for any child of a window not yet shown, so the check after this line
    // would prove nothing without it.
    section->parentWidget()->show();
    EXPECT_FALSE(section->projectList()->isVisible());
    section->setSnapshot(snapshotWithBars(), false);
    EXPECT_EQ(section->emptyText(), "");
    EXPECT_TRUE(section->projectList()->isVisible());
}

TEST_F(StatsViewTest, PromptTooltipListsTheTopSegmentFirst)
{
    PromptChart chart;
    chart.setSnapshot(snapshotWithBars());
    const double inBucket = berlinTime(2026, 10, 28, 9, 58);  // the free strip at the bucket's end
    // Row 0 is the heading and row 1 the total; the segments follow from the top of the stack
    // down. A value is the segment's own height, so the rest, from 5 to 6, shows 1.
    const QList<TooltipRow> rows = chart.tooltipRows(inBucket);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1].text, "6 Prompts");
    EXPECT_TRUE(rows[1].bold);
    EXPECT_EQ(rows[2].text, "Andere");
    EXPECT_EQ(rows[2].value, "1");
    EXPECT_EQ(rows[3].text, "web");
    EXPECT_EQ(rows[4].text, "app");
    EXPECT_EQ(rows[4].swatch, slotColor(0));
    // 10:01 is past the bucket's end and 8:00 before its start; times with no bucket give no rows
    // at all, not even a heading.
    EXPECT_TRUE(chart.tooltipRows(berlinTime(2026, 10, 28, 10, 1)).isEmpty());
    EXPECT_TRUE(chart.tooltipRows(berlinTime(2026, 10, 28, 8)).isEmpty());
}

// A screen reader hears each bucket with its prompts and each limit with its
// newest value; pressing one shows the tooltip there, as hovering it would.
TEST_F(StatsViewTest, ChartsOfferTheirHoverSpotsToAssistiveTechnology)
{
    PromptChart prompts;
    prompts.resize(600, 190);
    prompts.setSnapshot(snapshotWithBars());
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&prompts);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    // Three bars share the bucket, yet it is one child: the children are the places to hover, not
    // the painted bars.
    ASSERT_EQ(chart->childCount(), 1);
    QAccessibleInterface* bucket = chart->child(0);
    EXPECT_EQ(bucket->text(QAccessible::Name), prompts.tooltipRows(berlinTime(2026, 10, 28, 9, 30)).first().text);
    EXPECT_EQ(bucket->text(QAccessible::Value), "6 Prompts");
    const QList<HitRegion> regions = prompts.hitRegions();
    // Hit regions are in logical points while xOf answers in widget pixels, so the centre is
    // scaled before the two are compared.
    const QPointF inside = regions.first().rect.center() * ThemeNotifier::instance().scale();
    // The result is a pointer into the list that was passed in, so that list has to live as long
    // as the pointer is used.
    EXPECT_EQ(HitRegion::at(regions, regions.first().rect.center()), &regions.first());
    EXPECT_GT(inside.x(), prompts.xOf(berlinTime(2026, 10, 28, 9)) - 1);
    EXPECT_LT(inside.x(), prompts.xOf(berlinTime(2026, 10, 28, 10)) + 1);
    EXPECT_FALSE(prompts.hover());
    // Pressing sets the hover time, and feeding that time back into tooltipRows must lead to the
    // same bucket.
    bucket->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(prompts.hover());
    EXPECT_EQ(prompts.tooltipRows(*prompts.hover())[1].text, "6 Prompts");

    LimitChart limits;
    limits.resize(400, 110);
    limits.setSnapshot(weekSnapshot());
    // Two session points and one weekly point give two children, one per limit. The session child
    // reports 30, the later of its points, not 10.
    limits.setAccount(accountWith("a", {{now - 9'000, 10, LimitKind::session, 0, false},
                                        {now - 7'200, 30, LimitKind::session, 0, false},
                                        {now - 7'000, 60, LimitKind::weekly, 0, false}}));
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(&limits);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->childCount(), 2);
    EXPECT_EQ(card->child(0)->text(QAccessible::Name), "5 Stunden");
    EXPECT_EQ(card->child(0)->text(QAccessible::Value), "30 %");
    EXPECT_EQ(card->child(1)->text(QAccessible::Name), "7 Tage");
    EXPECT_EQ(card->child(1)->text(QAccessible::Value), "60 %");
    card->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The hover time is that of the limit's newest point.
    EXPECT_EQ(limits.hover(), now - 7'000);
}

TEST_F(StatsViewTest, LimitTooltipShowsNearPointsOnly)
{
    LimitChart chart;
    chart.setSnapshot(weekSnapshot());
    chart.setAccount(accountWith("a", {{now - 7'200, 30, LimitKind::session, 0, false},
                                       {now - 7'000, 60, LimitKind::weekly, 0, false}}));
    // Both points are near enough here, 1'200 and 1'000 seconds away. At now - 20'000 they are
    // 12'800 and 13'000 seconds away, and just the heading remains.
    QList<TooltipRow> rows = chart.tooltipRows(now - 6'000);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].text, "5 Stunden");
    EXPECT_EQ(rows[1].value, "30 %");
    EXPECT_EQ(rows[2].text, "7 Tage");
    rows = chart.tooltipRows(now - 20'000);
    EXPECT_EQ(rows.size(), 1);
}

// What the charts paint: bars in their slot colours, a lone point as a dot.
TEST_F(StatsViewTest, ChartsPaintInSlotColours)
{
    PromptChart prompts;
    prompts.resize(600, 190);
    prompts.setSnapshot(snapshotWithBars());
    const QImage bars = settledGrab(prompts);
    EXPECT_TRUE(holds(bars, slotColor(0)));
    EXPECT_TRUE(holds(bars, slotColor(1)));
    // Slot 2 belongs to no bar in the snapshot, so finding it would mean that the colour search
    // matches by accident.
    EXPECT_FALSE(holds(bars, slotColor(2)));

    LimitChart limits;
    limits.resize(600, 110);
    limits.setSnapshot(weekSnapshot());
    // A single point has no second one to draw a line to, so its colour can appear only if the
    // chart draws it as a dot.
    limits.setAccount(accountWith("a", {{now - 90'000, 50, LimitKind::fable, 0, false}}));
    EXPECT_TRUE(holds(settledGrab(limits), slotColor(2)));
}

// A new snapshot is drawn off the main thread; until then the chart keeps
// showing the previous picture instead of an empty frame.
TEST_F(StatsViewTest, ANewSnapshotShowsThePreviousPictureUntilDrawn)
{
    PromptChart chart;
    chart.resize(600, 190);
    chart.setSnapshot(snapshotWithBars());
    // The old picture must be complete first; otherwise there would be nothing to keep showing.
    ASSERT_TRUE(holds(settledGrab(chart), slotColor(1)));

    StatsSnapshot recoloured = snapshotWithBars();
    for (PromptBar& bar : recoloured.bars)
        bar.slot = 3;
    chart.setSnapshot(recoloured);
    // No waiting happens between setting the snapshot and this grab, so the chart has to paint
    // from its old layer.
    EXPECT_FALSE(chart.layerCurrent());
    EXPECT_TRUE(holds(chart.grab().toImage(), slotColor(1)));
    const QImage redrawn = settledGrab(chart);
    EXPECT_TRUE(holds(redrawn, slotColor(3)));
    EXPECT_FALSE(holds(redrawn, slotColor(1)));
}

TEST_F(StatsViewTest, ARowClickMovesTheCursorAndTogglesTheFilter)
{
    auto* section = new PromptsSection(model, hostOfWidth(OverlayLimit::unlimited));
    section->setSnapshot(snapshotWithBars(), false);
    section->parentWidget()->show();
    ProjectList* list = section->projectList();
    // Taken once and used for two clicks, which requires that toggling the filter leaves the rows
    // in place.
    const QPoint second = list->rowRect(1).center();
    QTest::mouseClick(list, Qt::LeftButton, {}, second);
    EXPECT_EQ(model.cursor(), QString("web"));
    EXPECT_EQ(model.filter(), QSet<QString>{"web"});
    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
    EXPECT_EQ(model.filter(), (QSet<QString>{"web", "app"}));
    // The second click on web takes it out of the filter, yet the cursor still moves there: the
    // cursor follows the click, whichever way the filter changes.
    QTest::mouseClick(list, Qt::LeftButton, {}, second);
    EXPECT_EQ(model.cursor(), QString("web"));
    EXPECT_EQ(model.filter(), QSet<QString>{"app"});

    StatsSnapshot filtered = snapshotWithBars();
    filtered.filter = {"app", "web"};
    // The header counts the filter carried by the snapshot, here two projects, although the
    // model's own filter holds one at this point.
    section->setSnapshot(filtered, false);
    EXPECT_EQ(section->listHeader(), "Sortiert: Anzahl 2 gewählt");
}

TEST_F(StatsViewTest, AFreshProfileShowsOnlyTheCounters)
{
    // Nothing has been counted in the test's own settings, so the counters stand at 0 without a
    // date, and the two sections that need data stay hidden.
    StatsView view(model);
    view.resize(1000, 800);
    view.show();
    EXPECT_FALSE(view.limits()->isVisible());
    EXPECT_FALSE(view.prompts()->isVisible());
    EXPECT_EQ(view.counters()->sinceText(), "Noch nichts gezählt.");
    for (const CountersSection::Counter& counter : CountersSection::counters()) {
        EXPECT_EQ(counter.value, 0);
        EXPECT_FALSE(counter.date);
    }
    EXPECT_FALSE(view.counters()->twoColumns());
    // The buttons must not take the keyboard focus away when they are clicked.
    EXPECT_EQ(view.rangeButtons()->focusPolicy(), Qt::NoFocus);
}

TEST_F(StatsViewTest, CountersInGermanAndNarrow)
{
    // The time falls on 3 March 2026, far enough from New Year for the year to be 2026 in every
    // time zone.
    const test::ManualClock clock(std::chrono::system_clock::time_point{std::chrono::seconds{1'772'500'000}});
    UsageCounters::countUsage(UsageCounters::Counter::messages, 12'345, clock);
    UsageCounters::recordConcurrent(4, clock);
    EXPECT_EQ(groupedNumber(12'345), "12.345");
    CountersSection section;
    EXPECT_TRUE(section.sinceText().startsWith("Seit "));
    EXPECT_TRUE(section.sinceText().contains("2026")) << section.sinceText().toStdString();
    const auto counters = CountersSection::counters();
    EXPECT_EQ(counters[0].value, 12'345);
    // The fifth counter carries a date once something is recorded; in a fresh profile no counter
    // has one.
    EXPECT_TRUE(counters[4].date);
    section.resize(260, 300);
    section.show();
    // 260 is narrow enough for two columns, whereas the view 1000 wide in the test before does not
    // use them.
    EXPECT_TRUE(section.twoColumns());
}

TEST_F(StatsViewTest, FooterNamesTheBindingOfTheOverlay)
{
    StatsView bound(model);
    EXPECT_TRUE(bound.footerText().endsWith(HotkeyAction(HotkeyAction::showStats).closeHint()));
    EXPECT_TRUE(bound.footerText().contains("Esc oder ")) << bound.footerText().toStdString();
    auto bindings = Hotkey::currentBindings();
    // A default Hotkey stands for no binding. The second view is built after saving, and its
    // footer then names Esc alone.
    bindings[HotkeyAction::showStats] = Hotkey{};
    Hotkey::saveBindings(bindings);
    StatsView unbound(model);
    EXPECT_TRUE(unbound.footerText().endsWith("Esc schließt"));
}

TEST_F(StatsViewTest, RangeButtonsSetTheRange)
{
    RangeButtons buttons(model);
    // The size hint gives the widget room for its buttons, so the centre of the year button lies
    // where the click can reach it.
    buttons.resize(buttons.sizeHint());
    buttons.show();
    QTest::mouseClick(&buttons, Qt::LeftButton, {}, buttons.buttonRect(StatsRange::year).center().toPoint());
    EXPECT_EQ(model.range(), StatsRange::year);
    EXPECT_EQ(RangeButtons::title(StatsRange::day), "24 Std.");
}

}  // namespace
}  // namespace quenmar

// The thinned curve keeps every column's entry, exit and vertical extent, so
// the stroked band covers the same pixels.
TEST(ColumnOutlineTest, KeepsEachColumnsEndsAndExtremesInOrder)
{
    struct Case {
        const char* name;
        QList<QPointF> points;
        QList<QPointF> expected;
    };
    // Points whose x has the same whole part share a column. In the crowded case, column 3 enters
    // at 5, peaks at 9, dips to 1 and leaves at 4; 6 and 7 in between are dropped, and the rest
    // keep their order. x = 4.0 already opens the next column. In the third case the entry is also
    // the lowest point and the exit the highest, so two points are enough.
    const QList<Case> cases{
        {"one point a column stays", {{0.5, 1}, {1.5, 9}, {2.5, 4}}, {{0.5, 1}, {1.5, 9}, {2.5, 4}}},
        {"a crowded column keeps four",
         {{3.0, 5}, {3.1, 9}, {3.2, 6}, {3.3, 1}, {3.4, 7}, {3.9, 4}, {4.0, 2}},
         {{3.0, 5}, {3.1, 9}, {3.3, 1}, {3.9, 4}, {4.0, 2}}},
        {"extremes at the ends are not doubled", {{7.0, 1}, {7.2, 5}, {7.7, 9}}, {{7.0, 1}, {7.7, 9}}},
        {"nothing", {}, {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(quenmar::columnOutline(test.points), test.expected) << test.name;
}
