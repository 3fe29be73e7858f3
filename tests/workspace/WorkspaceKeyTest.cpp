// The workspace's keyboard actions, each pressed with its built-in binding:
// the key event goes through the binding lookup to `perform`, as the
// application's key handling will route it.
#include "WorkspaceFixture.h"

#include "model/Settings.h"

#include "support/QtPrint.h"

#include <QKeyEvent>

using namespace quenmar;

namespace {

// Hands every key press on the workspace to its actions.
class KeyRouter : public QObject {
public:
    // The router belongs to the derived fixture, so it is destroyed before the base destructor
    // deletes the workspace that `m_ws` refers to.
    explicit KeyRouter(WorkspaceView& ws) : m_ws(ws) { ws.installEventFilter(this); }
    std::optional<HotkeyAction> lastAction;
    std::optional<bool> lastHandled;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        lastAction = HotkeyAction::fromEvent(*static_cast<QKeyEvent*>(event));
        // No value means that the key has no action; false means that the workspace was asked and
        // declined.
        lastHandled = lastAction ? std::optional(m_ws.perform(*lastAction)) : std::nullopt;
        // Every press is consumed, bound or not, so the workspace's own key handling never adds to
        // the result. Other events pass through.
        return true;
    }

private:
    WorkspaceView& m_ws;
};

class WorkspaceKeyTest : public test::WorkspaceTest {
protected:
    // Runs before any workspace is built, so all four sessions are in its model. Tests that select
    // fewer keep "d" as a known session without a tile.
    WorkspaceKeyTest() { useSessions({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}); }

    WorkspaceView& workspaceWith(const QStringList& keys, LayoutMode mode)
    {
        // The callbacks are set before the first selection, so nothing that happens from then on
        // escapes the counters. Selecting leaves the focus on the first key, which tests rely on
        // when they press keys without calling `focus`.
        WorkspaceView& ws = makeWorkspace();
        ws.beep = [this] { ++beeps; };
        ws.onMoveSession = [this](const QString& a, const QString& b) { moves.append({a, b}); };
        ws.setMode(mode);
        ws.select(keys, false, false);
        router = std::make_unique<KeyRouter>(ws);
        return ws;
    }
    // Presses the action's built-in key on the workspace; true when the
    // workspace took the action.
    bool press(WorkspaceView& ws, HotkeyAction action)
    {
        // An action without a built-in key on Linux goes straight to `perform`, so its effect is
        // still tested, though not the lookup.
        const std::optional<QKeyCombination> key = action.defaultHotkey().linuxCombination();
        if (!key)
            return ws.perform(action);
        // Cleared so that a press that never reaches the router reads as false instead of
        // repeating the previous result.
        router->lastHandled.reset();
        QTest::keyClick(&ws, key->key(), key->keyboardModifiers());
        // Fails when the key resolves to another action, for example because two actions share a
        // binding.
        EXPECT_EQ(router->lastAction, std::optional(action)) << action.rawValue().toStdString();
        return router->lastHandled.value_or(false);
    }

    int beeps = 0;
    // Requested moves are only recorded, not carried out, so the order of the tiles stays as
    // selected.
    QList<std::pair<QString, QString>> moves;
    std::unique_ptr<KeyRouter> router;
};

using H = HotkeyAction;

TEST_F(WorkspaceKeyTest, TheTableHoldsTheWorkspaceActionsOnly)
{
    EXPECT_EQ(WorkspaceView::workspaceActions().size(), 21u);
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs}, LayoutMode::grid);
    EXPECT_TRUE(press(ws, H::focus3)) << "a missing tile is still the workspace's key";
    EXPECT_EQ(ws.focused, u"a"_qs);
    EXPECT_TRUE(press(ws, H::focus2));
    EXPECT_EQ(ws.focused, u"b"_qs);
    // Actions outside the workspace's table return false without a beep, which leaves them to the
    // caller. That differs from `focus3` above, which is taken although only two tiles exist.
    for (H declined : {H::quickStart, H::previewNext, H::nextWaiting, H::focusSidebar, H::restart})
        EXPECT_FALSE(ws.perform(declined)) << declined.rawValue().toStdString();
    EXPECT_EQ(beeps, 0);
}

// a b
// c d
TEST_F(WorkspaceKeyTest, FocusMovesByGeometryInTheGridAndByOrderInTheStack)
{
    // Two columns are pinned so that the four tiles form the square drawn above and each direction
    // has one definite result.
    Settings::setGridColumns(2);
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}, LayoutMode::grid);
    ws.focus(u"b"_qs, false);
    EXPECT_TRUE(press(ws, H::focusRight));
    EXPECT_EQ(ws.focused, u"b"_qs) << "nothing right of the right column";
    EXPECT_TRUE(press(ws, H::focusDown));
    EXPECT_EQ(ws.focused, u"d"_qs);
    EXPECT_TRUE(press(ws, H::focusLeft));
    EXPECT_EQ(ws.focused, u"c"_qs);
    EXPECT_TRUE(press(ws, H::focusUp));
    EXPECT_EQ(ws.focused, u"a"_qs);
    // The step up went from "c" to "a", so the session focused before is "c".
    EXPECT_TRUE(press(ws, H::lastSession));
    EXPECT_EQ(ws.focused, u"c"_qs);

    // In the stack, right means next and up means previous: "b" to "c" and back to "b", whatever
    // the rows' positions.
    ws.setMode(LayoutMode::stack);
    ws.focus(u"b"_qs, false);
    EXPECT_TRUE(press(ws, H::focusRight));
    EXPECT_EQ(ws.focused, u"c"_qs) << "the stack goes by order";
    EXPECT_TRUE(press(ws, H::focusUp));
    EXPECT_EQ(ws.focused, u"b"_qs);

    ws.focus(u"d"_qs, false);
    EXPECT_TRUE(press(ws, H::nextSession));
    EXPECT_EQ(ws.focused, u"a"_qs) << "the cycle wraps";
    EXPECT_TRUE(press(ws, H::prevSession));
    EXPECT_EQ(ws.focused, u"d"_qs);
    EXPECT_EQ(beeps, 0);
}

TEST_F(WorkspaceKeyTest, SwapAsksTheApplicationToMove)
{
    Settings::setGridColumns(2);
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}, LayoutMode::grid);
    // The focus stays on "a" throughout. Right pairs it with "b" and down with "c", its neighbours
    // in the two-column grid; left and up have no partner, yet the keys still count as taken.
    EXPECT_TRUE(press(ws, H::swapRight));
    EXPECT_TRUE(press(ws, H::swapDown));
    EXPECT_TRUE(press(ws, H::swapLeft));
    EXPECT_TRUE(press(ws, H::swapUp));
    EXPECT_EQ(moves, (QList<std::pair<QString, QString>>{{u"a"_qs, u"b"_qs}, {u"a"_qs, u"c"_qs}}))
        << "left and up of the first tile is nothing";
}

TEST_F(WorkspaceKeyTest, NextLayoutCyclesThroughTheModes)
{
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs}, LayoutMode::row);
    EXPECT_TRUE(press(ws, H::nextLayout));
    EXPECT_EQ(ws.mode, LayoutMode::stack);
    EXPECT_TRUE(press(ws, H::nextLayout));
    EXPECT_EQ(ws.mode, LayoutMode::grid);
    // The mode is stored as well as set on the view, so the last of the two steps is what the
    // settings hold.
    EXPECT_EQ(quenmarSettingsDefaults().value(u"workspace.mode"_qs), QVariant(u"grid"_qs));
}

TEST_F(WorkspaceKeyTest, SplitsAtTheFocusedTileAndBeepsWhereItCannot)
{
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs, u"c"_qs}, LayoutMode::grid);
    ws.focus(u"c"_qs, false);
    EXPECT_TRUE(press(ws, H::splitDown));
    // One letter per tile in order: "c" is third, so its "d" follows two "a" entries. Splitting
    // right next replaces that letter instead of appending one, which gives "aar".
    EXPECT_EQ(Settings::customSplits(), u"aad"_qs);
    EXPECT_EQ(ws.mode, LayoutMode::custom);
    EXPECT_EQ(quenmarSettingsDefaults().value(u"workspace.mode"_qs), QVariant(u"custom"_qs));
    EXPECT_TRUE(press(ws, H::splitRight));
    EXPECT_EQ(Settings::customSplits(), u"aar"_qs);
    EXPECT_EQ(beeps, 0);

    // While zoomed, the split is refused with a beep, but the key is still taken. The second
    // toggle leaves zoom, so that the next refusal is due to the preview alone.
    ws.toggleZoom();
    EXPECT_TRUE(press(ws, H::splitDown));
    EXPECT_EQ(beeps, 1);
    ws.toggleZoom();
    ws.setPreview(u"d"_qs);
    ws.split(u'd');
    EXPECT_EQ(beeps, 2) << "the status bar's split during a preview";
    EXPECT_EQ(Settings::customSplits(), u"aar"_qs);
}

TEST_F(WorkspaceKeyTest, TheStatusBarSplitKeyStoresAtTheFocusedTile)
{
    // "b" is second, so the stored string ends after its letter, "ar"; the third tile gets no
    // entry.
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs, u"c"_qs}, LayoutMode::custom);
    ws.focus(u"b"_qs, false);
    const QRectF before = ws.tileFrames.value(u"b"_qs);
    ws.setFocusedSplit(u'r');
    EXPECT_EQ(Settings::customSplits(), u"ar"_qs);
    EXPECT_EQ(ws.focusedSplit(), u"r"_qs);
    EXPECT_NE(ws.tileFrames.value(u"b"_qs), before) << "laid out again at once";
    EXPECT_EQ(beeps, 0);

    // With nothing selected there is no focused tile to split, so the call beeps and the stored
    // string stays as it was.
    ws.select({}, false, false);
    ws.setFocusedSplit(u'd');
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Settings::customSplits(), u"ar"_qs);
}

TEST_F(WorkspaceKeyTest, ResizeMovesTheDividerAtTheFocusedTile)
{
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs}, LayoutMode::grid);
    ws.focus(u"b"_qs, false);
    // "b" is the right column. Moving the divider on its left from 0.5 to 0.55 takes width from
    // it, so resizing to the right makes this tile narrower.
    const double before = ws.tileFrames.value(u"b"_qs).width();
    EXPECT_TRUE(press(ws, H::resizeRight));
    const auto list = Settings::layoutSplits(u"grid.cols.2"_qs);
    ASSERT_TRUE(list.has_value());
    EXPECT_NEAR(list->at(0), 0.55, 0.005) << "the divider at its left edge moves right";
    EXPECT_LT(ws.tileFrames.value(u"b"_qs).width(), before);
    EXPECT_TRUE(press(ws, H::resizeUp));
    EXPECT_EQ(beeps, 1) << "no divider above or below";

    ws.toggleZoom();
    EXPECT_TRUE(press(ws, H::resizeLeft));
    EXPECT_EQ(beeps, 2) << "nothing to resize while zoomed";
}

TEST_F(WorkspaceKeyTest, ResizeStepsScrollColumnsThroughThePresets)
{
    // The focus is on "a", column 0, and no widths are stored. The first step left goes from a
    // half to a third and stores one entry, for that column only. The second finds no smaller
    // preset, and up has no meaning for columns, so both beep and leave the list alone.
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs, u"c"_qs}, LayoutMode::scroll);
    EXPECT_TRUE(press(ws, H::resizeLeft));
    EXPECT_EQ(Settings::layoutSplits(u"scroll.widths"_qs), QList<double>{1.0 / 3.0}) << "from the padded half";
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(press(ws, H::resizeLeft));
    EXPECT_EQ(beeps, 1) << "nothing below a third";
    EXPECT_TRUE(press(ws, H::resizeUp));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(Settings::layoutSplits(u"scroll.widths"_qs), QList<double>{1.0 / 3.0});
}

TEST_F(WorkspaceKeyTest, ZoomSyncAndClose)
{
    WorkspaceView& ws = workspaceWith({u"a"_qs, u"b"_qs, u"c"_qs}, LayoutMode::grid);
    ws.focus(u"b"_qs, false);
    EXPECT_TRUE(press(ws, H::zoom));
    EXPECT_TRUE(ws.zen);
    // Closing works in two stages: the first press ends the zoom and keeps all three tiles, the
    // second removes "b" from the selection.
    EXPECT_TRUE(press(ws, H::closeFocused));
    EXPECT_FALSE(ws.zen) << "the first close only leaves zoom";
    EXPECT_EQ(ws.selected.size(), 3);
    EXPECT_TRUE(press(ws, H::closeFocused));
    EXPECT_EQ(ws.selected, (QStringList{u"a"_qs, u"c"_qs}));
    EXPECT_EQ(ws.focused, u"c"_qs) << "the last remaining selected tile";

    EXPECT_TRUE(press(ws, H::syncInput));
    EXPECT_TRUE(ws.sync);
    // The focus is on "c", so the frame on "a" can only come from the synced input.
    EXPECT_TRUE(ws.cells.value(u"a"_qs)->state().focused) << "every tile shows the frame while synced";

    // With an empty selection, zoom and close are still taken and do nothing, without the beep
    // that a refused split or resize gives.
    ws.select({}, false, false);
    EXPECT_TRUE(press(ws, H::zoom));
    EXPECT_FALSE(ws.zen) << "no zoom without a focused tile";
    EXPECT_TRUE(press(ws, H::closeFocused));
    EXPECT_EQ(beeps, 0);
}

}  // namespace
