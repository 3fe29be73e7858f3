// The workspace under the pointer, with real shells in the tiles: every
// event goes through the window as the platform would deliver it, so tiles
// and terminals route it as they would for a user.
#include "WorkspaceFixture.h"

#include "model/Settings.h"
#include "sessions/QuenmarTerminalView.h"
#include "ui/AnimationClock.h"

#include "support/QtPrint.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>

namespace quenmar {

// Drives the workspace with pointer events sent to its window, so that Qt routes them through
// tiles and live terminals, and checks what the workspace then does. The fixture starts shells for
// three sessions, shows and activates a workspace, and can record the calls the view makes to its
// owner. Most expected points follow from a tile that is 491 wide with its header buttons at the
// right end. Paint counts are compared only after shells and animations have settled. This
// function lets GoogleTest print a hit as key and region number; it has to sit in the namespace of
// TileHit to be found.
void PrintTo(const TileHit& hit, std::ostream* out)
{
    *out << hit.key.value_or(u"-"_qs).toStdString() << "/" << int(hit.region);
}

}  // namespace quenmar

using namespace quenmar;

namespace {

// Upper limit in milliseconds for the waits on shells and animations. They end as soon as their
// condition holds, so only a failing run takes this long.
constexpr int kWait = 10000;

class WorkspacePointerTest : public test::WorkspaceTest {
protected:
    WorkspacePointerTest()
    {
        startShells();
        // Each test selects from these three; one that wants other sessions replaces them before
        // making its workspace.
        useSessions({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs});
    }

    // A shown and active workspace with these tiles selected.
    WorkspaceView& workspaceWith(const QStringList& keys, LayoutMode mode = LayoutMode::grid)
    {
        WorkspaceView& ws = makeWorkspace();
        // The mode is set before the selection, so the tiles are laid out in the wanted mode from
        // the start.
        ws.setMode(mode);
        ws.select(keys, false, false);
        activate(ws);
        return ws;
    }
    static void activate(WorkspaceView& ws)
    {
        // Hover is followed only in the active window, so the tests cannot begin until the
        // activation has arrived.
        QApplication::setActiveWindow(ws.window());
        EXPECT_TRUE(QTest::qWaitForWindowActive(ws.window()));
    }

    // Pointer steps at a point of the workspace, through the window.
    static void send(WorkspaceView& ws, QTest::MouseAction action, QPointF point, Qt::KeyboardModifiers mods = {})
    {
        // The event goes to the native window, and Qt finds the child under it, often a terminal's
        // viewport. Points are rounded to whole ones, so checks at half points have to call
        // tileHit() directly.
        QTest::mouseEvent(action, ws.window()->windowHandle(), Qt::LeftButton, mods,
                          ws.mapTo(ws.window(), point.toPoint()));
    }
    static void moveTo(WorkspaceView& ws, QPointF point) { send(ws, QTest::MouseMove, point); }
    static void click(WorkspaceView& ws, QPointF point, Qt::KeyboardModifiers mods = {})
    {
        send(ws, QTest::MouseClick, point, mods);
    }
    static void drag(WorkspaceView& ws, QPointF from, const QList<QPointF>& via)
    {
        // Presses at the start, moves through every point and releases at the last one. Without
        // points in between it is a click in place.
        send(ws, QTest::MousePress, from);
        for (const QPointF& point : via)
            moveTo(ws, point);
        send(ws, QTest::MouseRelease, via.isEmpty() ? from : via.last());
    }

    // What the view asked of its owner, in the order of the calls. The bool beside a closed key
    // tells whether Alt was held.
    struct Calls {
        QList<std::pair<QString, bool>> closed;
        QStringList renamed;
        QList<std::pair<QString, QString>> moved;
        int emptyClicks = 0;
    };
    void record(WorkspaceView& ws)
    {
        // Each callback only notes the call. No session is closed, renamed or moved, so the tiles
        // stay where they are for the next step.
        ws.onCloseSession = [this](const QString& key, bool option) { calls.closed.append({key, option}); };
        ws.onRenameSession = [this](const QString& key) { calls.renamed << key; };
        ws.onMoveSession = [this](const QString& a, const QString& b) { calls.moved.append({a, b}); };
        ws.onEmptyClick = [this] { ++calls.emptyClicks; };
    }
    Calls calls;
};

// Two tiles side by side: shell-1 at (6, 6, 491, 588), shell-2 at (503, 6, 491, 588).
TEST_F(WorkspacePointerTest, HitRegionsOfTilesAndRows)
{
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs, u"shell-2"_qs});
    ASSERT_EQ(ws.tileFrames.value(u"shell-1"_qs), QRectF(6, 6, 491, 588));
    const std::optional<QString> one = u"shell-1"_qs;
    const std::optional<QString> two = u"shell-2"_qs;
    using R = TileHitRegion;
    // Tile-local points; the close button is (467, 5, 16, 16) before enlarging.
    const struct {
        // Measured from the tile's top left corner, so the same table serves both tiles.
        QPointF local;
        R region;
    } table[] = {
        {{475, 13}, R::close},    {{463, 1}, R::close},     {{487, 25}, R::close},  {{488, 13}, R::body},
        {{475, 26}, R::body},     {{462.5, 13}, R::rename}, {{445, 13}, R::rename}, {{444.5, 13}, R::deselect},
        {{425, 13}, R::deselect}, {{424.5, 13}, R::zoom},   {{405, 25}, R::zoom},   {{404.5, 13}, R::body},
        {{200, 300}, R::body},
    };
    // Each point is tried in both tiles by adding the tile's origin. The close area reaches 4
    // points past its button, from 463 to 487 and from 1 to 25, edges included. The other areas
    // join it without a gap: rename from 445, deselect from 425 and zoom from 405, each up to
    // where the next one starts. To the left of 405 the header counts as body.
    for (const auto& row : table) {
        EXPECT_EQ(ws.tileHit(row.local + QPointF(6, 6)), (TileHit{one, row.region})) << row.local.x() << "," << row.local.y();
        EXPECT_EQ(ws.tileHit(row.local + QPointF(503, 6)), (TileHit{two, row.region})) << row.local.x() << "," << row.local.y();
    }
    EXPECT_EQ(ws.tileHit({500, 300}), TileHit{}) << "the gap between tiles is empty space";

    ThemeNotifier::instance().apply(u"mocha"_qs, 1.5);
    // Takes up the new scale. At 452 the table above would give rename; with the larger buttons it
    // is the close button.
    ws.applyFocus();
    // At 1.5 the close button covers 451 … 483 of the tile, the rename button 423 … 451.
    EXPECT_EQ(ws.tileHit({6 + 452, 6 + 10}).region, R::close);
    EXPECT_EQ(ws.tileHit({6 + 450, 6 + 10}).region, R::rename);
    EXPECT_EQ(ws.tileHit({6 + 452, 6 + 36}).region, R::body);
    // Back to the plain scale, on which the stack's numbers below rest.
    ThemeNotifier::instance().apply(u"mocha"_qs, 1.0);

    ws.setMode(LayoutMode::stack);
    ASSERT_EQ(ws.stackRows.first().first, QRectF(6, 6, 988, 26));
    // The rows' right edge, 6 + 988.
    const double right = 994;
    EXPECT_EQ(ws.tileHit({right - 1, 10}), (TileHit{one, R::stackClose}));
    // The close part takes the last 30 points of a row, the rename part the 20 before them, and
    // the rest opens the row. The half points pin down both limits.
    EXPECT_EQ(ws.tileHit({right - 29.5, 10}), (TileHit{one, R::stackClose}));
    EXPECT_EQ(ws.tileHit({right - 30, 10}), (TileHit{one, R::stackRename}));
    EXPECT_EQ(ws.tileHit({right - 49.5, 10}), (TileHit{one, R::stackRename}));
    EXPECT_EQ(ws.tileHit({right - 50, 10}), (TileHit{one, R::stackRow}));
    const QRectF open = ws.tileFrames.value(u"shell-1"_qs);
    // In the grid this spot, 16 from the right and 8 down, would be the close button.
    EXPECT_EQ(ws.tileHit(open.topRight() + QPointF(-16, 8)), (TileHit{one, R::body}))
        << "the open tile of the stack shows no header buttons";
}

TEST_F(WorkspacePointerTest, StackRowClicksCloseRenameAndOpen)
{
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs}, LayoutMode::stack);
    record(ws);
    // Copied before the clicks, since opening another row lays the stack out anew.
    const QRectF row = ws.stackRows.last().first;
    ASSERT_EQ(ws.stackRows.last().second, u"shell-3"_qs);
    // x is 0 here, so adding row.right() - n gives a point n to the left of the row's right end.
    const QPointF middle(0, row.center().y());

    // 20 from the right end is the close part and 40 the rename part; 60, further down, is past
    // both and opens the row.
    click(ws, middle + QPointF(row.right() - 20, 0));
    // Holding Alt reaches the callback as true.
    click(ws, middle + QPointF(row.right() - 20, 0), Qt::AltModifier);
    click(ws, middle + QPointF(row.right() - 40, 0));
    EXPECT_EQ(calls.closed, (QList<std::pair<QString, bool>>{{u"shell-3"_qs, false}, {u"shell-3"_qs, true}}));
    EXPECT_EQ(calls.renamed, QStringList{u"shell-3"_qs});
    EXPECT_EQ(ws.focused, u"shell-1"_qs) << "the buttons do not open the row";

    click(ws, middle + QPointF(row.right() - 60, 0));
    EXPECT_EQ(ws.focused, u"shell-3"_qs);
    EXPECT_TRUE(ws.tileFrames.contains(u"shell-3"_qs)) << "its tile opens below its row";
    EXPECT_TRUE(calls.moved.isEmpty());
}

// shell-1 and shell-2 side by side above, shell-3 below on the left.
TEST_F(WorkspacePointerTest, HoverFollowsThePointerAndRepaintsOnlyWhatChanged)
{
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs});
    CellView& tile = *ws.cells.value(u"shell-1"_qs);
    CellView& bystander = *ws.cells.value(u"shell-3"_qs);
    // A width of 491 means two columns, which puts shell-3 into the row below, as the next check
    // confirms.
    ASSERT_EQ(ws.tileFrames.value(u"shell-1"_qs).width(), 491);
    ASSERT_GT(bystander.y(), 200);
    // The shells' first output comes whenever the machine gets to it; only
    // once they wait at their prompts is a count of paints about the pointer.
    for (const QString& key : {u"shell-1"_qs, u"shell-3"_qs}) {
        QuenmarTerminalView* terminal = manager->terminal(key);
        ASSERT_NE(terminal, nullptr);
        // Any text counts as the prompt, since what it looks like depends on the shell.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !terminal->bufferText().trimmed().isEmpty(); }, kWait)) << key.toStdString();
    }

    moveTo(ws, {200, 16});
    EXPECT_EQ(ws.hoveredCell, u"shell-1"_qs);
    EXPECT_TRUE(tile.state().hovered);
    EXPECT_EQ(ws.cursor().shape(), Qt::ArrowCursor);
    // The tiles' fade-in and frame colours run for their own time, which a
    // fast machine has passed by now and a slow one has not.
    ASSERT_TRUE(QTest::qWaitFor([] { return !AnimationClock::shared().isRunning(); }, kWait));
    // Lets the last paint asked for by the animation run before the counts are read.
    QTest::qWait(50);
    // The baselines, read with the first tile already hovered.
    const int paints = tile.paintCount();
    const int bystanderPaints = bystander.paintCount();

    // The middle of the first tile's close button, in workspace coordinates.
    moveTo(ws, {6 + 475, 6 + 13});
    // Repaints are queued, so without this wait an unwanted one would not have been counted yet.
    QTest::qWait(50);
    EXPECT_EQ(ws.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(tile.paintCount(), paints) << "the buttons were already drawn";

    // x = 3 lies left of the tiles, which begin at 6. Cursor and hover keep what they had.
    moveTo(ws, {3, 100});
    EXPECT_EQ(ws.cursor().shape(), Qt::PointingHandCursor) << "the left strip changes nothing";
    EXPECT_EQ(ws.hoveredCell, u"shell-1"_qs);

    // The middle of the gap between the tiles, 497 to 503, where the divider takes the pointer.
    moveTo(ws, {500, 100});
    EXPECT_EQ(ws.cursor().shape(), Qt::SplitHCursor);
    moveTo(ws, {700, 100});
    EXPECT_EQ(ws.hoveredCell, u"shell-2"_qs);
    EXPECT_FALSE(tile.state().hovered);
    EXPECT_TRUE(ws.cells.value(u"shell-2"_qs)->state().hovered) << "moves over the terminal reach the workspace";
    EXPECT_EQ(ws.cursor().shape(), Qt::ArrowCursor);
    QTest::qWait(50);
    EXPECT_EQ(bystander.paintCount(), bystanderPaints) << "a tile whose hover did not change is not repainted";

    ws.setMode(LayoutMode::stack);
    // Over a row the hover moves from hoveredCell to hoveredRow; the two are not set together.
    moveTo(ws, {300, ws.stackRows.last().first.center().y()});
    EXPECT_EQ(ws.hoveredRow, ws.stackRows.last().second);
    EXPECT_EQ(ws.hoveredCell, std::nullopt);

    // A second window takes the activation away. The next move still arrives over the first row,
    // but the hover stays on the last one.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    moveTo(ws, {300, ws.stackRows.first().first.center().y()});
    EXPECT_EQ(ws.hoveredRow, ws.stackRows.last().second) << "hover only follows in the active window";

    // Leaving clears the hover even though the window is not active.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&ws, &leave);
    EXPECT_EQ(ws.hoveredRow, std::nullopt);
}

TEST_F(WorkspacePointerTest, ADividerOverATerminalDragsAndClamps)
{
    // With a gap of 2 the divider's grab area is wider than the gap and overlaps the terminals on
    // both sides, which is the case to test.
    Settings::setTilesGap(2);
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs, u"shell-2"_qs});
    QuenmarTerminalView* terminal = manager->terminal(u"shell-2"_qs);
    ASSERT_NE(terminal, nullptr);
    ASSERT_EQ(ws.dividers.size(), 1);
    const QPointF onDivider(503, 300);
    ASSERT_TRUE(ws.dividers.first().rect.contains(onDivider));
    // Makes sure the point really belongs to the terminal's viewport; otherwise the rest would
    // pass without testing the overlap.
    ASSERT_EQ(ws.window()->childAt(ws.mapTo(ws.window(), onDivider.toPoint())), terminal->viewport())
        << "the divider's edge lies over the terminal";

    moveTo(ws, onDivider);
    // The shape is read from the viewport, because the cursor of the widget under the pointer is
    // the one shown.
    EXPECT_EQ(terminal->viewport()->cursor().shape(), Qt::SplitHCursor);
    moveTo(ws, {700, 300});
    EXPECT_EQ(terminal->viewport()->cursor().shape(), Qt::IBeamCursor) << "the terminal's own cursor comes back";

    // The workspace has to take this press before the terminal does, or the drag would select text
    // there. The check for a selection after the release covers that.
    send(ws, QTest::MousePress, onDivider);
    ASSERT_TRUE(ws.draggedDivider.has_value()) << "the press reached the workspace";
    moveTo(ws, {400, 300});
    const auto first = Settings::layoutSplits(u"grid.cols.2"_qs);
    ASSERT_TRUE(first.has_value()) << "stored while the divider moves";
    // 400 of a width of about 1000. The tolerance makes up for margins and gap.
    EXPECT_NEAR(first->at(0), 0.4, 0.01);
    // x = 1 would leave the left part almost nothing, so it is held at 0.05 and the right part
    // gets the remaining 0.95.
    moveTo(ws, {1, 300});
    const auto clamped = Settings::layoutSplits(u"grid.cols.2"_qs);
    ASSERT_TRUE(clamped.has_value());
    EXPECT_NEAR(clamped->at(0), 0.05, 1e-9) << "no part below 0.05";
    EXPECT_NEAR(clamped->at(1), 0.95, 1e-9);
    send(ws, QTest::MouseRelease, {1, 300});
    EXPECT_FALSE(ws.draggedDivider.has_value());
    EXPECT_FALSE(terminal->hasSelection());

    // Its other edge lies over the left terminal's scroll bar.
    Settings::setLayoutSplits(u"grid.cols.2"_qs, std::nullopt);
    // Lays the tiles out in equal parts again. The divider's rectangle changes with that, so it is
    // read only afterwards.
    ws.applyFocus();
    const QPointF onBar(ws.dividers.first().rect.left(), 300);
    QScrollBar* bar = manager->terminal(u"shell-1"_qs)->verticalScrollBar();
    ASSERT_EQ(ws.window()->childAt(ws.mapTo(ws.window(), onBar.toPoint())), bar);
    // An unchanged value at the end shows that the press did not scroll the terminal.
    const int barValue = bar->value();
    send(ws, QTest::MousePress, onBar);
    EXPECT_TRUE(ws.draggedDivider.has_value());
    send(ws, QTest::MouseRelease, onBar);
    EXPECT_EQ(bar->value(), barValue);
}

TEST_F(WorkspacePointerTest, ADoubleClickOnADividerGoesBackToEqualParts)
{
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs}, LayoutMode::row);
    // The row mode reads its parts from the grid's column key, which ends in the number of
    // columns. The uneven parts make a return to equal ones visible.
    Settings::setLayoutSplits(u"grid.cols.3"_qs, QList<double>{0.5, 0.25, 0.25});
    ws.applyFocus();
    ASSERT_EQ(ws.dividers.size(), 2);
    // A copy, because the double click moves the divider away from this point.
    const QPointF divider = ws.dividers.first().rect.center();

    send(ws, QTest::MouseDClick, divider);
    // The stored parts are removed, not replaced by three thirds.
    EXPECT_EQ(Settings::layoutSplits(u"grid.cols.3"_qs), std::nullopt);
    // The widths may differ by rounding.
    EXPECT_NEAR(ws.tileFrames.value(u"shell-1"_qs).width(), ws.tileFrames.value(u"shell-2"_qs).width(), 1);
    EXPECT_FALSE(ws.draggedDivider.has_value());
}

TEST_F(WorkspacePointerTest, TileDragMovesTheSessionOnceOnRelease)
{
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs, u"shell-2"_qs});
    record(ws);
    const QPointF header(100, 15);
    // The focus starts on the other tile, so the short press on shell-1's header has an effect to
    // check.
    ws.focus(u"shell-2"_qs, false);

    drag(ws, header, {header + QPointF(3, 0)});
    EXPECT_FALSE(ws.dragging);
    EXPECT_TRUE(calls.moved.isEmpty()) << "3 points are a click";
    EXPECT_EQ(ws.focused, u"shell-1"_qs);

    // Stays empty if the move is never reported, which tells that case apart from a highlight that
    // was already gone.
    std::optional<bool> highlightAtMove;
    // Replaces the recorder for moves, to look at the target tile at the moment of the call.
    ws.onMoveSession = [&](const QString& a, const QString& b) {
        highlightAtMove = ws.cells.value(b)->state().dropTarget;
        calls.moved.append({a, b});
    };
    // Sent step by step, since the checks lie between the press and the release.
    send(ws, QTest::MousePress, header);
    // 5 points are enough to begin a drag, where 3 were still a click.
    moveTo(ws, header + QPointF(5, 0));
    EXPECT_TRUE(ws.dragging);
    EXPECT_EQ(ws.dropTarget, std::nullopt) << "over the dragged tile itself";
    moveTo(ws, {700, 300});
    EXPECT_EQ(ws.dropTarget, u"shell-2"_qs);
    EXPECT_TRUE(ws.cells.value(u"shell-2"_qs)->state().dropTarget);
    EXPECT_EQ(ws.cursor().shape(), Qt::ClosedHandCursor);
    send(ws, QTest::MouseRelease, {700, 300});
    EXPECT_EQ(calls.moved, (QList<std::pair<QString, QString>>{{u"shell-1"_qs, u"shell-2"_qs}}));
    EXPECT_EQ(highlightAtMove, false) << "the highlight is gone before the move";
    EXPECT_FALSE(ws.dragging);
    EXPECT_EQ(ws.cursor().shape(), Qt::ArrowCursor);

    // Forgets the successful move, so the next two drags have to leave the list empty.
    calls.moved.clear();
    // Passes over shell-2 and returns to shell-1 before the release.
    drag(ws, header, {header + QPointF(5, 0), {700, 300}, {200, 300}});
    EXPECT_FALSE(ws.cells.value(u"shell-2"_qs)->state().dropTarget) << "back on itself clears the target";
    // Ends at x = 500, in the gap between the tiles.
    drag(ws, header, {header + QPointF(5, 0), {700, 300}, {500, 300}});
    EXPECT_TRUE(calls.moved.isEmpty()) << "onto itself or empty space nothing moves";

    ws.focus(u"shell-1"_qs, false);
    // The zoomed tile starts at the same corner, so the point in the header still hits it.
    ws.toggleZoom();
    drag(ws, header, {header + QPointF(50, 0), {700, 300}});
    EXPECT_FALSE(ws.dragging) << "no drag while zoomed";
    EXPECT_TRUE(calls.moved.isEmpty());
}

TEST_F(WorkspacePointerTest, HeaderButtons)
{
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs, u"shell-2"_qs});
    record(ws);
    const QPointF tile2(503, 6);
    // Points inside the four button areas, measured from the corner of a tile 491 wide.
    const QPointF close(475, 13), rename(455, 13), deselect(435, 13), zoom(415, 13);

    click(ws, tile2 + close, Qt::AltModifier);
    click(ws, tile2 + rename);
    EXPECT_EQ(calls.closed, (QList<std::pair<QString, bool>>{{u"shell-2"_qs, true}}));
    EXPECT_EQ(calls.renamed, QStringList{u"shell-2"_qs});

    // Closing and renaming did not move the focus to the tile that was clicked.
    ASSERT_EQ(ws.focused, u"shell-1"_qs);
    click(ws, tile2 + zoom);
    EXPECT_EQ(ws.focused, u"shell-2"_qs);
    EXPECT_TRUE(ws.zen);
    ASSERT_EQ(ws.tileFrames.value(u"shell-2"_qs), QRectF(6, 6, 988, 588));
    // The buttons keep their distance from the right edge. In a tile 988 wide the offsets for 491
    // therefore count from 6 + 988 - 491 = 503, so this click lands where the one before it did.
    click(ws, QPointF(6 + 988 - 491, 6) + zoom);
    EXPECT_FALSE(ws.zen) << "the zoomed tile's button leaves zoom";

    // Back in the grid, the second tile is at its old place.
    click(ws, tile2 + deselect);
    EXPECT_EQ(ws.selected, QStringList{u"shell-1"_qs});
    EXPECT_FALSE(ws.cells.contains(u"shell-2"_qs));
}

TEST_F(WorkspacePointerTest, DeselectDoesNothingOnATileTheAutomaticModeShows)
{
    // The waiting session is the one that is not selected, so the shown and the selected keys
    // differ.
    sessions[1].rawStatus = u"waiting"_qs;
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs});
    // Has to be on before the automatic mode starts, so that the waiting session is shown.
    Settings::setAutoShowWaiting(true);
    ws.toggleAuto();
    ASSERT_EQ(ws.shownKeys(), (QStringList{u"shell-2"_qs}));
    const QRectF frame = ws.tileFrames.value(u"shell-2"_qs);
    ASSERT_FALSE(frame.isEmpty());

    // 56 from the right edge is the deselect button: 491 - 56 = 435 in the narrower tile.
    const TileHit hit = ws.tileHit(frame.topLeft() + QPointF(frame.width() - 56, 13));
    // The button is still hit, so the click below does reach it and merely has no effect.
    ASSERT_EQ(hit, (TileHit{u"shell-2"_qs, TileHitRegion::deselect}));
    click(ws, frame.topLeft() + QPointF(frame.width() - 56, 13));
    EXPECT_EQ(ws.shownKeys(), (QStringList{u"shell-2"_qs}));
    EXPECT_EQ(ws.selected, QStringList{u"shell-1"_qs});
}

TEST_F(WorkspacePointerTest, EmptySpaceCallsTheEmptyClickOnlyWhenNothingIsKnown)
{
    // Replaces the three sessions from the constructor; the empty click needs a workspace that
    // knows none.
    useSessions({});
    WorkspaceView& ws = workspaceWith({});
    record(ws);
    const QPointF corner(20, 580);
    // The empty picture has areas with actions of their own. The corner must lie outside them, or
    // the clicks would test something else.
    for (const auto& [rect, action] : std::as_const(ws.emptyHitRects))
        ASSERT_FALSE(rect.contains(corner));

    click(ws, corner);
    EXPECT_EQ(calls.emptyClicks, 0) << "before the first registry pass";
    // The click still gives the workspace the keyboard focus.
    EXPECT_TRUE(ws.hasFocus());

    ws.polled = true;
    ws.lastError = u"kaputt"_qs;
    click(ws, corner);
    EXPECT_EQ(calls.emptyClicks, 0) << "an error shows instead";

    // Only now do all the conditions hold: polled, no error and no known session.
    ws.lastError.reset();
    click(ws, corner);
    EXPECT_EQ(calls.emptyClicks, 1);

    // The session is known but not selected, so the workspace still shows no tile.
    ws.updateModel({}, {session(u"other"_qs)});
    click(ws, corner);
    EXPECT_EQ(calls.emptyClicks, 1) << "sessions are known, only none is selected";
}

TEST_F(WorkspacePointerTest, ContextMenuWithAndWithoutASelection)
{
    WorkspaceView& ws = workspaceWith({u"shell-1"_qs, u"shell-2"_qs});
    QuenmarTerminalView* terminal = manager->terminal(u"shell-1"_qs);
    // The typed line does not contain 42, so finding it proves that the command ran and printed
    // its result.
    QTest::keyClicks(terminal, u"expr 40 + 2"_qs);
    QTest::keyClick(terminal, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminal->bufferText().contains(u"42"_qs); }, kWait));
    const QPointF header(100, 15);

    EXPECT_EQ(ws.menuAt(header), nullptr) << "no session menu without the application";
    // Lives on the test's stack; the callback only hands out its address.
    QMenu sessionMenu;
    QStringList asked;
    ws.onContextMenu = [&](const QString& key) {
        asked << key;
        return &sessionMenu;
    };
    EXPECT_EQ(ws.menuAt(header), &sessionMenu);
    EXPECT_EQ(ws.menuAt({500, 300}), nullptr) << "empty space has no menu";

    // A selection in the tile's terminal replaces the session menu with one for copying and
    // pasting.
    terminal->selectAll();
    QMenu* menu = ws.menuAt(header);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu, &sessionMenu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), u"Kopieren\tCtrl+Shift+C"_qs);
    // The keys are only written into the text after the tab. The action has no shortcut set, so it
    // does not bind the keys itself.
    EXPECT_TRUE(menu->actions()[0]->shortcut().isEmpty());
    EXPECT_EQ(menu->actions()[1]->text(), u"Einsetzen\tCtrl+Shift+V"_qs);
    EXPECT_TRUE(menu->actions()[1]->shortcut().isEmpty());
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), terminal->selectedText());
    EXPECT_EQ(ws.menuAt({700, 300}), &sessionMenu) << "the other tile's terminal has nothing selected";
    // shell-1 was asked for once, before the selection; the copy menu was built without asking.
    EXPECT_EQ(asked, (QStringList{u"shell-1"_qs, u"shell-2"_qs}));

    // A right click inside the other terminal reaches the workspace.
    QWidget* viewport = manager->terminal(u"shell-2"_qs)->viewport();
    // The event carries the same point twice, within the viewport and on the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), viewport->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(viewport, &event);
    // The menu is open while the test goes on, so showing it does not block.
    EXPECT_TRUE(sessionMenu.isVisible());
    // Closed before it goes out of scope.
    sessionMenu.close();
}

}  // namespace
