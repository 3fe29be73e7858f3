// The tile: header height, terminal frame, content captions, frame colours,
// repaints and its accessibility elements.
#include "WorkspaceFixture.h"

#include "model/Settings.h"
#include "ui/AnimationClock.h"
#include "ui/ColorTheme.h"

#include "support/QtPrint.h"

#include <QApplication>
#include <QMouseEvent>

using namespace quenmar;

namespace {

class CellViewTest : public test::WorkspaceTest {
protected:
    // Starts from a fresh default state each time, so a flag set for one case cannot leak into the
    // next. The change runs last and may overwrite the session or the group colour.
    CellView::State stateWith(std::function<void(CellView::State&)> change)
    {
        CellView::State state;
        state.session = session(u"a"_qs);
        state.groupColor = Qt::gray;
        change(state);
        return state;
    }
};

TEST_F(CellViewTest, HeaderHeightFollowsTheScale)
{
    CellView cell(session(u"a"_qs));
    cell.resize(400, 300);
    EXPECT_EQ(cell.headerHeight(), 26);
    ThemeNotifier::instance().apply(u"mocha"_qs, 1.25);
    EXPECT_EQ(cell.headerHeight(), 33) << "32.5 rounds away from zero";
    // A hidden header has height 0 at any scale, which lets the terminal take its place.
    cell.setState(stateWith([](auto& s) { s.headerHidden = true; }));
    EXPECT_EQ(cell.headerHeight(), 0);
}

TEST_F(CellViewTest, TerminalFrameKeepsTheBorderAndPadding)
{
    CellView cell(session(u"a"_qs));
    cell.resize(400, 300);
    // The border takes 2 on the left, right and bottom, and the header the top 26: 400 - 4 = 396
    // wide and 300 - 26 - 2 = 272 high.
    EXPECT_EQ(cell.terminalFrame(), QRect(2, 26, 396, 272));
    cell.setState(stateWith([](auto& s) { s.headerHidden = true; }));
    EXPECT_EQ(cell.terminalFrame(), QRect(2, 2, 396, 296)) << "two points below the top without a header";
    Settings::setTerminalPadding(4);
    // The padding adds to the border on all four sides, 2 + 4 = 6, leaving 400 - 12 = 388 by 300 -
    // 12 = 288. No new state is set in between, so the frame reads the setting when asked.
    EXPECT_EQ(cell.terminalFrame(), QRect(6, 6, 388, 288));
    Settings::setTerminalPadding(0);
    // A width of 3 less two borders of 2 would be -1; the frame has to stop at 0.
    cell.resize(3, 20);
    EXPECT_EQ(cell.terminalFrame().width(), 0);
}

TEST_F(CellViewTest, TheFirstMatchingStateDecidesTheContent)
{
    using Content = CellView::Content;
    struct Case {
        std::function<void(CellView::State&)> change;
        Content content;
        QString caption;
    };
    // Most rows also set flags that belong to rows further down, so the table fixes the order of
    // precedence and not just the mapping. An ended session that is still attached, for instance,
    // has to show as ended and not as lines.
    const QList<Case> cases{
        {[](auto& s) { s.missingFolder = true, s.exitCode = 1, s.ended = true; }, Content::missingFolder,
         u"ORDNER FEHLT · "_qs},
        {[](auto& s) { s.exitCode = 127, s.ended = true; }, Content::failedStart,
         u"START FEHLGESCHLAGEN · EXIT 127"_qs},
        {[](auto& s) { s.ended = true, s.attached = true; }, Content::ended, u"BEENDET · KLICK SETZT FORT"_qs},
        {[](auto& s) { s.attached = true, s.elsewhere = true, s.previewing = true; }, Content::elsewhere,
         u"IN ANDEREM FENSTER · KLICK HOLT HIERHER"_qs},
        {[](auto& s) { s.attached = true, s.previewing = true; }, Content::lines, QString()},
        {[](auto& s) { s.previewing = true; }, Content::preview, u"VORSCHAU · NICHT GESTARTET · ⏎ ODER KLICK STARTET"_qs},
        {[](auto&) {}, Content::starting, u"STARTET …"_qs},
    };
    CellView cell(session(u"a"_qs));
    for (const Case& c : cases) {
        cell.setState(stateWith(c.change));
        EXPECT_EQ(cell.content(), c.content) << c.caption.toStdString();
        // Only the start is compared, because the caption for a missing folder goes on with the
        // path, which depends on the temporary home.
        EXPECT_TRUE(cell.caption().startsWith(c.caption)) << cell.caption().toStdString();
    }
    cell.setState(stateWith(cases[0].change));
    EXPECT_TRUE(cell.caption().endsWith(u"/project"_qs)) << cell.caption().toStdString();
    EXPECT_TRUE(cell.caption().contains(u"~/"_qs)) << "the home folder is written as ~: " << cell.caption().toStdString();
}

TEST_F(CellViewTest, BorderTable)
{
    const ColorTheme theme = ColorTheme::current();
    QColor plain(Qt::black);
    plain.setAlphaF(0.6);
    struct Case {
        std::function<void(CellView::State&)> change;
        QColor color;
        double width;
    };
    // Colour and width are decided apart. A missing folder keeps the error colour even when
    // focused, while the focus still makes the border 2 wide. A drop target comes before
    // everything else, and a waiting session gets its own colour only when attached.
    const QList<Case> cases{
        {[](auto& s) { s.dropTarget = true, s.exitCode = 1, s.session.rawStatus = u"waiting"_qs; }, theme.fg, 2},
        {[](auto& s) { s.missingFolder = true, s.focused = true; }, theme.error, 2},
        {[](auto& s) { s.exitCode = 2; }, theme.error, 1},
        {[](auto& s) { s.focused = true, s.attached = true, s.session.rawStatus = u"waiting"_qs; }, theme.fg, 2},
        {[](auto& s) { s.attached = true, s.session.rawStatus = u"waiting"_qs; }, theme.waiting, 1},
        {[](auto& s) { s.session.rawStatus = u"waiting"_qs; }, plain, 1},
        {[](auto& s) { s.session.rawStatus = u"error"_qs; }, theme.error, 1},
        {[](auto&) {}, plain, 1},
    };
    CellView cell(session(u"a"_qs));
    for (const Case& c : cases) {
        cell.setState(stateWith(c.change));
        EXPECT_EQ(cell.borderColor(), c.color) << c.color.name(QColor::HexArgb).toStdString();
        EXPECT_EQ(cell.borderWidth(), c.width);
    }
    // No state is set after the theme change: the last row's state is still in place and the plain
    // colour is worked out from the new theme.
    ThemeNotifier::instance().apply(u"latte"_qs, 1.0);
    EXPECT_NEAR(cell.borderColor().alphaF(), 0.13, 0.01) << "fainter on a light theme";
}

TEST_F(CellViewTest, TheBorderColourChangesOverAnInstant)
{
    if (AnimationClock::reduceMotion())
        GTEST_SKIP() << "the desktop asks for reduced motion";
    CellView cell(session(u"a"_qs));
    const QColor before = cell.shownBorderColor();
    // borderColor and borderWidth give the target at once, whereas shownBorderColor gives the
    // colour as drawn at this moment. No events run before the next two checks, so the colour
    // cannot have arrived yet.
    cell.setState(stateWith([](auto& s) { s.focused = true; }));
    EXPECT_EQ(cell.borderWidth(), 2) << "the width changes at once";
    EXPECT_NE(cell.shownBorderColor(), ColorTheme::current().fg) << "the colour is on its way";
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell.shownBorderColor() == ColorTheme::current().fg; }, 10000));
    EXPECT_NE(before, cell.shownBorderColor());
}

TEST_F(CellViewTest, OnlyAChangedStateRepaints)
{
    QWidget window;
    window.resize(400, 300);
    auto* cell = new CellView(session(u"a"_qs), &window);
    cell->setGeometry(0, 0, 400, 300);
    const CellView::State state = stateWith([](auto& s) { s.attached = true, s.lines = {u"one"_qs}; });
    cell->setState(state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The frame's colour moves for a while after the first state; a loaded
    // machine takes longer.
    ASSERT_TRUE(QTest::qWaitFor([] { return !AnimationClock::shared().isRunning(); }, 10000));
    // Paints still queued from the animation are delivered first; otherwise they would be counted
    // after the baseline and look like repaints caused by the equal state.
    QApplication::processEvents();
    const int painted = cell->paintCount();
    ASSERT_GT(painted, 0);

    cell->setState(state);
    // A repaint is only queued by an update, so the event loop needs time to deliver one before
    // its absence means anything.
    QTest::qWait(50);
    EXPECT_EQ(cell->paintCount(), painted) << "an equal state";

    CellView::State changed = state;
    changed.lines << u"two"_qs;
    cell->setState(changed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell->paintCount() > painted; }, 10000)) << "a change in the lines";
}

TEST_F(CellViewTest, ClicksOnHeaderAndFrameReachTheWorkspace)
{
    useSessions({u"a"_qs});
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs}, false, false);
    struct Catcher : QObject {
        QList<QPoint> presses;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                presses << static_cast<QMouseEvent*>(event)->position().toPoint();
            // Returning false lets the workspace go on to handle the press; the filter only
            // listens.
            return false;
        }
    } catcher;
    ws.installEventFilter(&catcher);
    QTest::mouseClick(ws.cells.value(u"a"_qs), Qt::LeftButton, {}, QPoint(100, 10));
    // The click goes to the cell, which lies at (6, 6), and reaches the workspace with its
    // position mapped: (100, 10) becomes (106, 16).
    EXPECT_EQ(catcher.presses, QList<QPoint>{QPoint(106, 16)}) << "in the workspace's own coordinates";
}

TEST_F(CellViewTest, AContentAreaOf40UnitsShowsOneLine)
{
    const QStringList lines{u"eins"_qs, u"zwei"_qs, u"drei"_qs};
    // When room is short the last lines are kept, as in a terminal. A height of 24 holds one line
    // and 17 holds none, so a line is left out rather than cut.
    EXPECT_EQ(CellView::linesShown(lines, 40 - 16), QStringList{u"drei"_qs});
    EXPECT_EQ(CellView::linesShown(lines, 200), lines);
    EXPECT_TRUE(CellView::linesShown(lines, 10).isEmpty());
    EXPECT_TRUE(CellView::linesShown(lines, 17).isEmpty());
}

TEST_F(CellViewTest, FiveElementsAtScale1_5)
{
    useSessions({u"a"_qs, u"b"_qs});
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs}, false, false);
    ThemeNotifier::instance().apply(u"mocha"_qs, 1.5);
    // The layout has to follow the new scale before the cell's width is read, since the expected
    // rectangles below are worked out from that width.
    ws.applyFocus();
    CellView& cell = *ws.cells.value(u"a"_qs);
    const double w = cell.width();

    const QList<A11yElement*> elements = cell.accessibleElements();
    QStringList keys;
    for (const A11yElement* element : elements)
        keys << element->key();
    EXPECT_EQ(keys, (QStringList{u"header"_qs, u"zoom"_qs, u"deselect"_qs, u"rename"_qs, u"close"_qs}));
    ASSERT_EQ(elements.size(), 5);
    EXPECT_EQ(elements[0]->viewRect(), QRectF(0, 0, w, 39));
    EXPECT_TRUE(elements[0]->text(QAccessible::Name).startsWith(u"a, "_qs)) << elements[0]->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(elements[0]->text(QAccessible::Name).contains(u"projekt"_qs));
    // Places are worked out in unscaled units and then multiplied: the button starts 24 units from
    // the right edge and 5 from the top (5 × 1.5 = 7.5) and is 16 units wide (16 × 1.5 = 24). The
    // zoom button, three places further left, starts at 84 units.
    EXPECT_EQ(elements[4]->viewRect(), QRectF((w / 1.5 - 24) * 1.5, 7.5, 24, 24));
    EXPECT_EQ(elements[1]->viewRect(), QRectF((w / 1.5 - 84) * 1.5, 7.5, 24, 24));
    EXPECT_EQ(elements[1]->text(QAccessible::Name), u"Zoomen"_qs);
    // Comparing the lists compares pointers, so a second call has to return the same element
    // objects and not equal new ones.
    EXPECT_EQ(cell.accessibleElements(), elements) << "found again by key";

    // The action has to work through to the workspace's selection, just as a press on the button
    // would.
    elements[2]->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ws.selected, QStringList{u"b"_qs});

    CellView& other = *ws.cells.value(u"b"_qs);
    ws.setMode(LayoutMode::stack);
    EXPECT_TRUE(other.accessibleElements().isEmpty()) << "no header, no elements";
    CellView loose(session(u"c"_qs));
    EXPECT_TRUE(loose.accessibleElements().isEmpty()) << "outside a workspace";
}

}  // namespace
