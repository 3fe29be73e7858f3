// Selection, focus, preview and the per-window keys of the workspace.
#include "WorkspaceFixture.h"

#include "model/Settings.h"
#include "model/UsageCounters.h"

using namespace quenmar;

namespace {

// Checks the workspace's bookkeeping without pointer events or shells: which keys are selected,
// focused, previewed or zoomed, and what of it reaches the settings store. The fixture starts with
// four sessions, and the tests call the view's methods and then read its fields, its tiles or the
// stored values. Sessions vanish by being taken out of the fixture's list and passing that list to
// updateModel(). Windows are told apart by a suffix on their stored keys.
class WorkspaceModelTest : public test::WorkspaceTest {
protected:
    // The order a, b, c, d is the tree order that the expected selections below follow.
    WorkspaceModelTest() { useSessions({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}); }

    // A key that was never stored gives an empty list, the same as a stored empty selection.
    QStringList stored(const QString& key) const { return store.value(key).toStringList(); }
};

TEST_F(WorkspaceModelTest, SelectionKeepsTreeOrderAndFocusesTheFirstGivenKey)
{
    WorkspaceView& ws = makeWorkspace();
    // The keys come in against the tree order on purpose: the selection is sorted to a, c, while
    // the focus goes to c, the first key given.
    ws.select({u"c"_qs, u"a"_qs}, false, false);
    EXPECT_EQ(ws.selected, (QStringList{u"a"_qs, u"c"_qs}));
    EXPECT_EQ(ws.focused, u"c"_qs);
    EXPECT_EQ(stored(u"workspace.selected"_qs), (QStringList{u"a"_qs, u"c"_qs}));

    // Without the toggle flag the given keys replace the selection, so an empty list clears it and
    // the focus with it.
    ws.select({}, false, false);
    EXPECT_TRUE(ws.selected.isEmpty());
    EXPECT_EQ(ws.focused, std::nullopt);
}

TEST_F(WorkspaceModelTest, TogglingTheFocusedKeyOutFocusesTheLastRemainingOne)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    ws.focus(u"b"_qs, false);
    // With the toggle flag set, a selected key is taken out. The focus goes to c, the last key
    // left, and not to a, the neighbour before it.
    ws.select({u"b"_qs}, true, false);
    EXPECT_EQ(ws.selected, (QStringList{u"a"_qs, u"c"_qs}));
    EXPECT_EQ(ws.focused, u"c"_qs);

    // The same call now puts b back, and a key toggled in takes the focus.
    ws.select({u"b"_qs}, true, false);
    EXPECT_EQ(ws.selected, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs})) << "toggled in at its tree position";
    EXPECT_EQ(ws.focused, u"b"_qs);
}

TEST_F(WorkspaceModelTest, KeysWithoutASessionAreDropped)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs}, false, false);
    ws.setPreview(u"d"_qs);
    ws.zen = true;
    // Toggling an unknown key leaves the selection alone, yet the call still ends preview and
    // zoom.
    ws.select({u"ghost"_qs}, true, false);
    EXPECT_EQ(ws.selected, (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(ws.preview, std::nullopt);
    EXPECT_FALSE(ws.zen);

    ws.zen = true;
    ws.setPreview(u"d"_qs);
    ws.addToSelection({u"a"_qs});
    EXPECT_EQ(ws.preview, std::nullopt) << "adding only selected keys still clears the preview";
    EXPECT_FALSE(ws.zen);

    // Here the unknown key replaces the selection, and since it is dropped nothing is left to
    // select or focus.
    ws.select({u"ghost"_qs}, false, false);
    EXPECT_TRUE(ws.selected.isEmpty());
    EXPECT_EQ(ws.focused, std::nullopt);
}

TEST_F(WorkspaceModelTest, AVanishedFocusMovesToTheFirstSelectedKey)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    ws.focus(u"b"_qs, false);
    // Index 1 is b, the focused key. The view learns of the loss only through updateModel().
    sessions.removeAt(1);
    ws.updateModel(groups, sessions);
    EXPECT_EQ(ws.selected, (QStringList{u"a"_qs, u"c"_qs}));
    // Unlike toggling the focused key out, which goes to the last key left, a vanished session
    // gives the focus to the first.
    EXPECT_EQ(ws.focused, u"a"_qs);
    // The previous focus is remembered even though its session is gone.
    EXPECT_EQ(ws.lastFocused, u"b"_qs);
    EXPECT_FALSE(ws.cells.contains(u"b"_qs)) << "the tile of a vanished session goes";
}

TEST_F(WorkspaceModelTest, TheFirstFocusOfAWindowIsNotCountedAsASwitch)
{
    WorkspaceView& ws = makeWorkspace();
    QStringList told;
    ws.onFocusChange = [&](const QString& key) { told << key; };
    ws.select({u"a"_qs, u"b"_qs}, false, false);
    // The callback does hear of the first focus; only the counter and lastFocused leave it out.
    EXPECT_EQ(told, QStringList{u"a"_qs});
    EXPECT_EQ(UsageCounters::value(UsageCounters::Counter::focusSwitches), 0);
    EXPECT_EQ(ws.lastFocused, std::nullopt);

    ws.focus(u"b"_qs, false);
    // Focusing the focused key again changes nothing: no second callback, no count, and
    // lastFocused stays a.
    ws.focus(u"b"_qs, false);
    EXPECT_EQ(told, (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(UsageCounters::value(UsageCounters::Counter::focusSwitches), 1);
    EXPECT_EQ(ws.lastFocused, u"a"_qs);

    // d is a known session but not a selected one.
    ws.focus(u"d"_qs, false);
    EXPECT_EQ(ws.focused, u"b"_qs) << "a key that is not shown cannot take the focus";
}

TEST_F(WorkspaceModelTest, EachWindowKeepsItsOwnKeys)
{
    {
        // The suffix is added to the end of every stored key, so workspace.mode becomes
        // workspace.mode.2.
        WorkspaceView& second = makeWorkspace(u".2"_qs);
        second.select({u"b"_qs, u"c"_qs}, false, false);
        second.setMode(LayoutMode::scroll);
        second.toggleAuto();
    }
    EXPECT_EQ(stored(u"workspace.selected.2"_qs), (QStringList{u"b"_qs, u"c"_qs}));
    EXPECT_EQ(store.value(u"workspace.mode.2"_qs).toString(), u"scroll"_qs);
    EXPECT_EQ(store.value(u"workspace.auto.2"_qs).toBool(), true);
    EXPECT_FALSE(store.value(u"workspace.mode"_qs).isValid()) << "the first window's keys have no suffix";

    // A view built from the suffix alone, before it is given a session list. Mode, automatic mode,
    // selection and focus come back from the store.
    WorkspaceView again(u".2"_qs);
    EXPECT_EQ(again.mode, LayoutMode::scroll);
    EXPECT_TRUE(again.autoMode);
    EXPECT_EQ(again.selected, (QStringList{u"b"_qs, u"c"_qs}));
    EXPECT_EQ(again.focused, u"b"_qs);
    // The empty suffix reads the plain keys, which the second window never wrote, so the defaults
    // show.
    WorkspaceView first(u""_qs);
    EXPECT_EQ(first.mode, LayoutMode::grid);
    EXPECT_TRUE(first.selected.isEmpty());
}

TEST_F(WorkspaceModelTest, AStoredModeThatNamesNoModeGivesTheGrid)
{
    // An unknown word, a known word in the wrong case, a number and a bool: the stored text has to
    // match a mode's name exactly.
    for (const QVariant& value : {QVariant(u"diagonal"_qs), QVariant(u"Scroll"_qs), QVariant(4), QVariant(true)}) {
        store.setValue(u"workspace.mode"_qs, value);
        // QVariant would turn the string "yes" into true, so this shows that the kind of the value
        // is checked before it is used.
        store.setValue(u"workspace.auto"_qs, u"yes"_qs);
        WorkspaceView ws(u""_qs);
        EXPECT_EQ(ws.mode, LayoutMode::grid) << value.toString().toStdString();
        EXPECT_FALSE(ws.autoMode) << "a value of another kind counts as unset";
    }
}

TEST_F(WorkspaceModelTest, APreviewTileStaysOnlyWhenItsKeyIsSelected)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs}, false, false);

    ws.setPreview(u"a"_qs);
    EXPECT_EQ(ws.tileFrames.keys(), QStringList{u"a"_qs});
    // The preview fills the whole area, from 6 to 994 across and 6 to 594 down, although two keys
    // are selected.
    EXPECT_EQ(ws.tileFrames.value(u"a"_qs), QRectF(6, 6, 988, 588));
    EXPECT_TRUE(ws.dividers.isEmpty());
    ws.setPreview(std::nullopt);
    EXPECT_TRUE(ws.cells.contains(u"a"_qs));
    EXPECT_EQ(ws.tileFrames.size(), 2);

    // d is not selected, so its tile exists only for as long as the preview lasts.
    ws.setPreview(u"d"_qs);
    ASSERT_TRUE(ws.cells.contains(u"d"_qs));
    EXPECT_TRUE(ws.cells.value(u"d"_qs)->state().previewing);
    ws.setPreview(u"c"_qs);
    EXPECT_FALSE(ws.cells.contains(u"d"_qs)) << "the tile of an unselected preview goes";
    // An unknown key ends the preview instead of replacing it, and the unselected tile of c goes
    // with it.
    ws.setPreview(u"ghost"_qs);
    EXPECT_EQ(ws.preview, std::nullopt);
    EXPECT_FALSE(ws.cells.contains(u"c"_qs));

    ws.setPreview(u"d"_qs);
    // Takes out d, the session being previewed.
    sessions.removeLast();
    ws.updateModel(groups, sessions);
    EXPECT_EQ(ws.preview, std::nullopt) << "a vanished session ends its preview";
}

TEST_F(WorkspaceModelTest, ScrollByActsOnlyInTheScrollModeWithoutZenOrPreview)
{
    // Two columns fit into the view, so three tiles leave something to scroll to.
    Settings::setScrollColumns(2);
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    // The view is still in its first mode, the grid, where scrolling is ignored.
    ws.scrollBy(200);
    EXPECT_EQ(ws.scrollX, 0);
    ws.setMode(LayoutMode::scroll);
    ws.scrollBy(200);
    EXPECT_EQ(ws.scrollX, 200);
    // Zoom blocks the scrolling but keeps the position, so leaving it goes on from 200.
    ws.zen = true;
    ws.scrollBy(100);
    EXPECT_EQ(ws.scrollX, 200);
    ws.zen = false;
    // 200 + 5000 is far past the end. Three columns in a view for two overhang by one column and
    // its gap, 491 + 6 = 497.
    ws.scrollBy(5000);
    EXPECT_EQ(ws.scrollX, 497) << "clamped to the end of the last column";
}

TEST_F(WorkspaceModelTest, FocusedSplitReadsTheCustomSplitString)
{
    // One letter for each place in the selection: a reads r, b reads d, and c lies past the end.
    Settings::setCustomSplits(u"rd"_qs);
    WorkspaceView& ws = makeWorkspace();
    // With nothing focused the answer is a, the same as for a place the string does not reach.
    EXPECT_EQ(ws.focusedSplit(), u"a"_qs);
    ws.select({u"a"_qs, u"b"_qs, u"c"_qs}, false, false);
    EXPECT_EQ(ws.focusedSplit(), u"r"_qs);
    ws.focus(u"b"_qs, false);
    EXPECT_EQ(ws.focusedSplit(), u"d"_qs);
    ws.focus(u"c"_qs, false);
    EXPECT_EQ(ws.focusedSplit(), u"a"_qs) << "the string is shorter";
}

}  // namespace
