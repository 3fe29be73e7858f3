// Terminals are only borrowed: real shells in ptys keep their process,
// scrollback and input through every way a tile or window lets go of them.
#include "WorkspaceFixture.h"

#include "sessions/QuenmarTerminalView.h"

using namespace quenmar;

namespace {

// Milliseconds allowed for shell output. The wait ends as soon as the text shows up, so only a
// failing check spends all of it.
constexpr int kWait = 10000;

// The tests type a sum into a real shell, note its process id, take the terminal out of its tile
// and then check that process and scrollback are the same. GoogleTest builds a new fixture for
// each test, so the sums restart at 5001 every time, and expectAlive() builds on that.
class TerminalSurvivalTest : public test::WorkspaceTest {
protected:
    TerminalSurvivalTest()
    {
        startShells();
        useSessions({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs});
    }

    QuenmarTerminalView* terminal(const QString& key) const { return manager->terminal(key); }

    bool shows(const QString& key, const QString& text) const
    {
        // qWaitFor keeps the event loop running, so shell output can reach the view between
        // checks. The terminal is looked up again on each check, and a missing one counts as not
        // yet showing the text.
        return QTest::qWaitFor(
            [&] {
                auto* view = terminal(key);
                return view && view->bufferText().contains(text);
            },
            kWait);
    }
    // Types a sum into the shell through key events and waits for its
    // result, which the typed line itself does not contain.
    bool typingArrives(const QString& key)
    {
        // Counting up first gives each call its own result: 5001 for the first, 5002 for the
        // second. Without that, a later call would be satisfied by the old result still in the
        // scrollback.
        ++m_sums;
        QTest::keyClicks(terminal(key), u"expr 5000 + %1"_qs.arg(m_sums));
        QTest::keyClick(terminal(key), Qt::Key_Return);
        return shows(key, QString::number(5000 + m_sums));
    }
    // The terminal sits in this workspace's tile of the key, shown.
    static bool mountedIn(const WorkspaceView& ws, const QString& key, const QuenmarTerminalView* view)
    {
        // value() gives null for a key without a tile, which counts as not mounted. isVisible()
        // also needs every ancestor shown, so a terminal in a hidden tile fails too.
        const CellView* cell = ws.cells.value(key);
        return cell && view->parentWidget() == cell && view->isVisible();
    }
    // Needs an earlier typingArrives() on the same key, as the first one of the test: that is what
    // puts 5001 into the scrollback. An unchanged pid rules out a shell that was quietly
    // restarted. The ASSERT leaves only this helper, not the calling test.
    void expectAlive(const QString& key, pid_t pid)
    {
        ASSERT_NE(terminal(key), nullptr);
        EXPECT_EQ(terminal(key)->processId(), pid);
        EXPECT_TRUE(terminal(key)->isProcessRunning());
        EXPECT_TRUE(terminal(key)->bufferText().contains(u"5001"_qs)) << "the scrollback is kept";
    }

private:
    int m_sums = 0;
};

TEST_F(TerminalSurvivalTest, DeselectingAndReselecting)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"shell-1"_qs, u"shell-2"_qs}, false, true);
    ASSERT_NE(terminal(u"shell-1"_qs), nullptr) << "selecting starts the session";
    EXPECT_TRUE(mountedIn(ws, u"shell-1"_qs, terminal(u"shell-1"_qs)));
    EXPECT_EQ(terminal(u"shell-1"_qs)->geometry(), ws.cells.value(u"shell-1"_qs)->terminalFrame());
    ASSERT_TRUE(typingArrives(u"shell-1"_qs));
    const pid_t pid = terminal(u"shell-1"_qs)->processId();

    bool releasedCalled = false;
    // Set only after the first selection, so the flag can come only from the deselection that
    // follows.
    ws.onReleaseTerminal = [&] { releasedCalled = true; };
    // With true as second argument the call toggles: shell-1 is selected, so it is dropped here,
    // and the identical call further down brings it back.
    ws.select({u"shell-1"_qs}, true, true);
    EXPECT_EQ(terminal(u"shell-1"_qs)->parentWidget(), nullptr);
    EXPECT_FALSE(terminal(u"shell-1"_qs)->isVisible()) << "a released terminal never shows as a window";
    EXPECT_TRUE(releasedCalled);
    // Lets the event loop run for a moment, so that a deletion or exit that was merely queued
    // would take effect before the check.
    QTest::qWait(100);
    expectAlive(u"shell-1"_qs, pid);

    ws.select({u"shell-1"_qs}, true, true);
    EXPECT_TRUE(mountedIn(ws, u"shell-1"_qs, terminal(u"shell-1"_qs)));
    expectAlive(u"shell-1"_qs, pid);
    EXPECT_TRUE(typingArrives(u"shell-1"_qs));
}

TEST_F(TerminalSurvivalTest, ScrollingOutOfViewAndBack)
{
    WorkspaceView& ws = makeWorkspace();
    ws.setMode(LayoutMode::scroll);
    ws.select({u"shell-1"_qs, u"shell-2"_qs, u"shell-3"_qs}, false, true);
    ASSERT_TRUE(typingArrives(u"shell-1"_qs));
    const pid_t pid = terminal(u"shell-1"_qs)->processId();
    // The terminal is dereferenced here, so the session must have started although its column has
    // no room on screen.
    EXPECT_EQ(terminal(u"shell-3"_qs)->parentWidget(), nullptr) << "the column beyond the edge holds no terminal";

    ws.focus(u"shell-3"_qs, true);
    EXPECT_TRUE(mountedIn(ws, u"shell-3"_qs, terminal(u"shell-3"_qs)));
    EXPECT_EQ(terminal(u"shell-1"_qs)->parentWidget(), nullptr);
    // The tile stays in cells and is merely hidden; only the terminal has left it.
    EXPECT_TRUE(ws.cells.value(u"shell-1"_qs)->isHidden());

    ws.focus(u"shell-1"_qs, true);
    EXPECT_TRUE(mountedIn(ws, u"shell-1"_qs, terminal(u"shell-1"_qs)));
    expectAlive(u"shell-1"_qs, pid);
    EXPECT_TRUE(typingArrives(u"shell-1"_qs));
}

TEST_F(TerminalSurvivalTest, FetchingIntoASecondWindowAndClosingIt)
{
    WorkspaceView& first = makeWorkspace();
    first.select({u"shell-1"_qs, u"shell-2"_qs}, false, true);
    ASSERT_TRUE(typingArrives(u"shell-1"_qs));
    QuenmarTerminalView* view = terminal(u"shell-1"_qs);
    const pid_t pid = view->processId();

    // Both workspaces work with the same manager, so a key means one and the same terminal widget
    // in both. It can have only one parent, and the other window's tile has to show the elsewhere
    // content instead.
    WorkspaceView& second = makeWorkspace(u".2"_qs);
    second.select({u"shell-1"_qs, u"shell-3"_qs}, false, false);
    EXPECT_TRUE(mountedIn(first, u"shell-1"_qs, view)) << "selecting elsewhere does not take it";
    EXPECT_EQ(second.cells.value(u"shell-1"_qs)->content(), CellView::Content::elsewhere);

    second.focus(u"shell-1"_qs, true);
    EXPECT_TRUE(mountedIn(second, u"shell-1"_qs, view)) << "focusing the terminal fetches it";
    EXPECT_EQ(first.cells.value(u"shell-1"_qs)->content(), CellView::Content::elsewhere);
    EXPECT_TRUE(first.cells.value(u"shell-1"_qs)->state().elsewhere);
    // focusWidget() is the window's own record of its focused child, so the check does not need
    // the window to be active.
    EXPECT_EQ(windows[1]->focusWidget(), view);
    EXPECT_TRUE(typingArrives(u"shell-1"_qs));

    QList<QuenmarTerminalView*> targets = second.syncTargets(view);
    EXPECT_TRUE(targets.isEmpty()) << "sync is off";
    second.sync = true;
    targets = second.syncTargets(view);
    EXPECT_EQ(targets, QList<QuenmarTerminalView*>{terminal(u"shell-3"_qs)}) << "never the source";

    // The orderly way to close: terminals are let go while the window still exists, and the tick
    // stops with them. The test after this one leaves the step out.
    second.releaseTerminals();
    EXPECT_EQ(view->parentWidget(), nullptr);
    EXPECT_FALSE(second.tickRunning());
    // view is used again below, which works only because the terminal does not go down with this
    // window.
    windows[1].reset();
    expectAlive(u"shell-1"_qs, pid);

    first.focus(u"shell-1"_qs, true);
    EXPECT_TRUE(mountedIn(first, u"shell-1"_qs, view));
    EXPECT_TRUE(typingArrives(u"shell-1"_qs));
}

TEST_F(TerminalSurvivalTest, DeletingAWindowNeverTakesItsTerminalsAlong)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"shell-1"_qs, u"shell-2"_qs}, false, true);
    ASSERT_TRUE(typingArrives(u"shell-1"_qs));
    const pid_t pid = terminal(u"shell-1"_qs)->processId();

    // Qt deletes child widgets along with their parent, so a terminal still mounted in a tile has
    // to be detached during the destruction. ws dangles from here on, hence the new workspace
    // below.
    windows[0].reset();  // without releaseTerminals first
    ASSERT_NE(terminal(u"shell-1"_qs), nullptr);
    EXPECT_EQ(terminal(u"shell-1"_qs)->parentWidget(), nullptr);
    expectAlive(u"shell-1"_qs, pid);

    WorkspaceView& again = makeWorkspace();
    again.select({u"shell-1"_qs}, false, true);
    EXPECT_TRUE(mountedIn(again, u"shell-1"_qs, terminal(u"shell-1"_qs)));
    EXPECT_TRUE(typingArrives(u"shell-1"_qs));
}

TEST_F(TerminalSurvivalTest, AVanishedSessionFadesOutWithoutItsTerminal)
{
    WorkspaceView& ws = makeWorkspace();
    ws.select({u"shell-1"_qs, u"shell-2"_qs}, false, true);
    ASSERT_TRUE(typingArrives(u"shell-1"_qs));
    // Becomes null when the tile widget is deleted. The entry in cells goes at once, while the
    // widget lives on until its fade ends, so the two are checked separately.
    QPointer<CellView> cell = ws.cells.value(u"shell-1"_qs);
    const pid_t pid = terminal(u"shell-1"_qs)->processId();

    // The first session is shell-1, by the order given in the constructor. Only the workspace
    // learns that it is gone; the manager is not told to stop anything, so the shell must run on.
    sessions.removeFirst();
    ws.updateModel(groups, sessions);
    EXPECT_FALSE(ws.cells.contains(u"shell-1"_qs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell.isNull(); }, 2000)) << "gone after its fade";
    expectAlive(u"shell-1"_qs, pid);
}

TEST_F(TerminalSurvivalTest, TheTickFollowsTheKeyboardIntoATile)
{
    WorkspaceView& ws = makeWorkspace();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows[0].get()));
    ws.select({u"shell-1"_qs, u"shell-2"_qs}, false, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ws.tickRunning(); }, 1000)) << "beats while the window is exposed";
    QStringList activated;
    // Installed after the selection, so the list holds only what the change of focus reports.
    ws.onActivate = [&](const QString& key) { activated << key; };
    // Focus goes straight to the terminal widget, without a call to ws.focus(). The workspace has
    // to notice by itself, so the result is waited for.
    terminal(u"shell-2"_qs)->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ws.focused == u"shell-2"_qs; }, 2000));
    EXPECT_EQ(activated, QStringList{u"shell-2"_qs});

    windows[0]->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ws.tickRunning(); }, 1000)) << "no beats for a hidden window";
}

}  // namespace
