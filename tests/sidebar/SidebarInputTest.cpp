/*
 * Drives a SidebarView with synthetic mouse, key, context-menu and drop events and checks what it
 * reports back. The base fixture fills the tree with two groups of four sessions and hooks the
 * view's callbacks so that each appends a line of text to one shared list, calls. A test sends
 * events, then compares that list, and often view state such as hovered, anchor or dropTarget,
 * with what it expects. Clicks and row drags run from tables. Most positions come from the view's
 * own row rectangles, so the tree has to be updated with its groups and sessions before an event
 * is aimed at a row.
 */
#include "SidebarFixture.h"

#include "support/QtPrint.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Gives the last word of a recorded selection, as in "select s2 replace". The switch has no
// default, so a compiler that warns about unhandled enumerators can point at a newly added mode; a
// value outside the four yields an empty string.
QString modeText(SidebarView::SelectMode mode)
{
    switch (mode) {
    case SidebarView::SelectMode::replace: return u"replace"_qs;
    case SidebarView::SelectMode::toggle: return u"toggle"_qs;
    case SidebarView::SelectMode::add: return u"add"_qs;
    case SidebarView::SelectMode::cursor: return u"cursor"_qs;
    }
    return {};
}

// Two groups of four: rows 0 A, 1–4 s1–s4, 5 B, 6–9 s5–s8, in the classic look
// (group rows 38 high, sessions 24).
class SidebarInput : public SidebarFixture {
protected:
    void SetUp() override
    {
        groups = {makeGroup(u"ga"_qs, u"A"_qs, {u"s1"_qs, u"s2"_qs, u"s3"_qs, u"s4"_qs}),
                  makeGroup(u"gb"_qs, u"B"_qs, {u"s5"_qs, u"s6"_qs, u"s7"_qs, u"s8"_qs})};
        // The start time equals the number, so s8 is the newest session. The drag case sorted by
        // status depends on that order.
        for (int i = 1; i <= 8; ++i)
            sessions.append(makeSession(u"s%1"_qs.arg(i), u"t%1"_qs.arg(i), i));
        view.resize(260, 400);
        refresh();
        // The callbacks are hooked up after the first update, so calls holds only what a test
        // itself provokes.
        record();
    }
    // Hands the current groups and sessions to the view again. Tests that assign groups, grouped,
    // sort, flatOrder or collapsed directly call this afterwards, so that the rows match before
    // they aim at one.
    void refresh() { view.sidebarUpdate(groups, sessions); }
    void record()
    {
        view.onSelect = [this](const QStringList& ids, SidebarView::SelectMode mode) {
            calls.append(u"select %1 %2"_qs.arg(ids.join(u','), modeText(mode)));
        };
        // The flag is written as 1 or 0: "close s3 1" means Alt was held, "close s3 0" that it was
        // not.
        view.onCloseSession = [this](const QString& id, bool alt) { calls.append(u"close %1 %2"_qs.arg(id).arg(alt)); };
        view.onCloseGroup = [this](const QString& id, bool alt) { calls.append(u"close %1 %2"_qs.arg(id).arg(alt)); };
        view.onRenameSession = [this](const QString& id) { calls.append(u"rename "_qs + id); };
        view.onMoveSession = [this](const QString& a, const QString& b) { calls.append(u"move %1 %2"_qs.arg(a, b)); };
        view.onMoveGroup = [this](const QString& a, const QString& b) { calls.append(u"group %1 %2"_qs.arg(a, b)); };
        view.onMoveToGroup = [this](const QStringList& ids, const QString& g) {
            calls.append(u"into %1 %2"_qs.arg(ids.join(u','), g));
        };
        // The view reports the whole new order, not just the moved id.
        view.onReorderFlat = [this](const QStringList& ids) { calls.append(u"flat "_qs + ids.join(u',')); };
        // Records only that a key was handed on, not which one.
        view.onPassKey = [this](QKeyEvent*) { calls.append(u"pass"_qs); };
        view.onDropFolder = [this](const QString& folder) { calls.append(u"folder "_qs + folder); };
    }
    // Takes y from the row's rectangle and x from the caller. The default of 100 lies right of the
    // chevron, which ends at 26, and left of the buttons at the row's right end.
    QPointF centreOf(int row, double x = 100) const { return {x, view.rowRect(row).center().y()}; }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Qt reports the buttons still held after the event, so a release carries none while a
        // press or a drag move carries its button.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                      : type == QEvent::MouseMove      ? Qt::MouseButtons(button)
                                                                       : Qt::MouseButtons(button);
        QMouseEvent event(type, at, view.mapToGlobal(at), button, held, mods);
        // sendEvent delivers before it returns, so a test can check calls on the next line without
        // running the event loop.
        QApplication::sendEvent(&view, &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, at, b, mods);
    }
    void release(QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonRelease, at, b, mods);
    }
    void drag(QPointF at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    // A move with no button held, which is what sets it apart from drag().
    void hover(QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, mods);
        QApplication::sendEvent(&view, &event);
    }
    // The modifiers go with the press only. The Ctrl and Shift cases therefore pass only if the
    // view takes the mode from the press and not from the release.
    void click(QPointF at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(at, mods);
        release(at);
    }
    // Whether the tree took the key.
    bool key(int code, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A key event starts out accepted and the view is a window without a parent to pass it to,
        // so the flag read afterwards is the view's own answer.
        QKeyEvent event(QEvent::KeyPress, code, mods);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    }

    QList<Group> groups;
    QList<Session> sessions;
    // One line per callback, in the order they came. Tests clear it between steps, and an empty
    // list shows that none of the recorded callbacks ran.
    QStringList calls;
};

// One row of the click table. The setup runs once the tree is filled and before the click, and x
// chooses the part of the row that is hit. The anchor is compared in every case, so nullopt
// demands that the click leaves no anchor.
struct ClickCase {
    const char* name;
    std::function<void(SidebarView&)> setup;
    int row;
    double x;
    Qt::KeyboardModifiers mods;
    QStringList expected;
    std::optional<QString> anchorAfter;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class Clicks : public SidebarInput, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, ReportTheSelection)
{
    const ClickCase& c = GetParam();
    // Calling an empty std::function throws, so cases without a setup have to be skipped here.
    if (c.setup)
        c.setup(view);
    click(centreOf(c.row, c.x), c.mods);
    EXPECT_EQ(calls, c.expected);
    EXPECT_EQ(view.anchor, c.anchorAfter);
    EXPECT_FALSE(view.pressed);
}

// s6 is in row 7, so a Shift click on row 3 spans rows 3 to 7. The header of B in row 5 lies in
// between but adds no id: the result is s3,s4,s5,s6.
const auto anchorOnSixth = [](SidebarView& v) { v.anchor = u"s6"_qs; };

// A range leaves the anchor at s6, while plain and Ctrl clicks on a session move it to that
// session. Group headers select all their sessions and set no anchor; both Shift and Ctrl add
// there, and nothing toggles. On a header, x 26 already selects while 25.9 still hits the chevron
// and reports nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Clicks,
    ::testing::Values(
        ClickCase{"plain", {}, 2, 100, Qt::NoModifier, {u"select s2 replace"_qs}, u"s2"_qs},
        ClickCase{"ctrl", {}, 2, 100, Qt::ControlModifier, {u"select s2 toggle"_qs}, u"s2"_qs},
        ClickCase{"shift_range_from_anchor", anchorOnSixth, 3, 100, Qt::ShiftModifier,
                  {u"select s3,s4,s5,s6 add"_qs}, u"s6"_qs},
        ClickCase{"shift_ctrl_range", anchorOnSixth, 3, 100, Qt::ShiftModifier | Qt::ControlModifier,
                  {u"select s3,s4,s5,s6 add"_qs}, u"s6"_qs},
        ClickCase{"shift_without_anchor", {}, 3, 100, Qt::ShiftModifier, {u"select s3 replace"_qs}, u"s3"_qs},
        ClickCase{"shift_anchor_group_collapsed",
                  [](SidebarView& v) {
                      // Folding B hides s6, so the anchor no longer names a visible row. The Shift
                      // click then acts like a plain one and takes over the anchor, just as it
                      // does without any anchor.
                      v.anchor = u"s6"_qs;
                      v.toggleCollapsed(u"gb"_qs);
                  },
                  3, 100, Qt::ShiftModifier, {u"select s3 replace"_qs}, u"s3"_qs},
        ClickCase{"group_header", {}, 0, 100, Qt::NoModifier, {u"select s1,s2,s3,s4 replace"_qs}, std::nullopt},
        ClickCase{"group_header_shift", {}, 0, 100, Qt::ShiftModifier, {u"select s1,s2,s3,s4 add"_qs}, std::nullopt},
        ClickCase{"group_header_ctrl", {}, 0, 100, Qt::ControlModifier, {u"select s1,s2,s3,s4 add"_qs}, std::nullopt},
        ClickCase{"group_header_at_26", {}, 0, 26.0, Qt::NoModifier, {u"select s1,s2,s3,s4 replace"_qs}, std::nullopt},
        ClickCase{"group_chevron_at_25_9", {}, 0, 25.9, Qt::ShiftModifier, {}, std::nullopt},
        // The strip of a row that is not hovered is no strip.
        ClickCase{"buttons_of_a_row_not_hovered", {}, 2, 250, Qt::NoModifier, {u"select s2 replace"_qs}, u"s2"_qs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SidebarInput, ChevronFoldsAndRowBoundariesBelongToTheLowerRow)
{
    click(centreOf(0, 25.9));
    EXPECT_TRUE(view.collapsed.contains(u"ga"_qs));
    EXPECT_TRUE(calls.isEmpty());
    click(centreOf(0, 25.9));
    EXPECT_FALSE(view.collapsed.contains(u"ga"_qs));

    click(QPointF(100, view.rowRect(2).top()));
    EXPECT_EQ(calls, QStringList{u"select s2 replace"_qs});
    // The bottom of a QRectF is its top plus its height, so the bottom of row 1 is the same y as
    // the top of row 2 and counts as row 2. Below row 9, the last, the same edge belongs to no
    // row.
    EXPECT_EQ(view.rowAt(QPointF(100, view.rowRect(1).bottom())), 2);
    EXPECT_FALSE(view.rowAt(QPointF(100, view.rowRect(9).bottom())));
    // The right edge is exclusive too: the view is 260 wide, so x 260 is already outside.
    EXPECT_FALSE(view.rowAt(QPointF(260, view.rowRect(1).center().y())));
}

TEST_F(SidebarInput, StripButtonsActAtThePressOnTheHoveredRowOnly)
{
    // Set by hand because this view is never shown, and a move over a window that is not active
    // sets no hover.
    view.hovered = 1;
    const auto strip = view.rowButtons(1, Qt::NoModifier);
    press(strip.buttons[0].rect.center());
    EXPECT_EQ(calls, QStringList{u"rename s1"_qs});
    // The button acted at the press, so the release must add neither a second rename nor a
    // selection.
    release(strip.buttons[0].rect.center());
    EXPECT_EQ(calls, QStringList{u"rename s1"_qs});

    // Between the frame's edge and the first button: nothing at all.
    calls.clear();
    click(QPointF(strip.frame.left() + 1, strip.frame.center().y()));
    EXPECT_TRUE(calls.isEmpty());

    // Alt held at the press closes without asking.
    view.hovered = 0;
    press(view.rowButtons(0, Qt::NoModifier).buttons[3].rect.center(), Qt::AltModifier);
    // The trailing 1 is the Alt flag, taken from the press, since no release has been sent yet.
    EXPECT_EQ(calls, QStringList{u"close ga 1"_qs});
}

TEST_F(SidebarInput, SmallMovesStillSelectAndMiddleClicksClose)
{
    press(centreOf(2));
    // Three points of movement still count as a click; the drag tests begin theirs with five
    // points downwards.
    drag(centreOf(2) + QPointF(3, 0));
    release(centreOf(2) + QPointF(3, 0));
    EXPECT_EQ(calls, QStringList{u"select s2 replace"_qs});

    calls.clear();
    press(centreOf(2), Qt::NoModifier, Qt::MiddleButton);
    release(centreOf(2), Qt::NoModifier, Qt::MiddleButton);
    press(centreOf(3), Qt::NoModifier, Qt::MiddleButton);
    // Alt is held only at the release, and s3 is still closed with 1. For the middle button the
    // release decides, unlike the strip's buttons, which go by the press.
    release(centreOf(3), Qt::AltModifier, Qt::MiddleButton);
    press(centreOf(5), Qt::NoModifier, Qt::MiddleButton);
    release(centreOf(5), Qt::NoModifier, Qt::MiddleButton);
    // A middle press on one row released over another, or over empty space as in the next pair,
    // closes nothing. Five presses therefore give three lines.
    press(centreOf(2), Qt::NoModifier, Qt::MiddleButton);
    release(centreOf(4), Qt::NoModifier, Qt::MiddleButton);
    press(centreOf(2), Qt::NoModifier, Qt::MiddleButton);
    release(QPointF(100, 390), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_EQ(calls, (QStringList{u"close s2 0"_qs, u"close s3 1"_qs, u"close gb 0"_qs}));
}

TEST_F(SidebarInput, AClickLeavesTheKeyboardWhereItWas)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* tree = new SidebarView;
    // Adding the widgets to the window's layout makes the window their parent, which deletes them
    // at the end of the test.
    layout->addWidget(field);
    layout->addWidget(tree);
    window.resize(260, 400);
    window.show();
    // A widget has the keyboard focus only while its window is active, so being exposed would not
    // be enough for the check below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tree->sidebarUpdate(groups, sessions);
    field->setFocus();
    QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowRect(2).center().toPoint());
    EXPECT_TRUE(field->hasFocus());
    // With this policy Qt gives the tree the focus by Tab but not by a click, which is why the
    // field keeps it.
    EXPECT_EQ(tree->focusPolicy(), Qt::TabFocus);
}

TEST_F(SidebarInput, KeysActOnTheFocusedSessionAndPassTheRestOn)
{
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers mods;
        bool taken;
        QStringList calls;
    };
    // Set once for the whole table. The arrows only report the cursor's new place and leave the
    // focus on s2, so Down gives s3 and the following Up gives s1, not s2.
    view.setFocused(u"s2"_qs);
    // The taken flag and the calls are separate answers: Ctrl+Return is taken although it is only
    // handed on through onPassKey, while Shift+Return is left alone and reports nothing. Enter
    // from the keypad carries a modifier of its own, which must not stop it from matching.
    const QList<KeyCase> cases{
        {Qt::Key_Return, Qt::NoModifier, true, {u"select s2 replace"_qs}},
        {Qt::Key_Enter, Qt::KeypadModifier, true, {u"select s2 replace"_qs}},
        {Qt::Key_Space, Qt::NoModifier, true, {u"select s2 replace"_qs}},
        {Qt::Key_Return, Qt::ControlModifier, true, {u"pass"_qs}},
        {Qt::Key_Return, Qt::ShiftModifier, false, {}},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false, {}},
        {Qt::Key_Backspace, Qt::NoModifier, true, {u"close s2 0"_qs}},
        {Qt::Key_Delete, Qt::NoModifier, true, {u"close s2 0"_qs}},
        {Qt::Key_Delete, Qt::ShiftModifier, false, {}},
        {Qt::Key_Backspace, Qt::ControlModifier, false, {}},
        {Qt::Key_Down, Qt::NoModifier, true, {u"select s3 cursor"_qs}},
        {Qt::Key_Up, Qt::NoModifier, true, {u"select s1 cursor"_qs}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, true, {u"move s2 s3"_qs}},
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, true, {u"move s2 s1"_qs}},
        {Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, false, {}},
        {Qt::Key_A, Qt::NoModifier, false, {}},
        {Qt::Key_F10, Qt::NoModifier, false, {}},
    };
    for (const KeyCase& c : cases) {
        calls.clear();
        EXPECT_EQ(key(c.key, c.mods), c.taken) << QKeySequence(c.key | c.mods).toString().toStdString();
        EXPECT_EQ(calls, c.calls) << QKeySequence(c.key | c.mods).toString().toStdString();
    }

    // Matched keys are taken even when they find nothing to act on.
    view.setFocused(std::nullopt);
    calls.clear();
    // Up and Down are not in this list because Down does find something without a focus: it goes
    // to the first visible session.
    for (int code : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right})
        EXPECT_TRUE(key(code)) << code;
    EXPECT_TRUE(key(Qt::Key_F10, Qt::ShiftModifier));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SidebarInput, ArrowsMoveTheCursorFoldAndUnfold)
{
    // Nothing is focused yet, so Down starts at the first visible session; the anchor moves along
    // with the cursor.
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(calls, QStringList{u"select s1 cursor"_qs});
    EXPECT_EQ(view.anchor, u"s1"_qs);

    calls.clear();
    view.setFocused(u"s8"_qs);
    key(Qt::Key_Down);
    // On the last row Down has nowhere to go and reports s8 again instead of staying silent.
    EXPECT_EQ(calls, QStringList{u"select s8 cursor"_qs});

    // ← folds the focused session's group, → opens it again.
    view.setFocused(u"s6"_qs);
    key(Qt::Key_Left);
    EXPECT_TRUE(view.collapsed.contains(u"gb"_qs));
    // A second ← must leave the group folded; the key folds and does not toggle.
    key(Qt::Key_Left);
    EXPECT_TRUE(view.collapsed.contains(u"gb"_qs));
    calls.clear();
    key(Qt::Key_Down);  // the focused key is hidden: the first visible one
    EXPECT_EQ(calls, QStringList{u"select s1 cursor"_qs});
    // The focus is still on s6, since Down only reported s1, so → opens B.
    key(Qt::Key_Right);
    EXPECT_FALSE(view.collapsed.contains(u"gb"_qs));

    // Assigned directly and not through toggleCollapsed, so the rows have to be rebuilt. With both
    // groups folded no session is visible and Down has nothing to report.
    view.collapsed = {u"ga"_qs, u"gb"_qs};
    refresh();
    calls.clear();
    key(Qt::Key_Down);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SidebarInput, CtrlShiftAltArrowsReorderTheFlatList)
{
    groups = {makeGroup(u"g"_qs, u"G"_qs, {u"a"_qs, u"b"_qs, u"c"_qs})};
    sessions = {makeSession(u"a"_qs, u"a"_qs, 0), makeSession(u"b"_qs, u"b"_qs, 0), makeSession(u"c"_qs, u"c"_qs, 0)};
    view.grouped = false;
    view.flatOrder = {u"a"_qs, u"b"_qs, u"c"_qs};
    refresh();
    const Qt::KeyboardModifiers move = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    view.setFocused(u"a"_qs);
    // The view reports the new order but leaves flatOrder at a,b,c. That is why a is still first
    // for the next key, and why moving c up gives a,c,b.
    key(Qt::Key_Down, move);
    key(Qt::Key_Up, move);  // already first: nothing
    view.setFocused(u"c"_qs);
    key(Qt::Key_Up, move);
    key(Qt::Key_Down, move);  // already last: nothing
    EXPECT_EQ(calls, (QStringList{u"flat b,a,c"_qs, u"flat a,c,b"_qs}));
}

// Row menus that the tree pops up, recording which row asked.
struct Menus {
    // The callbacks capture this object and return pointers to its own menus, so it has to stay
    // alive for as long as the tree may ask for a menu.
    explicit Menus(SidebarView& view)
    {
        session.addAction(u"Session"_qs);
        group.addAction(u"Gruppe"_qs);
        view.onContextMenu = [this](const QString& id) {
            asked.append(id);
            return &session;
        };
        view.onGroupContextMenu = [this](const QString& id) {
            asked.append(id);
            return &group;
        };
    }
    QMenu session;
    QMenu group;
    QStringList asked;
};

TEST_F(SidebarInput, KeyboardMenuOpensAtTheRowOrItsCollapsedGroup)
{
    showView();
    Menus menus(view);
    QMenu& sessionMenu = menus.session;
    QMenu& groupMenu = menus.group;
    const QStringList& asked = menus.asked;
    view.setFocused(u"s2"_qs);
    key(Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(sessionMenu.isVisible());
    const QRectF row = view.rowRect(2);
    // Opened from the keyboard, the menu has no pointer to go by: it appears 20 points from the
    // left edge at the middle of the focused row.
    EXPECT_EQ(sessionMenu.pos(), view.mapToGlobal(QPoint(20, int(row.center().y()))));
    sessionMenu.hide();

    // Folding A hides s2 but keeps it focused, so the menu key falls back to the group's header in
    // row 0 and asks for the group's menu.
    view.toggleCollapsed(u"ga"_qs);
    key(Qt::Key_Menu);
    ASSERT_TRUE(groupMenu.isVisible());
    EXPECT_EQ(groupMenu.pos(), view.mapToGlobal(QPoint(20, int(view.rowRect(0).center().y()))));
    groupMenu.hide();
    EXPECT_EQ(asked, (QStringList{u"s2"_qs, u"ga"_qs}));
}

// One row of the drag table. The row numbers are those of the layout the case sets up: with
// groups, s1 is row 1, but in the flat list there are no headers and s1 is row 0.
struct DragCase {
    const char* name;
    bool grouped;
    SidebarSort::Mode sort;
    int from;
    std::optional<int> to;  // none: empty space below the rows
    QStringList expected;
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class Drags : public SidebarInput, public ::testing::WithParamInterface<DragCase> {};

TEST_P(Drags, ReportWhereTheRowLands)
{
    const DragCase& c = GetParam();
    view.grouped = c.grouped;
    view.sort = c.sort;
    view.flatOrder = {u"s1"_qs, u"s2"_qs, u"s3"_qs, u"s4"_qs, u"s5"_qs, u"s6"_qs, u"s7"_qs, u"s8"_qs};
    // Grouping and sorting decide which row is which, so the rows are rebuilt before any position
    // is read.
    refresh();
    const QPointF start = centreOf(c.from);
    const QPointF end = c.to ? centreOf(*c.to) : QPointF(100, 390);
    press(start);
    // The first move only gets the drag going; the second takes it to the target. Where rows
    // cannot be dragged, both moves are ignored and the release counts as a click on the row
    // pressed.
    drag(start + QPointF(0, 5));
    drag(end);
    release(end);
    EXPECT_EQ(calls, c.expected);
    // Every case has to end with no drag under way and no target, also when the drop did nothing.
    EXPECT_FALSE(view.dragging);
    EXPECT_FALSE(view.dropTarget);
}

using S = SidebarSort::Mode;

// In the flat list the dragged row ends up at its target's index: from 0 to 2 puts s1 third, after
// s3, and from 3 to 0 puts s4 first. With groups, any row of another group stands for that whole
// group. Sorting rules out a new order within a group but still lets a session change groups.
INSTANTIATE_TEST_SUITE_P(
    Table, Drags,
    ::testing::Values(
        DragCase{"own_group_session", true, S::off, 1, 3, {u"move s1 s3"_qs}},
        DragCase{"own_group_header", true, S::off, 2, 0, {}},
        DragCase{"onto_itself", true, S::off, 2, 2, {}},
        DragCase{"other_group_session", true, S::off, 1, 7, {u"into s1 gb"_qs}},
        DragCase{"other_group_header", true, S::off, 1, 5, {u"into s1 gb"_qs}},
        DragCase{"sorted_own_group", true, S::alpha, 1, 3, {}},
        // By status with equal ranks the newest come first: B (s8 … s5), then A.
        DragCase{"sorted_other_group", true, S::status, 1, 6, {u"into s8 ga"_qs}},
        DragCase{"flat", false, S::off, 0, 2, {u"flat s2,s3,s1,s4,s5,s6,s7,s8"_qs}},
        DragCase{"flat_upward", false, S::off, 3, 0, {u"flat s4,s1,s2,s3,s5,s6,s7,s8"_qs}},
        DragCase{"flat_sorted_is_a_click", false, S::alpha, 0, 2, {u"select s1 replace"_qs}},
        DragCase{"group_header", true, S::off, 0, 7, {u"group ga gb"_qs}},
        DragCase{"group_header_onto_own_session", true, S::off, 0, 2, {}},
        DragCase{"sorted_group_header_is_a_click", true, S::alpha, 5, 2, {u"select s5,s6,s7,s8 replace"_qs}},
        DragCase{"release_over_empty_space", true, S::off, 1, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SidebarInput, ADragHidesTheStripAndMarksItsTarget)
{
    view.hovered = 1;
    press(centreOf(1));
    drag(centreOf(1) + QPointF(0, 5));
    EXPECT_TRUE(view.dragging);
    // Starting the drag clears the hover, and the strip of buttons goes with it.
    EXPECT_FALSE(view.hovered);
    drag(centreOf(7));
    ASSERT_TRUE(view.dropTarget);
    // Row 7 is s6, yet the target is all of group B, because s1 comes from another group.
    EXPECT_EQ(view.dropTarget->id(), u"g:gb"_qs);
    drag(QPointF(100, 390));
    EXPECT_FALSE(view.dropTarget);
    release(QPointF(100, 390));
}

TEST_F(SidebarInput, RightClickAsksForTheRowsMenuAndLeavesTheSelection)
{
    showView();
    Menus menus(view);
    QMenu& sessionMenu = menus.session;
    QMenu& groupMenu = menus.group;
    const QStringList& asked = menus.asked;
    view.selected = {u"s1"_qs};
    // Sends the context-menu event alone, without a mouse press, at the same point in local and
    // global coordinates.
    auto rightClick = [&](QPointF at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(), view.mapToGlobal(at.toPoint()));
        QApplication::sendEvent(&view, &event);
    };
    rightClick(centreOf(3));
    EXPECT_TRUE(sessionMenu.isVisible());
    // Here the menu opens at the pointer, not at the fixed 20 points used for the keyboard.
    EXPECT_EQ(sessionMenu.pos(), view.mapToGlobal(centreOf(3).toPoint()));
    sessionMenu.hide();
    rightClick(centreOf(5));
    EXPECT_TRUE(groupMenu.isVisible());
    groupMenu.hide();
    rightClick(QPointF(100, 390));
    // Only the two rows asked for a menu; the click below the last row asked for none.
    EXPECT_EQ(asked, (QStringList{u"s3"_qs, u"gb"_qs}));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(view.selected, QSet<QString>{u"s1"_qs});
}

TEST_F(SidebarInput, CursorsShowRowsAndDrags)
{
    showView();
    // The hand cursor belongs to hovering, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    hover(centreOf(2));
    EXPECT_EQ(view.cursor().shape(), Qt::PointingHandCursor);
    press(centreOf(2));
    drag(centreOf(2) + QPointF(0, 6));
    EXPECT_EQ(view.cursor().shape(), Qt::ClosedHandCursor);
    release(centreOf(2) + QPointF(0, 6));
    // The pointer is still in row 2, as 6 is less than half of its height of 24, but the end of
    // the drag brings back the arrow and not the hand.
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    hover(QPointF(100, 390));
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SidebarInput, TheColumnScrollsWhileADragGoesBeyondIt)
{
    QScrollArea column;
    // The rows take 2 × 38 + 8 × 24 = 268 points, more than the 120 shown, so there is something
    // to scroll to.
    column.resize(260, 120);
    auto* tree = new SidebarView;
    // The scroll area takes ownership of the tree, so nothing here deletes it.
    column.setWidget(tree);
    tree->sidebarUpdate(groups, sessions);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    const QPointF start = tree->rowRect(1).center();
    // The fixture's own helpers send to its view, so this tree needs a sender of its own.
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, tree->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree, &event);
    };
    send(QEvent::MouseButtonPress, start);
    send(QEvent::MouseMove, start + QPointF(0, 6));
    // The drag has begun but is still inside the visible part, which must not scroll.
    EXPECT_EQ(column.verticalScrollBar()->value(), 0);
    send(QEvent::MouseMove, QPointF(100, 160));  // below the visible part
    EXPECT_GT(column.verticalScrollBar()->value(), 0);
    send(QEvent::MouseButtonRelease, QPointF(100, 160));
}

class FolderDrops : public SidebarInput {
protected:
    // Sends enter then drop; answers whether each was accepted.
    std::pair<bool, bool> dropUrls(const QList<QUrl>& urls, const QString& text = {},
                                   const std::function<void()>& between = {})
    {
        QMimeData data;
        // Each format is set only when it has content, so the case with text alone offers no URLs
        // at all, not an empty list of them.
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        // Both copy and move are offered, and entering counts only if the view settled on copy.
        const bool entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        if (between)
            between();
        // Sent even if the enter event was refused, so the two answers are independent. Whatever
        // between() changed on disk is in effect by now.
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &dropped);
        return {entered, dropped.isAccepted()};
    }
    QTemporaryDir folder;
};

TEST_F(FolderDrops, AFolderOrAFilesFolderStartsASession)
{
    const QString project = folder.path() + u"/project"_qs;
    QDir().mkpath(project);
    quenmar::test::writeFile((project + u"/notes.txt"_qs).toStdString(), "x");
    struct Case {
        const char* name;
        QList<QUrl> urls;
        QString text;
        bool accepted;
        QStringList calls;
    };
    // The folder is reported without its trailing slash, and a file stands for the folder it is
    // in. A web link is passed over in favour of the local folder after it. A path given as plain
    // text is refused although it exists.
    const QList<Case> cases{
        {"folder", {QUrl::fromLocalFile(project + u"/"_qs)}, {}, true, {u"folder "_qs + project}},
        {"file", {QUrl::fromLocalFile(project + u"/notes.txt"_qs)}, {}, true, {u"folder "_qs + project}},
        {"link_then_folder", {QUrl(u"https://example.org/x"_qs), QUrl::fromLocalFile(project)}, {}, true,
         {u"folder "_qs + project}},
        {"missing_path", {QUrl::fromLocalFile(project + u"/gone"_qs)}, {}, false, {}},
        {"text_alone", {}, project, false, {}},
    };
    for (const Case& c : cases) {
        calls.clear();
        const auto [entered, dropped] = dropUrls(c.urls, c.text);
        EXPECT_EQ(entered, c.accepted) << c.name;
        EXPECT_EQ(dropped, c.accepted) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST_F(FolderDrops, AFolderDeletedBeforeTheDropIsRefused)
{
    const QString doomed = folder.path() + u"/doomed"_qs;
    QDir().mkpath(doomed);
    // The folder is removed after the enter was accepted, so the view has to look at the disk
    // again at the drop.
    const auto [entered, dropped] = dropUrls({QUrl::fromLocalFile(doomed)}, {}, [&] { QDir(doomed).removeRecursively(); });
    EXPECT_TRUE(entered);
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(calls.isEmpty());
}

class Hover : public SidebarInput {
protected:
    // Waits until the window is active, since hovering does nothing before that, and lets the
    // first paints pass so that they are not counted.
    void SetUp() override
    {
        SidebarInput::SetUp();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        paints.settle();
    }
    // Clears pending paints, runs the step and counts the paints that follow. Qt merges several
    // update() calls into one paint event, so a count of 1 means the step asked for repainting and
    // 0 that it did not.
    int repaintsAfter(const std::function<void()>& step)
    {
        paints.settle();
        step();
        QApplication::processEvents();
        return paints.count;
    }
};

TEST_F(Hover, RepaintsOnlyWhenTheRowOrButtonChanges)
{
    // Starting at x 60 leaves room to move 40 to the right within the row and stay clear of the
    // buttons.
    const QPointF inRow = centreOf(2, 60);
    EXPECT_EQ(repaintsAfter([&] { hover(inRow); }), 1);
    EXPECT_EQ(view.hovered, 2);
    EXPECT_EQ(repaintsAfter([&] {
                  hover(inRow + QPointF(10, 0));
                  hover(inRow + QPointF(40, 2));
              }),
              0);
    const QPointF onButton = view.rowButtons(2, Qt::NoModifier).buttons[1].rect.center();
    EXPECT_EQ(repaintsAfter([&] { hover(onButton); }), 1);
    EXPECT_EQ(view.hoveredButton, 1);
    EXPECT_EQ(repaintsAfter([&] { hover(inRow); }), 1);
    EXPECT_FALSE(view.hoveredButton);

    // The right 4 points belong to the divider.
    EXPECT_EQ(repaintsAfter([&] { hover(QPointF(view.width() - 3, view.rowRect(4).center().y())); }), 0);
    // The y given was that of row 4, but the move is ignored altogether: it neither moves the
    // hover there nor clears it.
    EXPECT_EQ(view.hovered, 2);

    // Ctrl over a session row repaints nothing; over a group once each way.
    EXPECT_EQ(repaintsAfter([&] { hover(inRow, Qt::ControlModifier); }), 0);
    // The key's state is followed even though nothing had to be painted for it.
    EXPECT_TRUE(view.cmdDown);
    // Goes back to no modifier and then onto the header of A. The paints this causes are settled
    // before the next count starts.
    hover(inRow);
    hover(centreOf(0, 60));
    EXPECT_EQ(repaintsAfter([&] { hover(centreOf(0, 60), Qt::ControlModifier); }), 1);
    EXPECT_EQ(view.rowButtons(0, Qt::NoModifier).buttons[1].icon, SidebarView::RowIcon::shell);
    EXPECT_EQ(repaintsAfter([&] { hover(centreOf(0, 60)); }), 1);

    // Leaving clears the hover.
    QEvent leave(QEvent::Leave);
    EXPECT_EQ(repaintsAfter([&] { QApplication::sendEvent(&view, &leave); }), 1);
    EXPECT_FALSE(view.hovered);
}

TEST_F(Hover, AWindowInTheBackgroundShowsNoHover)
{
    QWidget other;
    other.resize(100, 100);
    other.show();
    // Takes the active state away from the view's window, so the same move that hovers a row in
    // the test above must now change and paint nothing.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(repaintsAfter([&] { hover(centreOf(2)); }), 0);
    EXPECT_FALSE(view.hovered);
}

TEST_F(Hover, CtrlIsFollowedThroughTheApplicationWhileShown)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    // The keys go to a widget unrelated to the view, so the view can learn of them only by
    // watching the whole application.
    QWidget elsewhere;
    QApplication::sendEvent(&elsewhere, &down);
    EXPECT_TRUE(view.cmdDown);
    QApplication::sendEvent(&elsewhere, &up);
    EXPECT_FALSE(view.cmdDown);
    // Once hidden the view stops following, so the next Ctrl press must leave cmdDown unset.
    view.hide();
    QApplication::sendEvent(&elsewhere, &down);
    EXPECT_FALSE(view.cmdDown);
}

}  // namespace
