/*
 * Follows a model of groups and sessions through the tree: which rows it becomes, where they
 * stand, and which of them are painted again after a change. Tests set plain fields such as the
 * grouping, the sort, the collapsed ids or the renderer, and then call sidebarUpdate, which
 * rebuilds rows and offsets and asks for the repaints. Offsets and row rectangles are in unscaled
 * units, while widget heights and painted regions are in pixels. Repaint tests show the widget
 * first, process events after the change, and only then look at the paint counter.
 */
#include "SidebarFixture.h"

#include "sidebar/ClassicSidebarRenderer.h"
#include "sidebar/CompactSidebarRenderer.h"
#include "sidebar/GroupHeaderLayout.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

// Two groups, four sessions, and one id in group A without a session.
struct Model {
    QList<Group> groups{makeGroup(u"ga"_qs, u"Zeta"_qs, {u"a1"_qs, u"ghost"_qs, u"a2"_qs}),
                        makeGroup(u"gb"_qs, u"Alpha"_qs, {u"b1"_qs, u"b2"_qs})};
    // Names and times are chosen so that the orders differ: by time a2, b1, b2, a1, by name a2,
    // b2, b1, a1. By status the flat order equals that by name, so the grouped cases are the ones
    // that tell these two sorts apart.
    QList<Session> sessions{makeSession(u"a1"_qs, u"delta"_qs, 1000), makeSession(u"a2"_qs, u"alpha"_qs, 4000, u"waiting"_qs),
                            makeSession(u"b1"_qs, u"charlie"_qs, 3000, u"running"_qs),
                            makeSession(u"b2"_qs, u"bravo"_qs, 2000, u"error"_qs)};
};

QStringList rowIds(const SidebarView& view)
{
    QStringList ids;
    for (const auto& row : view.rows())
        ids.append(row.id());
    return ids;
}

struct RowCase {
    const char* name;
    bool grouped;
    SidebarSort::Mode sort;
    bool collapseA;
    QStringList expected;
};

// Found by GoogleTest through the argument's type; a failure then prints the case's name instead
// of its raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class SidebarRows : public SidebarFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(SidebarRows, FollowGroupingSortAndCollapsing)
{
    const RowCase& c = GetParam();
    Model model;
    view.grouped = c.grouped;
    view.sort = c.sort;
    // Set for each case, but expected to matter only in the flat list with sorting off. There a2
    // (4000) and b1 (3000) are not in it and lead, newest first, followed by b2 and a1 as saved.
    view.flatOrder = {u"b2"_qs, u"a1"_qs};
    // In the flat list the collapsed group must hide nothing, which the flat cases check by
    // expecting the same rows with and without it.
    if (c.collapseA)
        view.collapsed.insert(u"ga"_qs);
    view.sidebarUpdate(model.groups, model.sessions);
    EXPECT_EQ(rowIds(view), c.expected);
    // Offsets and rows are read by the same index, so there must be exactly one offset per row.
    ASSERT_EQ(view.rowOffsets().size(), view.rows().size());
}

using M = SidebarSort::Mode;
// Row ids carry a prefix for their kind, so a group and a session with the same id remain
// different rows.
const QString gA = u"g:ga"_qs, gB = u"g:gb"_qs, a1 = u"s:a1"_qs, a2 = u"s:a2"_qs, b1 = u"s:b1"_qs, b2 = u"s:b2"_qs;

// The last argument turns the case's name into the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SidebarRows,
    ::testing::Values(RowCase{"grouped_off", true, M::off, false, {gA, a1, a2, gB, b1, b2}},
                      RowCase{"grouped_off_collapsed", true, M::off, true, {gA, gB, b1, b2}},
                      RowCase{"grouped_alpha", true, M::alpha, false, {gB, b2, b1, gA, a2, a1}},
                      RowCase{"grouped_alpha_collapsed", true, M::alpha, true, {gB, b2, b1, gA}},
                      RowCase{"grouped_status", true, M::status, false, {gA, a2, a1, gB, b2, b1}},
                      RowCase{"grouped_status_collapsed", true, M::status, true, {gA, gB, b2, b1}},
                      // Flat, sort off: ids missing from the saved order first, newest first.
                      RowCase{"flat_off", false, M::off, false, {a2, b1, b2, a1}},
                      RowCase{"flat_off_collapsed", false, M::off, true, {a2, b1, b2, a1}},
                      RowCase{"flat_alpha", false, M::alpha, false, {a2, b2, b1, a1}},
                      RowCase{"flat_alpha_collapsed", false, M::alpha, true, {a2, b2, b1, a1}},
                      RowCase{"flat_status", false, M::status, false, {a2, b2, b1, a1}},
                      RowCase{"flat_status_collapsed", false, M::status, true, {a2, b2, b1, a1}}),
    [](const auto& info) { return std::string(info.param.name); });

using SidebarTree = SidebarFixture;

TEST_F(SidebarTree, RowsStackFromTheTopInsetWithGapsBeforeLaterGroups)
{
    Model model;
    view.sidebarUpdate(model.groups, model.sessions);
    // Classic: group 38, session 24, gap 6, top 6.
    const QList<std::pair<double, double>> expected{{6, 38}, {44, 24}, {68, 24}, {98, 38}, {136, 24}, {160, 24}};
    // The second group shows the gap: its predecessor ends at 68 + 24 = 92, and 6 more make 98.
    // The first group gets none, only the inset. The lengths are asserted first because the loop
    // indexes both lists.
    ASSERT_EQ(view.rowOffsets().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(view.rowOffsets()[i].y, expected[i].first) << i;
        EXPECT_EQ(view.rowOffsets()[i].height, expected[i].second) << i;
    }
    EXPECT_EQ(view.rowRect(0), QRectF(0, 6, 260, 38));
    // An index outside the rows, on either side, gives an empty rectangle, so callers can pass a
    // stale one.
    EXPECT_EQ(view.rowRect(6), QRectF());
    EXPECT_EQ(view.rowRect(-1), QRectF());

    view.renderer = SidebarRenderer::forStyle(SidebarRenderer::Style::compact);
    view.sidebarUpdate(model.groups, model.sessions);
    // Compact has no gap before a later group: inset, group and two sessions add up to 72.
    EXPECT_EQ(view.rowOffsets()[3].y, 4 + 24 + 22 + 22);
    EXPECT_EQ(view.rowOffsets()[3].height, 24);
}

TEST_F(SidebarTree, HeightIsRoundedUpAtTheScaleAndNeverBelowTheColumn)
{
    use(u"mocha"_qs, 1.5);
    QWidget column;
    column.resize(260, 50);
    // Owned by its parent, which deletes it at the end of the test. The parent also sets the least
    // height the tree may take.
    auto* tree = new SidebarView(&column);
    tree->renderer = SidebarRenderer::forStyle(SidebarRenderer::Style::compact);
    // Four compact group rows from the top inset 4 end at 100.
    QList<Group> groups;
    for (int i = 0; i < 4; ++i)
        groups.append(makeGroup(u"g%1"_qs.arg(i), u"G"_qs, {}));
    tree->sidebarUpdate(groups, {});
    // Still in units: 4 + 4 × 24 = 100. The margin of 6 below the last row and the scale come in
    // only with the widget's height.
    ASSERT_EQ(tree->rowOffsets().last().y + tree->rowOffsets().last().height, 100);
    EXPECT_EQ(tree->height(), 159);  // ⌈106 × 1.5⌉

    // No rows: the top inset and the margin, but never less than the column.
    tree->sidebarUpdate({}, {});
    // The content alone would need 15 pixels, so the column's 50 decide; with the column at 5, the
    // content decides.
    EXPECT_EQ(tree->height(), 50);
    column.resize(260, 5);
    tree->sidebarUpdate({}, {});
    EXPECT_EQ(tree->height(), 15);  // ⌈(4 + 6) × 1.5⌉
}

TEST_F(SidebarTree, OneStatusChangeRepaintsOnlyItsRowScaled)
{
    use(u"mocha"_qs, 1.5);
    Model model;
    view.sidebarUpdate(model.groups, model.sessions);
    showView();
    model.sessions[2].rawStatus = u"idle"_qs;  // b1, the fifth row
    view.sidebarUpdate(model.groups, model.sessions);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    const QRectF row = view.rowRect(4);
    // The row starts at 136 and is 24 high, so at 1.5 the painted strip starts at pixel 204 and is
    // 36 high. Rounding goes outwards, so that no edge of a row with a fractional position is left
    // unpainted.
    const QRect expected = QRectF(row.x() * 1.5, row.y() * 1.5, row.width() * 1.5, row.height() * 1.5).toAlignedRect();
    EXPECT_EQ(paints.region, QRegion(expected));

    // The same model again repaints nothing.
    paints.reset();
    view.sidebarUpdate(model.groups, model.sessions);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
}

TEST_F(SidebarTree, MessagesMakeEverySessionRowTallerAndRepaintAll)
{
    Model model;
    view.resize(260, 10);
    view.sidebarUpdate(model.groups, model.sessions);
    showView();
    // A copy taken before the change, as the next update replaces the offsets.
    const QList<SidebarView::RowOffset> before = view.rowOffsets();
    view.showMessages = true;
    view.sidebarUpdate(model.groups, model.sessions);
    QApplication::processEvents();
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(view.rowOffsets()[i].height, before[i].height + (view.rows()[i].isSession() ? 16 : 0)) << i;
    // Taller rows push down what follows them, so painting only the changed rows would leave old
    // pixels behind.
    EXPECT_EQ(paints.region, QRegion(view.rect()));
}

TEST_F(SidebarTree, ALayoutChangeInATallColumnRepaintsAll)
{
    QWidget column;
    // The column is taller than the content in both steps, so the tree keeps its 600 and no resize
    // causes a repaint. The full repaint must then come from the changed layout itself.
    column.resize(260, 600);
    auto* tree = new SidebarView(&column);
    Model model;
    tree->sidebarUpdate(model.groups, model.sessions);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    // The tree under test is not the fixture's view, so it needs a counter of its own.
    PaintCounter counter(tree);
    counter.settle();
    ASSERT_EQ(tree->height(), 600);
    // The steps add up: the second one switches the look with the message lines already on.
    for (auto step : {std::function<void()>([&] { tree->showMessages = true; }),
                      std::function<void()>([&] { tree->renderer = SidebarRenderer::forStyle(SidebarRenderer::Style::compact); })}) {
        counter.reset();
        step();
        tree->sidebarUpdate(model.groups, model.sessions);
        QApplication::processEvents();
        EXPECT_EQ(tree->height(), 600);
        EXPECT_EQ(counter.region, QRegion(tree->rect()));
    }
}

TEST_F(SidebarTree, DuplicateIdsKeepTheFirstSessionAndHoverBeyondTheRowsIsCleared)
{
    Model model;
    // Six rows have the indexes 0 to 5, so 7 points past the end once the update is through, and
    // the button goes with the row.
    view.hovered = 7;
    view.hoveredButton = 1;
    // Same id, other name, and added at the end: the lookup must keep the first one's name and the
    // group must not get a second row.
    Session twin = model.sessions[0];
    twin.customName = u"twin"_qs;
    view.sidebarUpdate(model.groups, model.sessions + QList<Session>{twin});
    EXPECT_EQ(view.sessions().value(u"a1"_qs).customName, u"delta"_qs);
    EXPECT_EQ(view.rows().size(), 6);
    EXPECT_FALSE(view.hovered);
    EXPECT_FALSE(view.hoveredButton);
}

TEST_F(SidebarTree, LookupsFindRowsByIdAndStepThroughVisibleSessions)
{
    Model model;
    // With the second group closed the rows are 0 ga, 1 a1, 2 a2 and 3 gb.
    view.collapsed.insert(u"gb"_qs);
    view.sidebarUpdate(model.groups, model.sessions);
    EXPECT_EQ(view.visibleSessionKeys(), (QStringList{u"a1"_qs, u"a2"_qs}));
    EXPECT_EQ(view.rowIndex(u"a2"_qs), 2);
    EXPECT_FALSE(view.rowIndex(u"b1"_qs));  // in a collapsed group
    // Rows are compared by id, so a group under another name is still found.
    EXPECT_EQ(view.rowIndexOfRow(SidebarRow::ofGroup(makeGroup(u"gb"_qs, u"other"_qs, {}))), 3);
    // The index just past the group's last visible row, asked from the header or from a session
    // inside it. A closed group is a block of one row, hence 4 for row 3.
    EXPECT_EQ(view.groupBlockEnd(0), 3);
    EXPECT_EQ(view.groupBlockEnd(1), 3);
    EXPECT_EQ(view.groupBlockEnd(3), 4);

    view.collapsed.clear();
    view.sidebarUpdate(model.groups, model.sessions);
    struct KeyCase {
        std::optional<QString> from;
        int delta;
        QString expected;
    };
    // The visible order is a1, a2, b1, b2. Steps stop at both ends instead of wrapping round, skip
    // group headers, and start at the first session when there is no starting key or it has no
    // row.
    const QList<KeyCase> cases{{std::nullopt, 1, u"a1"_qs},
                               {u"b2"_qs, 1, u"b2"_qs},
                               {u"a1"_qs, -5, u"a1"_qs},
                               {u"ghost"_qs, 1, u"a1"_qs},
                               {u"a2"_qs, 2, u"b2"_qs}};
    for (const KeyCase& c : cases)
        EXPECT_EQ(view.sessionKey(c.from, c.delta), c.expected) << c.from.value_or(u"none"_qs).toStdString();
    view.sidebarUpdate({}, {});
    EXPECT_FALSE(view.sessionKey(std::nullopt, 1));
}

TEST_F(SidebarTree, OnlyLaterUpdatesMarkNewSessionsAsAppeared)
{
    Model model;
    // The first update fills an empty tree; if it counted too, each session would be taken for a
    // new one at the start.
    view.sidebarUpdate(model.groups, model.sessions);
    EXPECT_TRUE(view.appeared().isEmpty());
    model.sessions.append(makeSession(u"a3"_qs, u"echo"_qs, 5000));
    // The grouped tree takes its rows from the group's id list, so the new session has to be
    // entered there as well.
    model.groups[0].sessionIds.append(u"a3"_qs);
    view.sidebarUpdate(model.groups, model.sessions);
    EXPECT_EQ(view.appeared().keys(), QList<QString>{u"a3"_qs});
}

TEST_F(SidebarTree, ToggleAllGroupsCollapsesAllThenOpensAll)
{
    Model model;
    view.sidebarUpdate(model.groups, model.sessions);
    // Rebuilds the rows by itself; no update call is needed after it.
    view.toggleCollapsed(u"ga"_qs);
    EXPECT_EQ(rowIds(view), (QStringList{gA, gB, b1, b2}));
    // One group is closed and one is open here, so the first call closes the rest; a call opens
    // them only when none is open.
    view.toggleAllGroups();
    EXPECT_EQ(view.collapsed, (QSet<QString>{u"ga"_qs, u"gb"_qs}));
    EXPECT_EQ(rowIds(view), (QStringList{gA, gB}));
    view.toggleAllGroups();
    EXPECT_TRUE(view.collapsed.isEmpty());
    EXPECT_EQ(view.rows().size(), 6);
}

TEST_F(SidebarTree, FocusRepaintsOnlyWhenItChanges)
{
    Model model;
    view.sidebarUpdate(model.groups, model.sessions);
    showView();
    // Nothing was focused before, so this sets the value it already has and must not paint.
    view.setFocused(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
    view.setFocused(u"a1"_qs);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    paints.reset();
    view.setFocused(u"a1"_qs);
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0);
}

}  // namespace

// A header draws its sessions' states: when one of three waiting sessions is
// answered, the header shows the new count at once, open or collapsed, though
// its group itself did not change.
TEST_F(SidebarTree, AnAnsweredSessionRepaintsItsGroupHeader)
{
    TempHome folder;
    Terminals terminals(folder.root());
    view.attach = terminals.manager.get();
    const QStringList ids{u"w1"_qs, u"w2"_qs, u"w3"_qs};
    QList<Session> sessions;
    for (const QString& id : ids) {
        sessions.append(makeSession(id, id, 1000, u"waiting"_qs));
        terminals.attach(sessions.last());
    }
    const QList<Group> groups{makeGroup(u"g"_qs, u"Projekt"_qs, ids), makeGroup(u"h"_qs, u"Andere"_qs, {})};
    // Both passes use the same view and sessions, so the collapsed set and the statuses are put
    // back at the start of each.
    for (const bool collapse : {false, true}) {
        SCOPED_TRACE(collapse ? "collapsed" : "open");
        view.collapsed.clear();
        if (collapse)
            view.collapsed.insert(u"g"_qs);
        for (Session& session : sessions)
            session.rawStatus = u"waiting"_qs;
        view.sidebarUpdate(groups, sessions);
        showView();
        // Works out the badge afresh from the view's current data and says nothing about the
        // screen; that the header was really painted is checked through the region below.
        const auto badge = [&] { return GroupHeaderLayout::of(view.groupItem(0), view.rowRect(0), true).waitingText; };
        ASSERT_EQ(badge(), u"3 \u23F3"_qs);

        sessions[1].rawStatus = u"idle"_qs;
        view.sidebarUpdate(groups, sessions);
        QApplication::processEvents();
        EXPECT_EQ(badge(), u"2 \u23F3"_qs);
        EXPECT_TRUE(paints.region.contains(view.rowRect(0).toAlignedRect())) << "the header is painted again";
        // The last row is the other group's header, row 4 when the first group is open and row 1
        // when it is collapsed.
        EXPECT_FALSE(paints.region.intersects(view.rowRect(view.rows().size() - 1).toAlignedRect()))
            << "the other group's header is not";
    }
}
