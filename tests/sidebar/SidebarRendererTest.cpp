/*
 * Checks the numbers that the two sidebar looks and the group header work out before anything is
 * painted. Small helpers build an item, a test switches on the states it needs, and the layout
 * call returns rectangles, texts and flags for a row rectangle made up on the spot. No widget is
 * shown, and the values are unscaled layout units. Most rows are 260 wide with content ending 10
 * before the right edge, which is why 250 keeps coming back. Widths that depend on the font are
 * compared with each other instead of with fixed numbers.
 */
#include "SidebarFixture.h"

#include "sidebar/ClassicSidebarRenderer.h"
#include "sidebar/CompactSidebarRenderer.h"
#include "sidebar/SidebarText.h"
#include "ui/Colors.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quenmar;
using namespace quenmar::test;

namespace {

using SidebarRendererTest = ThemeTestBase;

const ClassicSidebarRenderer classic;
const CompactSidebarRenderer compact;

// The age is switched off so that the title has the full width unless a test asks for more.
SidebarSessionItem sessionItem(Session session = makeSession(u"c1"_qs, u"title"_qs, 0))
{
    SidebarSessionItem item;
    item.session = std::move(session);
    item.showAge = false;
    return item;
}

// The group's own id list stays empty: the count in the header comes from the number of dots, one
// per session.
SidebarGroupItem groupItem(const QString& name, int sessions)
{
    SidebarGroupItem item;
    item.group = makeGroup(u"g"_qs, name, {});
    item.dots = QList<QColor>(sessions, QColor(Qt::red));
    return item;
}

TEST_F(SidebarRendererTest, StylesPickTheirMetrics)
{
    struct Case {
        SidebarRenderer::Style style;
        double groupRow, sessionRow, groupGap, topInset;
    };
    for (const Case& c : {Case{SidebarRenderer::Style::classic, 38, 24, 6, 6},
                          Case{SidebarRenderer::Style::compact, 24, 22, 0, 4}}) {
        const auto renderer = SidebarRenderer::forStyle(c.style);
        EXPECT_EQ(renderer->style(), c.style);
        EXPECT_EQ(renderer->groupRow(), c.groupRow);
        EXPECT_EQ(renderer->sessionRow(), c.sessionRow);
        EXPECT_EQ(renderer->groupGap(), c.groupGap);
        EXPECT_EQ(renderer->topInset(), c.topInset);
    }
    // The dot keeps its square at x 12 on the first line, message or not.
    EXPECT_EQ(classic.statusDotRect(QRectF(0, 100, 200, 40)), QRectF(12, 108, 8, 8));
    // The dot is centred in the first line, not in the row: classic gives 100 + (24 − 8) / 2 = 108
    // even in a row 40 high, compact 100 + (22 − 8) / 2 = 107.
    EXPECT_EQ(compact.statusDotRect(QRectF(0, 100, 200, 22)), QRectF(12, 107, 8, 8));
}

TEST_F(SidebarRendererTest, UnreadBadgeKeepsInsideTheHighlight)
{
    struct Case {
        const SidebarRenderer* renderer;
        bool ring;
        double height;
    };
    // Without the ring the badge is 16 high in both looks. With it the fill shrinks and the badge
    // follows: in classic the fill runs from 3 to 21, and a badge of 14 centred on 12 runs from 5
    // to 19, which leaves 2 on either side.
    for (const Case& c : {Case{&classic, false, 16}, Case{&compact, false, 16}, Case{&classic, true, 14},
                          Case{&compact, true, 12}}) {
        SidebarSessionItem item = sessionItem();
        item.unread = true;
        item.focused = c.ring;
        // The ring needs both flags; a row that is focused without the keyboard gets a border and
        // no ring.
        item.keyFocus = c.ring;
        const QRectF row(0, 0, 260, c.renderer->sessionRow());
        const SessionRowLayout layout = c.renderer->sessionLayout(item, row);
        ASSERT_TRUE(layout.badge);
        EXPECT_EQ(layout.badge->height(), c.height) << c.renderer->sessionRow() << " ring " << c.ring;
        EXPECT_EQ(layout.badge->right(), 250);
        EXPECT_EQ(layout.badge->center().y(), row.height() / 2);
        EXPECT_EQ(layout.ringOuter.has_value(), c.ring);
        EXPECT_TRUE(layout.boldTitle);
        // The title gives way to the badge, whose width depends on its text, so the gap of 8 is
        // measured from the badge.
        EXPECT_EQ(layout.title.right(), layout.badge->left() - 8);
    }
}

TEST_F(SidebarRendererTest, SessionRowPiecesFollowTheItem)
{
    // Neither icon nor age: the title spans 26 … maxX − 10.
    SidebarSessionItem item = sessionItem();
    SessionRowLayout layout = classic.sessionLayout(item, QRectF(0, 0, 260, 24));
    // 26 + 224 = 250, which is 10 short of the row's 260; a height of 16 centred in 24 starts at
    // 4.
    EXPECT_EQ(layout.title, QRectF(26, 4, 224, 16));
    EXPECT_FALSE(layout.filled);
    EXPECT_FALSE(layout.bar);

    // A remote session whose key also says shell: the icon, title from 43,
    // the age at the right with the title ending 8 before it.
    Session remote = makeSession(u"shell-r"_qs, u"r"_qs, 0);
    remote.host = u"box"_qs;
    item = sessionItem(remote);
    item.showAge = true;
    item.selected = true;
    item.breathing = true;
    // The third argument stands in for the current time. The session's time is 0, so five minutes
    // after the epoch gives an age of 5m whatever the clock says.
    layout = classic.sessionLayout(item, QRectF(0, 10, 260, 40), QDateTime::fromMSecsSinceEpoch(5 * 60'000));
    // The row starts at 10 and is 40 high, but the icon is centred in its first 24: 10 + (24 − 12)
    // / 2 = 16. The title then starts 5 after the icon's right edge, at 26 + 12 + 5 = 43.
    EXPECT_EQ(layout.icon, QRectF(26, 16, 12, 12));
    EXPECT_EQ(layout.title.left(), 43);
    EXPECT_EQ(layout.age, u"5m"_qs);
    EXPECT_EQ(layout.ageRect->right(), 250);
    EXPECT_EQ(layout.title.right(), layout.ageRect->left() - 8);
    EXPECT_FALSE(layout.dot);  // the tree's breathing dot stands there
    EXPECT_EQ(layout.bar, QRectF(0, 10, 3, 40));  // over the message line too
    // 6 in from each side and 1 from top and bottom: 260 − 12 = 248 and 40 − 2 = 38.
    EXPECT_EQ(layout.fill, QRectF(6, 11, 248, 38));
    EXPECT_FALSE(layout.bordered);

    // Focused: border; with the keyboard, the ring and a fill 2 shorter.
    item.focused = true;
    layout = classic.sessionLayout(item, QRectF(0, 0, 260, 24));
    EXPECT_TRUE(layout.bordered);
    EXPECT_FALSE(layout.ringOuter);
    item.keyFocus = true;
    layout = classic.sessionLayout(item, QRectF(0, 0, 260, 24));
    EXPECT_EQ(layout.ringOuter, QRectF(3.5, 0.5, 253, 23));
    // The inner ring lies 2 inside the outer one on each side, and the fill starts half a unit
    // further in, leaving 3 above and below: 3 + 18 + 3 = 24.
    EXPECT_EQ(layout.ringInner, QRectF(5.5, 2.5, 249, 19));
    EXPECT_EQ(layout.fill, QRectF(6, 3, 248, 18));
}

TEST_F(SidebarRendererTest, MessageLineShowsTheLastCharactersWholeAndPrefixNamesTheGroup)
{
    SidebarSessionItem item = sessionItem();
    // 1000 characters, of which the last 300 are exactly the second letter, so a cut that is off
    // by one would show.
    item.message = QString(700, u'a') + QString(300, u'b');
    item.project = u"proj"_qs;
    SessionRowLayout layout = classic.sessionLayout(item, QRectF(0, 0, 260, 40));
    EXPECT_EQ(layout.message, QString(300, u'b'));
    // Starts where the title ends, 4 + 16 = 20, and takes the title's left edge and width.
    EXPECT_EQ(layout.messageRect, QRectF(26, 20, 224, 14));
    EXPECT_EQ(layout.prefix, u"proj \u203A "_qs);

    // A character outside the basic plane is two code units and stays whole.
    const QString face = QString::fromUcs4(U"\U0001F600");
    // 300 characters but 301 code units: counting units would cut the pair in half, counting
    // characters drops just the leading x.
    EXPECT_EQ(lastCharacters(u"x"_qs + face + QString(299, u'y'), 300), face + QString(299, u'y'));
    EXPECT_EQ(lastCharacters(face + face, 1), face);
    EXPECT_EQ(lastCharacters(u"ab"_qs, 300), u"ab"_qs);
}

TEST_F(SidebarRendererTest, FavouriteWithWaitingSessionsLaysOutFromTheRight)
{
    SidebarGroupItem item = groupItem(u"name"_qs, 3);
    item.group.favorite = true;
    item.waitingCount = 3;
    const QRectF header(0, 0, 260, 24);
    // The last argument asks for the compact header; false gives the classic one.
    const GroupHeaderLayout layout = GroupHeaderLayout::of(item, header, false);
    ASSERT_TRUE(layout.heart);
    EXPECT_EQ(layout.heart->left(), 260 - 22);
    ASSERT_TRUE(layout.waitingBadge);
    EXPECT_EQ(layout.waitingText, u"3 \u23F3"_qs);
    // The heart starts at 238, so the badge ends at 232 and grows to the left with its text.
    EXPECT_DOUBLE_EQ(layout.waitingBadge->right(), layout.heart->left() - 6);
    // Name and count end 8 left of the badge.
    EXPECT_DOUBLE_EQ(layout.nameRect.right() + layout.countRect.width(), layout.waitingBadge->left() - 8);
    EXPECT_EQ(layout.chevron, QRectF(6, 4, 16, 16));
    EXPECT_EQ(layout.swatch, QRectF(26, 9, 6, 6));
}

TEST_F(SidebarRendererTest, CompactCollapsedGroupShowsItsDotsRightAligned)
{
    SidebarGroupItem item = groupItem(u"name"_qs, 3);
    item.open = false;
    const GroupHeaderLayout layout = GroupHeaderLayout::of(item, QRectF(0, 0, 260, 24), true);
    ASSERT_EQ(layout.dots.size(), 3);
    // Three dots of 5 with gaps of 3 take 21, so they run from 229 to 250; (24 − 5) / 2 = 9.5
    // centres them.
    EXPECT_EQ(layout.dots[0], QRectF(229, 9.5, 5, 5));
    EXPECT_EQ(layout.dots[1].left(), 237);
    EXPECT_EQ(layout.dots[2].left(), 245);
    // The name starts at 37 and must end 8 before the first dot: 229 − 8 − 37 = 184.
    EXPECT_DOUBLE_EQ(layout.nameRect.width() + layout.countRect.width(), 184);

    item.open = true;
    const GroupHeaderLayout open = GroupHeaderLayout::of(item, QRectF(0, 0, 260, 24), true);
    EXPECT_TRUE(open.dots.isEmpty());
    // An open group draws no dots, so name and count share the stretch from 37 to 245, which is
    // 208.
    EXPECT_DOUBLE_EQ(open.nameRect.width() + open.countRect.width(), 260 - 10 - 5 - 37);
    EXPECT_EQ(open.count.text, u" \u00B7 3"_qs);
}

TEST_F(SidebarRendererTest, ALongNameIsCutBeforeItsCount)
{
    const GroupHeaderLayout layout = GroupHeaderLayout::of(groupItem(QString(80, u'n'), 12), QRectF(0, 0, 200, 24), false);
    // The count keeps its whole width, rounded up to a full unit, and the name alone is shortened
    // to make room.
    EXPECT_EQ(layout.countRect.width(), std::ceil(layout.count.width()));
    EXPECT_LT(layout.nameWidth, layout.name.width());
    EXPECT_DOUBLE_EQ(layout.countRect.left(), 37 + layout.nameWidth);
    EXPECT_DOUBLE_EQ(layout.countRect.right(), 190);

    // A tree too narrow for anything: nothing is drawn backwards.
    const GroupHeaderLayout narrow = GroupHeaderLayout::of(groupItem(u"n"_qs, 1), QRectF(0, 0, 40, 24), false);
    // The name would start at 37, but the content of a tree 40 wide ends at 30. The negative rest
    // has to become 0, not a rectangle with a negative width.
    EXPECT_EQ(narrow.nameWidth, 0);
    EXPECT_EQ(narrow.countRect.width(), 0);
}

TEST_F(SidebarRendererTest, FolderLineShowsTheShortenedFolderOrTheRemoteMark)
{
    Group group = makeGroup(u"g"_qs, u"G"_qs, {});
    group.cwd = QDir::homePath();
    EXPECT_EQ(ClassicSidebarRenderer::folderLine(group, QRectF(0, 0, 260, 24)).text, u"~"_qs);
    EXPECT_EQ(ClassicSidebarRenderer::folderLine(group, QRectF(0, 0, 260, 24)).rect, QRectF(42, 20, 208, 14));
    // The folder is still set, but the host wins: a remote group shows its mark in place of a
    // path.
    group.host = u"box"_qs;
    EXPECT_EQ(ClassicSidebarRenderer::folderLine(group, QRectF(0, 0, 260, 24)).text, u"ssh \u00B7 tmux"_qs);
    const auto narrow = ClassicSidebarRenderer::folderLine(group, QRectF(0, 0, 51, 24));
    // 51 − 10 − 42 = −1, one unit too narrow for any text, so width and text are both empty.
    EXPECT_EQ(narrow.rect.width(), 0);
    EXPECT_TRUE(narrow.text.isEmpty());
}

TEST_F(SidebarRendererTest, LightThemesDrawGroupColoursDarker)
{
    const Group group = makeGroup(u"g"_qs, u"G"_qs, {}, u"#ff8040"_qs);
    use(u"instrument-dark"_qs, 1.0);
    EXPECT_EQ(hexString(SidebarView::groupColor(group)), u"#ff8040"_qs);
    use(u"instrument-light"_qs, 1.0);
    // In the light theme each channel is taken at 0.6: 255 becomes 153 (99), 128 becomes 77 (4d)
    // and 64 becomes 38 (26).
    EXPECT_EQ(hexString(SidebarView::groupColor(group)), u"#994d26"_qs);
}

}  // namespace
