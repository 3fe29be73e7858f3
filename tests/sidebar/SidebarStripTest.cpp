/*
 * Checks the buttons that appear on a hovered row and the markers that show where a dragged row
 * would land. rowButtons works out the strip for a row index and the held modifier keys: a frame
 * and, per button, a rectangle, an icon, a label and an action that ends in one of the view's
 * callbacks. The markers are derived from the dragging flag, the pressed row and the drop target,
 * which the tests set directly without mouse events. Row indexes refer to the six rows built in
 * SetUp.
 */
#include "SidebarFixture.h"

#include <gtest/gtest.h>

using namespace quenmar;
using namespace quenmar::test;

namespace {

class SidebarStrip : public SidebarFixture {
protected:
    void SetUp() override
    {
        groups = {makeGroup(u"ga"_qs, u"A"_qs, {u"a1"_qs, u"a2"_qs}), makeGroup(u"gb"_qs, u"B"_qs, {u"b1"_qs, u"b2"_qs})};
        sessions = {makeSession(u"a1"_qs, u"a1"_qs, 0), makeSession(u"a2"_qs, u"a2"_qs, 0),
                    makeSession(u"b1"_qs, u"b1"_qs, 0), makeSession(u"b2"_qs, u"b2"_qs, 0)};
        view.sidebarUpdate(groups, sessions);
        // Rows: 0 A, 1 a1, 2 a2, 3 B, 4 b1, 5 b2.
    }
    QStringList labels(const SidebarView::RowStrip& strip)
    {
        QStringList list;
        for (const auto& button : strip.buttons)
            list.append(button.label);
        return list;
    }

    QList<Group> groups;
    QList<Session> sessions;
};

TEST_F(SidebarStrip, ButtonsSitAtTheRightOfTheRowsFirstLine)
{
    const auto session = view.rowButtons(1, Qt::NoModifier);
    // Two buttons of 20 with 2 on either side make 44, and the frame ends 6 before the right edge,
    // so it starts at 210 and its first button at 212. The group's four buttons make 84 in the
    // same way, starting at 170.
    EXPECT_EQ(session.frame, QRectF(260 - 6 - 44, view.rowRect(1).top() + 1, 44, 22));
    EXPECT_EQ(labels(session), (QStringList{u"Umbenennen"_qs, u"Schließen"_qs}));
    EXPECT_EQ(session.buttons[1].rect, QRectF(212 + 20, view.rowRect(1).top() + 2, 20, 20));

    const auto group = view.rowButtons(3, Qt::NoModifier);
    EXPECT_EQ(group.frame, QRectF(260 - 6 - 84, view.rowRect(3).top() + 1, 84, 22));
    EXPECT_EQ(labels(group), (QStringList{u"Favorit"_qs, u"Neue Session"_qs, u"Bearbeiten"_qs, u"Schließen"_qs}));
    EXPECT_EQ(group.buttons[0].rect.left(), 172);

    // A row with a message line keeps its buttons on the first 24 units.
    view.showMessages = true;
    view.sidebarUpdate(groups, sessions);
    // 24 for the title line and 16 for the message.
    EXPECT_EQ(view.rowRect(1).height(), 40);
    EXPECT_EQ(view.rowButtons(1, Qt::NoModifier).frame.top(), view.rowRect(1).top() + 1);
    // Row 6 is one past the last; a stale index gives an empty strip.
    EXPECT_TRUE(view.rowButtons(6, Qt::NoModifier).buttons.isEmpty());
}

TEST_F(SidebarStrip, NewSessionButtonShowsShellWithCtrlAndRemoteForAHost)
{
    using Icon = SidebarView::RowIcon;
    EXPECT_EQ(view.rowButtons(0, Qt::NoModifier).buttons[1].icon, Icon::plus);
    // The icon follows this field, not the modifiers passed in, which stay empty here.
    view.cmdDown = true;
    EXPECT_EQ(view.rowButtons(0, Qt::NoModifier).buttons[1].icon, Icon::shell);
    groups[0].host = u"box"_qs;
    groups[0].favorite = true;
    view.sidebarUpdate(groups, sessions);
    const auto strip = view.rowButtons(0, Qt::NoModifier);
    // Ctrl still counts as held, yet the host wins: a remote group shows the remote icon, not the
    // shell.
    EXPECT_EQ(strip.buttons[1].icon, Icon::remote);
    EXPECT_EQ(strip.buttons[0].icon, Icon::filledHeart);
    EXPECT_EQ(strip.buttons[0].label, u"Kein Favorit"_qs);
}

TEST_F(SidebarStrip, ActionsReportThroughTheCallbacksWithTheFlagsGiven)
{
    QStringList calls;
    view.onNewSession = [&](const QString& id) { calls.append(u"new "_qs + id); };
    view.onNewTerminal = [&](const QString& id) { calls.append(u"terminal "_qs + id); };
    view.onCloseGroup = [&](const QString& id, bool alt) { calls.append(u"close %1 %2"_qs.arg(id).arg(alt)); };
    view.onCloseSession = [&](const QString& id, bool alt) { calls.append(u"close %1 %2"_qs.arg(id).arg(alt)); };
    view.onRenameSession = [&](const QString& id) { calls.append(u"rename "_qs + id); };
    view.onToggleFavorite = [&](const QString& id) { calls.append(u"favourite "_qs + id); };
    view.onEditGroup = [&](const QString& id) { calls.append(u"edit "_qs + id); };
    view.rowButtons(3, Qt::NoModifier).buttons[1].action();
    // The action follows the modifiers it was built with: Ctrl turns the new session into a new
    // terminal, and Alt, in the next line, reaches the close callback as true, written as 1.
    view.rowButtons(3, Qt::ControlModifier).buttons[1].action();
    view.rowButtons(3, Qt::AltModifier).buttons[3].action();
    view.rowButtons(3, Qt::NoModifier).buttons[0].action();
    view.rowButtons(3, Qt::NoModifier).buttons[2].action();
    view.rowButtons(4, Qt::NoModifier).buttons[0].action();
    view.rowButtons(4, Qt::NoModifier).buttons[1].action();
    EXPECT_EQ(calls, (QStringList{u"new gb"_qs, u"terminal gb"_qs, u"close gb 1"_qs, u"favourite gb"_qs,
                                  u"edit gb"_qs, u"rename b1"_qs, u"close b1 0"_qs}));

    // A press after the tree is gone does nothing.
    auto other = std::make_unique<SidebarView>();
    other->onRenameSession = [&](const QString&) { calls.append(u"late"_qs); };
    other->sidebarUpdate(groups, sessions);
    // A copy of the action that outlives both the strip and the view. It has to notice that the
    // view is gone before it touches the view or its callback.
    const auto action = other->rowButtons(1, Qt::NoModifier).buttons[0].action;
    other.reset();
    action();
    EXPECT_FALSE(calls.contains(u"late"_qs));
}

// Holds row indexes, not coordinates, so the table stays valid when row heights change. A case
// expects one marker at most: a line at the top or bottom of a row, or a highlight from the first
// to the last row of a group.
struct DropCase {
    const char* name;
    int pressed;
    std::optional<int> target;  // none: a row that is not shown
    bool dragging;
    std::optional<int> lineAtTopOf;
    std::optional<int> lineAtBottomOf;
    std::optional<std::pair<int, int>> highlight;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class DropMarkers : public SidebarStrip, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropMarkers, FollowTheDragDirectionAndTarget)
{
    const DropCase& c = GetParam();
    view.dragging = c.dragging;
    view.pressed = SidebarView::Press{{}, view.rows()[c.pressed], Qt::NoModifier};
    // A case without a target gets a group that is not in the tree, so the lookup of its row fails
    // and no marker may appear.
    view.dropTarget = c.target ? view.rows()[*c.target] : SidebarRow::ofGroup(makeGroup(u"gone"_qs, u"X"_qs, {}));
    std::optional<double> line;
    if (c.lineAtTopOf)
        line = view.rowRect(*c.lineAtTopOf).top();
    if (c.lineAtBottomOf)
        line = view.rowRect(*c.lineAtBottomOf).bottom();
    EXPECT_EQ(view.dropLineY(), line);
    std::optional<QRectF> highlight;
    // The united rectangle also covers the rows between the two, so it frames the whole group.
    if (c.highlight)
        highlight = view.rowRect(c.highlight->first).united(view.rowRect(c.highlight->second));
    EXPECT_EQ(view.dropGroupHighlightRect(), highlight);
}

// Going down, the line is under the target; going up, or onto the row itself, it is above. A group
// dropped on a lower group lands after that group's sessions: from 0 onto 3 the line is under row
// 5. A session dropped on a group gets no line but a highlight over rows 3 to 5.
INSTANTIATE_TEST_SUITE_P(
    Table, DropMarkers,
    ::testing::Values(DropCase{"session_down", 1, 4, true, std::nullopt, 4, std::nullopt},
                      DropCase{"session_up", 5, 1, true, 1, std::nullopt, std::nullopt},
                      DropCase{"session_onto_itself", 2, 2, true, 2, std::nullopt, std::nullopt},
                      DropCase{"session_onto_group", 1, 3, true, std::nullopt, std::nullopt, std::pair{3, 5}},
                      DropCase{"group_down_below_its_block", 0, 3, true, std::nullopt, 5, std::nullopt},
                      DropCase{"group_up", 3, 0, true, 0, std::nullopt, std::nullopt},
                      DropCase{"group_onto_session_down", 0, 4, true, std::nullopt, 4, std::nullopt},
                      DropCase{"not_dragging", 1, 4, false, std::nullopt, std::nullopt, std::nullopt},
                      DropCase{"target_not_shown", 1, std::nullopt, true, std::nullopt, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SidebarStrip, NoStripIsDrawnDuringADrag)
{
    showView();
    view.hovered = 1;
    view.update();
    QApplication::processEvents();
    const QImage withStrip = view.grab().toImage();
    // The hovered row stays set, so the drag flag is the one thing that differs between the two
    // pictures.
    view.dragging = true;
    view.update();
    QApplication::processEvents();
    const QImage dragging = view.grab().toImage();
    const QRectF frame = view.rowButtons(1, Qt::NoModifier).frame;
    // The centre is at x 210 + 22 = 232, where the first button ends and the second begins. Using
    // it as a pixel position holds at scale 1.
    const QPoint inside = frame.center().toPoint();
    EXPECT_NE(withStrip.pixelColor(inside), dragging.pixelColor(inside));
}

}  // namespace
