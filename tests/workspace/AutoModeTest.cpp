// Automatic mode on a manual clock: tiles for the sessions that need the
// user, lingering three seconds after they stop.
#include "WorkspaceFixture.h"

#include "model/Settings.h"

#include "support/ManualClock.h"

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

class AutoModeTest : public test::WorkspaceTest {
protected:
    AutoModeTest() { useSessions({u"a"_qs, u"b"_qs, u"c"_qs}); }

    // Waits for the window to be exposed because tileShown asks isVisible, which is false for a
    // cell in a hidden window. The mode starts switched off, so one toggle turns it on.
    WorkspaceView& autoWorkspace()
    {
        WorkspaceView& ws = makeWorkspace({}, true, clock);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ws.window()));
        ws.polled = true;
        ws.toggleAuto();
        return ws;
    }
    // Changes the shared session list and hands over the whole of it, so statuses set by earlier
    // calls stay in force for the other sessions.
    void setStatus(WorkspaceView& ws, const QString& key, const char* status)
    {
        for (Session& s : sessions) {
            if (s.id == key)
                s.rawStatus = QString::fromLatin1(status);
        }
        ws.updateModel(groups, sessions);
    }
    // Being listed is not enough: a cell can stay in ws.cells, hidden, after its tile has gone,
    // and a key without a cell yields null.
    static bool tileShown(WorkspaceView& ws, const QString& key)
    {
        const CellView* cell = ws.cells.value(key);
        return ws.shownKeys().contains(key) && cell && cell->isVisible();
    }

    test::ManualClock clock;
};

TEST_F(AutoModeTest, AWaitingSessionLingersThreeSecondsAfterItStops)
{
    WorkspaceView& ws = autoWorkspace();
    EXPECT_TRUE(ws.shownKeys().isEmpty());
    EXPECT_EQ(ws.emptyState(), WorkspaceView::EmptyState::waiting);

    setStatus(ws, u"b"_qs, "waiting");
    EXPECT_TRUE(tileShown(ws, u"b"_qs)) << "shown although not selected";
    EXPECT_TRUE(ws.selected.isEmpty()) << "the selection stays untouched";
    EXPECT_EQ(ws.focused, u"b"_qs);

    setStatus(ws, u"b"_qs, "running");
    EXPECT_TRUE(tileShown(ws, u"b"_qs));
    clock.advance(2900ms);
    ws.tick();
    EXPECT_TRUE(tileShown(ws, u"b"_qs));
    // This brings the clock to exactly 3000 ms after the stop, and the tile goes at that tick, so
    // the deadline itself already counts as over.
    clock.advance(100ms);
    ws.tick();
    EXPECT_FALSE(ws.shownKeys().contains(u"b"_qs)) << "gone at the first tick after its deadline";
    // The cell is still there to be asked: a tile that goes is hidden, and its cell stays in the
    // map.
    EXPECT_FALSE(ws.cells.value(u"b"_qs)->isVisible());
    EXPECT_TRUE(ws.linger.isEmpty());
}

TEST_F(AutoModeTest, WaitingAgainWithinTheLingerKeepsTheTile)
{
    WorkspaceView& ws = autoWorkspace();
    setStatus(ws, u"a"_qs, "waiting");
    setStatus(ws, u"a"_qs, "idle");
    clock.advance(2s);
    setStatus(ws, u"a"_qs, "waiting");
    EXPECT_TRUE(ws.linger.isEmpty()) << "matching again drops the deadline";
    // The session stops again at 2 s, which sets the deadline to 5 s. The tick at 4 s is past the
    // first deadline of 3 s and must keep the tile; the one at 5.1 s removes it.
    setStatus(ws, u"a"_qs, "idle");
    clock.advance(2s);
    ws.tick();
    EXPECT_TRUE(tileShown(ws, u"a"_qs)) << "a fresh deadline";
    clock.advance(1100ms);
    ws.tick();
    EXPECT_FALSE(ws.shownKeys().contains(u"a"_qs));
}

TEST_F(AutoModeTest, LeavingThePoolRemovesTheTileAtOnce)
{
    WorkspaceView& ws = autoWorkspace();
    setStatus(ws, u"a"_qs, "waiting");
    setStatus(ws, u"a"_qs, "running");
    ASSERT_TRUE(ws.shownKeys().contains(u"a"_qs));
    // Lingering holds only for sessions still in the pool. Neither the clock nor a tick is needed
    // here, as the model update itself drops the tile and its deadline.
    groups[0].sessionIds.removeAll(u"a"_qs);
    ws.updateModel(groups, sessions);
    EXPECT_TRUE(ws.shownKeys().isEmpty());
    EXPECT_TRUE(ws.linger.isEmpty());
}

TEST_F(AutoModeTest, FocusMovesToTheFirstNewTile)
{
    WorkspaceView& ws = autoWorkspace();
    for (Session& s : sessions)
        s.rawStatus = u"waiting"_qs;
    sessions[2].rawStatus = u"idle"_qs;
    ws.updateModel(groups, sessions);
    ASSERT_EQ(ws.shownKeys(), (QStringList{u"a"_qs, u"b"_qs}));
    EXPECT_EQ(ws.focused, u"a"_qs);

    // In one update "a" leaves the group and "c" starts to wait. "b" was shown before, so "c" is
    // the only new tile and takes the focus.
    groups[0].sessionIds.removeAll(u"a"_qs);
    sessions[2].rawStatus = u"waiting"_qs;
    ws.updateModel(groups, sessions);
    EXPECT_EQ(ws.shownKeys(), (QStringList{u"b"_qs, u"c"_qs}));
    EXPECT_EQ(ws.focused, u"c"_qs) << "the tile that was not there before, not the first";
    EXPECT_EQ(ws.lastFocused, u"a"_qs);
}

TEST_F(AutoModeTest, SwitchingOnDoesNotLingerEarlierMatches)
{
    WorkspaceView& ws = autoWorkspace();
    setStatus(ws, u"a"_qs, "waiting");
    ws.toggleAuto();
    EXPECT_TRUE(ws.shownKeys().isEmpty()) << "off: the (empty) selection";
    // The session stops matching while the mode is off, so switching on again finds no match and
    // has no stop to start a deadline from.
    setStatus(ws, u"a"_qs, "running");
    ws.toggleAuto();
    EXPECT_TRUE(ws.shownKeys().isEmpty());
    EXPECT_TRUE(ws.linger.isEmpty());
}

TEST_F(AutoModeTest, SettingsChooseWhatMatches)
{
    Settings::setAutoShowRunning(true);
    WorkspaceView& ws = autoWorkspace();
    setStatus(ws, u"a"_qs, "waiting");
    setStatus(ws, u"a"_qs, "running");
    EXPECT_TRUE(ws.linger.isEmpty()) << "still matching, so no deadline";
    setStatus(ws, u"a"_qs, "idle");
    EXPECT_TRUE(ws.linger.contains(u"a"_qs));

    Settings::setAutoAllSessions(false);
    // The pool is now the selection, which is empty, so neither the waiting "b" nor the lingering
    // "a" is shown until "b" is selected.
    setStatus(ws, u"b"_qs, "waiting");
    EXPECT_TRUE(ws.shownKeys().isEmpty()) << "only the selection is the pool";
    ws.select({u"b"_qs}, false, false);
    EXPECT_EQ(ws.shownKeys(), QStringList{u"b"_qs});

    // Written straight into the store, because the setter used above takes a truth value and could
    // not leave text there.
    store.setValue(u"auto.allSessions"_qs, u"nein"_qs);
    ws.applyFocus();
    EXPECT_TRUE(ws.shownKeys().contains(u"b"_qs)) << "a value of another kind counts as unset (on)";
}

}  // namespace
