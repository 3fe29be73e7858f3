// The delegate inside the test process: windows and their settings, the
// central refresh, the start of the services and the quit dialog. Every
// test runs in a process of its own, so each settles its own profile.
#include "app/AppDelegate.h"
#include "app/WindowList.h"
#include "sessions/Feedback.h"
#include "ui/ThemeColors.h"
#include "ui/ThemeNotifier.h"
#include "model/SettingsDefaults.h"
#include "ui/ConfirmView.h"
#include "ui/FlippedView.h"
#include "ui/OverlayPanel.h"

#include "support/BackgroundProcess.h"
#include "EventWait.h"
#include "SessionsFile.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace quenmar;
using namespace std::chrono_literals;

namespace {

// fromStdString reads the bytes as UTF-8, so a home folder with umlauts in its path survives the
// conversion.
QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Events keep running while the condition is checked, so timers, child processes and repaints can
// make it come true. Tests wrap the call in ASSERT_TRUE where later lines depend on the result,
// for example because they dereference a terminal, and in EXPECT_TRUE where they can go on without
// it.
bool waitFor(const std::function<bool()>& condition)
{
    return test::waitWithEvents(condition);
}

// Records what the delegate tells the extensions.
class RecordingExtensions : public ExtensionServices {
public:
    // Keeps a reference to the caller's list, which must therefore outlive this object.
    explicit RecordingExtensions(QStringList& events) : m_events(events) {}
    // Keeps the event's name and drops its payload. Locale messages go into the same list, so one
    // comparison covers which messages were sent, how often and in what order.
    void emitEvent(const QString& event, const QJsonObject&) override { m_events.append(event); }
    void sendLocale() override { m_events.append(QStringLiteral("locale")); }

private:
    QStringList& m_events;
};

// The order of the members matters. The settings file lies inside the temporary home, and the
// redirect needs the settings object. The delegate is declared last, so it is destroyed first,
// while home, settings, redirect and the event list it refers to still exist.
class Delegate : public ::testing::Test {
protected:
    // The members are already built when this body runs, so home has its path. The data folder
    // then exists before a test writes session files or the delegate starts.
    Delegate() { fs::create_directories(home.dataFolder()); }

    // Builds the delegate on the first call, not in the constructor, so a test can first write the
    // settings and session files that the delegate is to find. Anything it should see from the
    // start has to be written before the first delegate() in the test.
    AppDelegate& delegate()
    {
        if (!m_delegate) {
            // Replaces the extensions alone; the other services stay as a default Services object
            // leaves them.
            AppDelegate::Services services;
            services.extensions = std::make_unique<RecordingExtensions>(events);
            m_delegate = std::make_unique<AppDelegate>(std::move(services), nullptr);
        }
        return *m_delegate;
    }

    // Reads the list back from the settings, not from the delegate, and so shows what a next start
    // would find. A missing key gives an empty list.
    QList<int> openIndices() const
    {
        QList<int> indices;
        for (const QVariant& value : settings.value(WindowList::openKey).toList())
            indices.append(value.toInt());
        return indices;
    }

    // Gives the indices in the order the delegate holds its windows, which can differ from the
    // stored order: after a third window opens, this is 0, 2, 1 while openIndices() gives 0, 1, 2.
    QList<int> windowIndices()
    {
        QList<int> indices;
        for (MainWindowController* controller : delegate().windows())
            indices.append(controller->index());
        return indices;
    }

    // Sessions whose terminals run /bin/sh, all in one folder.
    ClaudeCLI shellCLI(const QString& claude = QStringLiteral("/bin/false")) const
    {
        // The default claude, /bin/false, exits with an error and prints nothing, so tests that
        // don't care about claude run without one. HOME points into the temporary home, which
        // keeps the shells away from the files of whoever runs the tests.
        return ClaudeCLI(claude, {{QStringLiteral("SHELL"), QStringLiteral("/bin/sh")},
                                  {QStringLiteral("PATH"), qEnvironmentVariable("PATH")},
                                  {QStringLiteral("HOME"), q(home.home())}});
    }

    void writeSessions(const QStringList& keys) const { test::writeSessions(home, keys); }

    test::TempHome home;
    SettingsDefaults settings{q(home.configHome() / "delegate-test.json")};
    SettingsDefaults::Redirect redirect{settings};
    QStringList events;

private:
    // Empty until delegate() is first called.
    std::unique_ptr<AppDelegate> m_delegate;
};

// ---- windows

TEST(WindowList, StoredIndicesAndNewIndex)
{
    // A valid list comes back sorted. Everything else falls back to window 0 alone: no value, an
    // empty list, a string, or a list with one entry that is no whole number. Such an entry spoils
    // the whole list, so {1, "x"} gives {0} and not {1}, and 1.5 is not cut down to 1.
    const struct {
        QVariant stored;
        QList<int> indices;
    } stored[] = {
        {QVariantList{2, 0}, {0, 2}},
        {QVariant(), {0}},
        {QVariantList{}, {0}},
        {QStringLiteral("0,2"), {0}},
        {QVariantList{1, QStringLiteral("x")}, {0}},
        {QVariantList{1.5}, {0}},
    };
    for (const auto& row : stored)
        EXPECT_EQ(WindowList::storedIndices(row.stored), row.indices) << row.stored.toString().toStdString();

    // The search for a free index starts at 1. With {0, 2} the gap at 1 is taken; with {1, 2} the
    // answer is 3, although 0 is free as well.
    EXPECT_EQ(WindowList::newWindowIndex({0, 2}), 1);
    EXPECT_EQ(WindowList::newWindowIndex({1, 2}), 3);
    // The suffix is the index plus one, so window 1 uses ".2" and window 2 uses ".3". Window 0
    // uses the bare names, such as "workspace.selected", which other tests here set directly.
    EXPECT_EQ(WindowList::windowKeys(1),
              QStringList({"workspace.selected.2", "workspace.focused.2", "workspace.mode.2", "workspace.auto.2",
                           "sidebar.width.2", "rightSidebar.width.2", "rightSidebar.visible.2"}));
}

// A new window steps aside from the one opened last, also when the keyboard
// is in an earlier one: from that one it would open on top of the last.
TEST_F(Delegate, ANewWindowStepsAsideFromTheOneOpenedLast)
{
    // Notes for each opened window the index of the one it was placed beside, with -1 for none.
    QList<int> besides;
    WindowList list([&](int index, MainWindowController* beside) {
        besides.append(beside ? beside->index() : -1);
        return std::make_unique<MainWindowController>(index, beside);
    });
    list.open(0);
    list.open(1);
    // Makes window 0 current again, so that the last window opened and the current one differ.
    // Window 2 must still be handed window 1; a list that went by the current window would record
    // -1, 0, 0.
    list.setCurrent(list.windows().first());
    list.open(2);
    EXPECT_EQ(besides, QList<int>({-1, 0, 1}));
}

TEST_F(Delegate, RestoresTheStoredWindowsWithTheFirstCurrent)
{
    // Stored out of order on purpose: the windows come back as 0, 2, and being first in that order
    // makes window 0 current.
    settings.setValue(WindowList::openKey, QVariantList{2, 0});
    delegate().restoreWindows();
    EXPECT_EQ(windowIndices(), QList<int>({0, 2}));
    ASSERT_NE(delegate().current(), nullptr);
    EXPECT_EQ(delegate().current()->index(), 0);
    EXPECT_EQ(openIndices(), QList<int>({0, 2}));

    delegate().menuNewWindow();
    // The new window fills the gap at index 1 but joins the end of the open windows, and it
    // becomes current. The stored list is sorted, hence 0, 1, 2 below.
    EXPECT_EQ(windowIndices(), QList<int>({0, 2, 1}));
    EXPECT_EQ(delegate().current()->index(), 1);
    EXPECT_EQ(openIndices(), QList<int>({0, 1, 2}));
}

TEST_F(Delegate, ClosingAWindowForgetsItsSettings)
{
    settings.setValue(WindowList::openKey, QVariantList{0, 1});
    // Both windows get a value for each of their keys, so the checks after the close can tell
    // clearing window 1's keys from clearing too much.
    for (const QString& key : WindowList::windowKeys(1) + WindowList::windowKeys(0))
        settings.setValue(key, 1);
    delegate().restoreWindows();
    // This pointer serves for the one close() call. Afterwards the window has left the delegate's
    // list, so the controller must not be used again.
    MainWindowController* second = delegate().windows().at(1);
    second->window()->close();
    EXPECT_EQ(windowIndices(), QList<int>({0}));
    EXPECT_EQ(openIndices(), QList<int>({0}));
    for (const QString& key : WindowList::windowKeys(1))
        EXPECT_FALSE(settings.value(key).isValid()) << key.toStdString();
    // Window 0 has the same key names without a suffix; removing by a common prefix would wipe
    // these too.
    for (const QString& key : WindowList::windowKeys(0))
        EXPECT_TRUE(settings.value(key).isValid()) << key.toStdString();
    EXPECT_EQ(delegate().current()->index(), 0);
}

// On the way out the application closes its windows itself: that is no
// user closing a window, so every window stays for the next start.
TEST_F(Delegate, WindowsClosedWhileQuittingKeepTheirPlaceAndSettings)
{
    settings.setValue(WindowList::openKey, QVariantList{0, 1});
    for (const QString& key : WindowList::windowKeys(1) + WindowList::windowKeys(0))
        settings.setValue(key, 1);
    delegate().restoreWindows();
    // The quit has to be confirmed before the windows close, because that is what separates this
    // case from a user closing window 1, which forgets its keys. No services run here, and the
    // request is confirmed without any wait for events.
    delegate().quit().requestQuit();
    ASSERT_TRUE(delegate().quit().quitConfirmed());
    // Here close() returns true, even for the last window. Outside a quit the only window refuses
    // to close and merely hides.
    for (MainWindowController* controller : delegate().windows())
        EXPECT_TRUE(controller->window()->close());
    EXPECT_EQ(openIndices(), QList<int>({0, 1}));
    for (const QString& key : WindowList::windowKeys(1) + WindowList::windowKeys(0))
        EXPECT_TRUE(settings.value(key).isValid()) << key.toStdString();
}

TEST_F(Delegate, TheOnlyWindowIsHiddenNotClosed)
{
    delegate().restoreWindows();
    QMainWindow* window = delegate().mainWindow();
    ASSERT_TRUE(window->isVisible());
    // QWidget::close() returns false when the close event is ignored. The window still disappears
    // from the screen, but it keeps its place among the open windows and in the settings.
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(windowIndices(), QList<int>({0}));
    EXPECT_EQ(openIndices(), QList<int>({0}));
    // The tray and the bus bring it back.
    delegate().showCurrentWindow();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Delegate, ColumnChoicesOfTheBar)
{
    delegate().restoreWindows();
    StatusBarView& bar = *AppDelegate::barOf(*delegate().current());
    // Each row holds the number chosen in the bar and what each layout stores for it. The grid's
    // lower bound is 0 and the scrolling layout's is 1, so -3 is stored as 0 and 1, and 0 stays 0
    // for the grid but becomes 1 for scrolling. From 1 to 4 both store the choice unchanged.
    const struct {
        int chosen, grid, scroll;
    } rows[] = {{-3, 0, 1}, {0, 0, 1}, {1, 1, 1}, {2, 2, 2}, {4, 4, 4}};
    for (const auto& row : rows) {
        bar.onGridColumns(row.chosen);
        bar.onScrollColumns(row.chosen);
        EXPECT_EQ(settings.value("layout.grid.columns").toInt(), row.grid) << row.chosen;
        EXPECT_EQ(settings.value("layout.scroll.columns").toInt(), row.scroll) << row.chosen;
    }
    // The bar shows what was stored.
    delegate().refreshState();
    // The value 4 comes from the table's last row, the last one stored.
    EXPECT_EQ(bar.gridColumns, 4);
    EXPECT_EQ(bar.scrollColumns, 4);
}

// ---- the central refresh

TEST_F(Delegate, RefreshWithoutAWindowDoesNothing)
{
    int badges = 0;
    // The badge callback stands in as a probe for the refresh: it runs once in a refresh that has
    // a window, and not at all in one without.
    delegate().attention().setBadge = [&](int) { ++badges; };
    delegate().refreshState();
    EXPECT_EQ(badges, 0);
    delegate().restoreWindows();
    // Restoring the windows may refresh by itself, so the count starts again here and the 1 below
    // belongs to the one explicit call.
    badges = 0;
    delegate().refreshState();
    EXPECT_EQ(badges, 1);
}

TEST_F(Delegate, StyleSettingPicksTheTreeRenderer)
{
    delegate().restoreWindows();
    SidebarView& sidebar = *AppDelegate::sidebarOf(*delegate().current());
    // The style name is compared with its case: "Compact" is not "compact" and gets the 24-point
    // row of the classic tree instead of 22.
    for (const auto& [style, rowHeight] : {std::pair{"compact", 22.0}, {"Compact", 24.0}, {"classic", 24.0}}) {
        settings.setValue("sidebar.style", QString::fromLatin1(style));
        delegate().refreshState();
        EXPECT_EQ(sidebar.renderer->sessionRow(), rowHeight) << style;
    }
}

TEST_F(Delegate, AnUnseenKeySelectedAloneInTheTreeIsSeenFirst)
{
    writeSessions({"shell-1", "shell-2"});
    delegate().restoreWindows();
    delegate().startServicesWith(shellCLI());
    ASSERT_TRUE(waitFor([&] { return delegate().isReady(); }));
    WorkspaceView& workspace = *AppDelegate::workspaceOf(*delegate().current());
    // "gone" names no session that was written, and the refresh below has to drop it.
    delegate().attention().setUnseen({"shell-1", "shell-2", "gone"});
    QSet<QString> unseenAtSelection;
    workspace.onChange = [&] { unseenAtSelection = delegate().attention().unseen(); };
    delegate().refreshState();
    // A key that vanished from the sessions leaves the unseen set.
    EXPECT_EQ(delegate().attention().unseen(), QSet<QString>({"shell-1", "shell-2"}));
    delegate().applyTreeSelection(workspace, {"shell-1"}, SidebarView::SelectMode::replace);
    EXPECT_FALSE(delegate().attention().unseen().contains("shell-1"));
    // Selecting several keys at once marks none of them as seen: shell-2 is now in the selection
    // and still counts as unseen.
    delegate().applyTreeSelection(workspace, {"shell-1", "shell-2"}, SidebarView::SelectMode::replace);
    EXPECT_TRUE(delegate().attention().unseen().contains("shell-2"));
}

// What the screen shows at the middle of a session's status dot: the
// window's last picture, not one drawn anew for the asking.
QColor shownDot(const SidebarView& sidebar, const QString& key)
{
    // Without a row for the key the result is an invalid colour. It equals no theme colour, so a
    // comparison fails, or a wait goes on, instead of reading a stray pixel.
    const std::optional<int> row = sidebar.rowIndex(key);
    if (!row)
        return {};
    // The renderer's rectangles are in unscaled units, so the point passes through three steps: UI
    // scale, position in the window, device pixels. With the tree at the window's origin, a middle
    // of (10, 20) at scale 1.25 becomes (13, 25) after rounding, and at a pixel ratio of 2 the
    // pixel read is (26, 50).
    const QPointF middle = sidebar.renderer->statusDotRect(sidebar.rowRect(*row)).center() * currentUIScale();
    const QPoint inWindow = sidebar.mapTo(sidebar.window(), middle.toPoint());
    const QImage picture = sidebar.screen()->grabWindow(sidebar.window()->winId()).toImage();
    return picture.pixelColor((QPointF(inWindow) * sidebar.devicePixelRatioF()).toPoint());
}

// A restart with two windows: the trees are drawn before the terminals
// start (without motion no slide-in draws them again), and then each shows
// its sessions' dots as live once the terminals run, untouched.
TEST_F(Delegate, RestoredSessionsShowTheirLiveDotInEveryWindow)
{
    // A scope guard, because a failing ASSERT returns from the test early. Its destructor still
    // runs then and installs a source that answers false.
    const struct Still {
        Still() { setReduceMotion(true); }
        ~Still() { setReduceMotion(false); }
        static void setReduceMotion(bool on)
        {
            // The source must be in place before the refresh, which is what makes Feedback ask it
            // again. The lambda holds its own copy of the flag, so it stays valid after this
            // function returns.
            Feedback::setReduceMotionSource([on] { return on; });
            Feedback::refreshReduceMotion();
        }
    } still;
    writeSessions({"shell-1", "shell-2"});
    settings.setValue(WindowList::openKey, QVariantList{0, 1});
    settings.setValue("workspace.selected", QStringList{"shell-1"});
    settings.setValue("workspace.selected.2", QStringList{"shell-2"});
    delegate().restoreWindows();
    // A window has to be on the screen before its picture can be grabbed.
    for (MainWindowController* controller : delegate().windows())
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
    delegate().startServicesWith(shellCLI());
    AttachManager& attach = *delegate().attachManager();
    // The restore as the launch makes it; with posted events only the trees
    // paint, while the starts wait for their timer.
    delegate().applySessionList(delegate().sessionRegistry()->sessions());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents();
    // Proves that the setup worked: if a terminal were already running, the dots could be live
    // from the first painting and the test would show nothing.
    ASSERT_TRUE(attach.terminalKeys().isEmpty());
    const QColor detached = ColorTheme::current().detached;
    // Both trees list both sessions, whatever each window has selected, so shell-2 has a dot in
    // window 0 too.
    for (MainWindowController* controller : delegate().windows())
        ASSERT_EQ(shownDot(*AppDelegate::sidebarOf(*controller), "shell-2"), detached) << controller->index();

    // Two terminals serve both windows together; each session has one, not one per window.
    ASSERT_TRUE(waitFor([&] { return attach.terminalKeys().size() == 2; }));
    for (MainWindowController* controller : delegate().windows()) {
        const SidebarView& sidebar = *AppDelegate::sidebarOf(*controller);
        for (const QString key : {"shell-1", "shell-2"}) {
            const Session session = sidebar.sessions().value(key);
            // The expected colour comes from the session as this tree holds it, so the check
            // follows whatever status the shell has by then. The second argument is true because
            // its terminal runs.
            const QColor live = statusColor(session.status(), true, session.hasRunningShell);
            EXPECT_TRUE(waitFor([&] { return shownDot(sidebar, key) == live; }))
                << "window " << controller->index() << ", " << key.toStdString() << ": "
                << shownDot(sidebar, key).name().toStdString();
        }
    }
}

// A restart: the window shows and takes the keyboard before the focused
// tile's terminal exists; once it runs, what the user types reaches it.
TEST_F(Delegate, ARestoredTilesTerminalGetsTheKeyboardOnceItRuns)
{
    writeSessions({"shell-1"});
    settings.setValue("workspace.selected", QStringList{"shell-1"});
    delegate().restoreWindows();
    MainWindowController& controller = *delegate().current();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    delegate().startServicesWith(shellCLI());
    AttachManager& attach = *delegate().attachManager();
    // The terminal must exist and be visible before its pointer is taken below; until the start
    // has run, terminal() gives null.
    ASSERT_TRUE(waitFor([&] { return attach.terminal("shell-1") && attach.terminal("shell-1")->isVisible(); }));
    QuenmarTerminalView* terminal = attach.terminal("shell-1");
    // Asks the window for its focus widget and not the application, so the result does not depend
    // on whether the test's window is the active one on the desktop.
    EXPECT_TRUE(waitFor([&] { return controller.window()->focusWidget() == terminal; }))
        << "the keyboard is with "
        << (controller.window()->focusWidget() ? controller.window()->focusWidget()->metaObject()->className()
                                               : "nobody");
}

// ---- start-up

TEST_F(Delegate, MissingClaudeIsShownAndCheckedAgainOnActivation)
{
    // Nothing is written at this path yet, so the first check finds no claude. The same path gets
    // a working script further down, without a new start of the services.
    const fs::path claude = home.root() / "bin" / "claude";
    delegate().restoreWindows();
    delegate().startServicesWith(shellCLI(q(claude)));
    ASSERT_TRUE(waitFor([&] { return delegate().isReady(); }));
    // Readiness comes after the first pass, even without claude.
    EXPECT_EQ(events, QStringList({"app.ready"}));
    const WorkspaceView& workspace = *AppDelegate::workspaceOf(*delegate().current());
    EXPECT_EQ(workspace.lastError, q(claude) + ": claude nicht gefunden");
    EXPECT_TRUE(workspace.lastErrorIsMissingBinary);

    test::writeFile(claude, "#!/bin/sh\necho '99.0.0 (Claude Code)'\n");
    ::chmod(claude.c_str(), 0700);
    // The file alone changes nothing on the screen; this call starts the new check. Its answer
    // comes later through the event loop, so the error is waited for and not read at once.
    delegate().recheckAfterActivation();
    EXPECT_TRUE(waitFor([&] { return !workspace.lastError; })) << workspace.lastError.value_or("").toStdString();
    EXPECT_FALSE(workspace.lastErrorIsMissingBinary);
}

TEST_F(Delegate, PollsFastInFrontAndSlowBehind)
{
    delegate().restoreWindows();
    bool active = true;
    // Reads the local flag by reference, so the test can move the application to the front or
    // behind without touching real windows.
    delegate().isApplicationActive = [&] { return active; };
    delegate().startServicesWith(shellCLI());
    QList<std::chrono::milliseconds> delays;
    int passes = 0;
    SessionRegistry& registry = *delegate().sessionRegistry();
    // Replaces the pause between two passes: the delay asked for is recorded and the next pass is
    // woken by a zero timer, so no real seconds go by. Waking through the event loop rather than
    // directly keeps the passes from nesting inside one another.
    registry.setSleeper([&](std::chrono::milliseconds delay, std::function<void()> wake) {
        delays.append(delay);
        ++passes;
        QTimer::singleShot(0, [wake] { wake(); });
    });
    ASSERT_TRUE(waitFor([&] { return passes >= 1; }));
    EXPECT_EQ(delays.first(), 2000ms);
    EXPECT_TRUE(delegate().isReady());

    active = false;
    // Changing the flag is not enough; the registry learns of it when this call compares and
    // passes it on.
    delegate().updateBackgroundState();
    EXPECT_TRUE(registry.isBackground());
    // Counts from here, so the delay checked below was asked for by a pass that ended after the
    // switch to the background.
    const int before = passes;
    ASSERT_TRUE(waitFor([&] { return passes > before; }));
    EXPECT_EQ(delays.last(), 5000ms);

    active = true;
    delegate().updateBackgroundState();
    EXPECT_FALSE(registry.isBackground());
}

TEST_F(Delegate, RestoredSessionsStartCurrentWindowFirstInSelectionOrder)
{
    writeSessions({"shell-1", "shell-2", "shell-3", "shell-4"});
    // Window 0 becomes current although 2 is stored first. Index 2 reads its selection from the
    // keys ending in ".3".
    settings.setValue(WindowList::openKey, QVariantList{2, 0});
    settings.setValue("workspace.selected", QStringList{"shell-3", "shell-1"});
    settings.setValue("workspace.selected.3", QStringList{"shell-2"});
    delegate().restoreWindows();
    delegate().startServicesWith(shellCLI());
    AttachManager& attach = *delegate().attachManager();
    // The queue before its first batch runs: the current window first, each
    // window's selection in its order (the workspace keeps it in tree order),
    // the unshown session not at all.
    delegate().applySessionList(delegate().sessionRegistry()->sessions());
    QStringList queued;
    for (const Session& session : attach.queue())
        queued.append(session.id);
    // Window 0 stored shell-3 before shell-1, but the tree order puts shell-1 first. Window 2's
    // shell-2 follows, and shell-4, selected in no window, is missing.
    EXPECT_EQ(queued, QStringList({"shell-1", "shell-3", "shell-2"}));
    ASSERT_TRUE(waitFor([&] { return attach.terminalKeys().size() == 3; }));
    EXPECT_EQ(attach.terminal("shell-4"), nullptr);
}

TEST_F(Delegate, NextWaitingGoesRoundTheWaitingSessions)
{
    writeSessions({"shell-1", "shell-2", "shell-3"});
    settings.setValue("workspace.selected", QStringList{"shell-1", "shell-2", "shell-3"});
    delegate().restoreWindows();
    delegate().startServicesWith(shellCLI());
    AttachManager& attach = *delegate().attachManager();
    ASSERT_TRUE(waitFor([&] { return attach.terminalKeys().size() == 3; }));
    WorkspaceView& workspace = *AppDelegate::workspaceOf(*delegate().current());

    workspace.focus("shell-2", false);
    delegate().onNextWaiting();  // nobody waits: only a beep
    EXPECT_EQ(workspace.focused, "shell-2");

    // Sets the status straight in the workspace's own sessions. Nothing below waits for events, so
    // no further pass comes between this and the checks.
    for (Session& session : workspace.sessions)
        session.rawStatus = QStringLiteral("waiting");
    EXPECT_EQ(delegate().waitingKeys(), QStringList({"shell-1", "shell-2", "shell-3"}));
    // Starts from the last waiting session, so the next step has to wrap round to shell-1 and the
    // one after goes on to shell-2.
    workspace.focus("shell-3", false);
    delegate().onNextWaiting();
    EXPECT_EQ(workspace.focused, "shell-1");
    delegate().onNextWaiting();
    EXPECT_EQ(workspace.focused, "shell-2");

    const StatusCounts counts = delegate().statusCounts(workspace.sessions);
    EXPECT_EQ(counts.waiting, 3);
    EXPECT_EQ(counts.detached, 0);
    // A session without a terminal no longer counts as waiting, even though its status still says
    // so: waiting falls from three keys to two, and detached rises from 0 to 1.
    attach.close("shell-1", true);
    EXPECT_EQ(delegate().waitingKeys(), QStringList({"shell-2", "shell-3"}));
    EXPECT_EQ(delegate().statusCounts(workspace.sessions).detached, 1);
}

}  // namespace

namespace {

// A profile used before the theme could be chosen keeps the theme it had,
// from its first window on, not only after the next change of appearance.
TEST_F(Delegate, APinnedThemeShowsFromTheFirstWindow)
{
    // This setting marks the profile as one already used. It has to be written before the first
    // delegate() call, while no colour theme is stored.
    settings.setValue("helpShown", true);
    ASSERT_EQ(ThemeNotifier::instance().theme().id, QStringLiteral("instrument-dark"));
    delegate().restoreWindows();
    // The theme is written into the settings, and the check is marked as done beside it. Both have
    // happened by the time the first window stands.
    EXPECT_EQ(settings.value("colorTheme"), QVariant(QStringLiteral("mocha")));
    EXPECT_EQ(settings.value("themePinChecked"), QVariant(true));
    EXPECT_EQ(ColorTheme::current().id, QStringLiteral("mocha"));
    EXPECT_EQ(delegate().current()->content()->palette().color(QPalette::Window),
              ColorTheme::named(QStringLiteral("mocha")).bg);
}

TEST_F(Delegate, WhatsNewOncePerVersion)
{
    QStringList shown;
    delegate().onWhatsNew = [&](const QString& version) { shown.append(version); };
    // With no version stored the notes are shown and the version is noted, so the second call
    // finds nothing new. A different stored version makes them due again, which gives two showings
    // for three calls.
    EXPECT_TRUE(delegate().checkWhatsNew());
    EXPECT_FALSE(delegate().checkWhatsNew());
    settings.setValue("whatsNew.lastVersion", "0.0.1-older");
    EXPECT_TRUE(delegate().checkWhatsNew());
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(settings.value("whatsNew.lastVersion").toString(), shown.last());
}

}  // namespace

namespace {

TEST_F(Delegate, DraggingOntoAnotherSessionReordersOrMovesTheGroup)
{
    delegate().restoreWindows();
    GroupStore& store = delegate().store();
    Session a1, a2, b1;
    a1.id = "shell-a1", a1.cwd = "/tmp/a";
    a2.id = "shell-a2", a2.cwd = "/tmp/a";
    b1.id = "shell-b1", b1.cwd = "/tmp/b";
    // One group is made per folder: a1 and a2 share /tmp/a, b1 gets /tmp/b, so three sessions give
    // two groups.
    store.adoptUngrouped({a1, a2, b1});
    ASSERT_EQ(store.groups().size(), 2);
    const QString groupA = store.groupContaining("shell-a1")->id;

    // Within one group the dragged session takes the target's place: a1, a2 becomes a2, a1.
    delegate().moveSession("shell-a2", "shell-a1");
    EXPECT_EQ(store.groupContaining("shell-a1")->sessionIds, QStringList({"shell-a2", "shell-a1"}));
    // The two sessions lie in different groups, so the whole group of a1 moves and ends last; no
    // session changes its group. An unknown target afterwards leaves the order as it is.
    delegate().moveSession("shell-a1", "shell-b1");
    EXPECT_EQ(store.groups().last().id, groupA);
    delegate().moveSession("shell-a1", "unknown");
    EXPECT_EQ(store.groups().last().id, groupA);
}

}  // namespace

namespace {

TEST_F(Delegate, AppearanceRebuildsThePaletteOnlyForLanguageThemeOrScale)
{
    delegate().restoreWindows();
    // A QPointer turns null when its object is deleted, which shows a rebuild reliably; a new
    // palette could happen to get the old address.
    QPointer<PaletteWindow> first = &delegate().palette();
    settings.setValue("terminal.fontSize", 17);
    delegate().applyAppearance();
    EXPECT_EQ(first.data(), &delegate().palette());
    EXPECT_TRUE(events.isEmpty());

    // A change of language needs both a new palette and a message to the extensions. The font size
    // before it needed neither.
    settings.setValue("language", "en");
    delegate().applyAppearance();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(events, QStringList({"locale"}));

    // An open palette closes with restore, and the next opening shows the
    // new one.
    delegate().showPalette("");
    QPointer<PaletteWindow> open = &delegate().palette();
    ASSERT_TRUE(open->isVisible());
    int restored = 0;
    // Counts the calls without a set of keys, which is how the palette takes its highlight back on
    // closing.
    open->onHighlight = [&](const std::optional<QSet<QString>>& keys) { restored += !keys; };
    settings.setValue("colorTheme", "latte");
    delegate().applyAppearance();
    EXPECT_EQ(ThemeNotifier::instance().theme().id, "latte");
    EXPECT_TRUE(open.isNull());
    EXPECT_EQ(restored, 1);
    // The theme change rebuilt the palette but sent no second locale message, so the list still
    // has its one entry.
    EXPECT_EQ(events, QStringList({"locale"}));
    delegate().showPalette(">");
    EXPECT_TRUE(delegate().palette().isVisible());
    EXPECT_EQ(delegate().palette().text(), ">");
    EXPECT_FALSE(delegate().palette().items().isEmpty());
}

}  // namespace

namespace {

// Collects the session keys in menu order. Entries that belong to no session have an empty key and
// are left out.
QStringList trayKeys(const StatusItemController& tray)
{
    QStringList keys;
    for (const StatusMenuEntry& entry : tray.entries()) {
        if (!entry.sessionKey.isEmpty())
            keys.append(entry.sessionKey);
    }
    return keys;
}

TEST_F(Delegate, TrayFollowsTheCentralRefreshAndItsActionsReachTheWindow)
{
    // shell-2 has no tile on screen, so being unseen outlives the refresh.
    writeSessions({"shell-1", "shell-2"});
    settings.setValue("workspace.selected", QStringList{"shell-1"});
    delegate().restoreWindows();
    delegate().startTray();
    ASSERT_NE(delegate().tray(), nullptr);
    EXPECT_TRUE(trayKeys(*delegate().tray()).isEmpty());
    delegate().startServicesWith(shellCLI());
    // One terminal is enough: shell-1 is selected, and shell-2 gets none.
    ASSERT_TRUE(waitFor([&] { return delegate().attachManager()->terminalKeys().size() == 1; }));
    // A finished session not yet seen shows in the tray after the refresh.
    delegate().attention().setUnseen({"shell-2"});
    delegate().refreshState();
    EXPECT_EQ(trayKeys(*delegate().tray()), QStringList({"shell-2"}));
    // Picking it brings the hidden window back.
    delegate().mainWindow()->hide();
    delegate().tray()->select(QStringLiteral("shell-2"));
    EXPECT_TRUE(delegate().mainWindow()->isVisible());
    // Seen: gone from the tray with the next refresh.
    delegate().markSeen("shell-2");
    delegate().refreshState();
    EXPECT_TRUE(trayKeys(*delegate().tray()).isEmpty());
}

// Every way to a session that has no tile brings it forward the same way:
// the window comes back, the session joins the selection, its tile takes
// the keyboard and its row in the tree scrolls into view.
TEST_F(Delegate, RevealingASessionWithoutATileShowsAndFocusesIt)
{
    QStringList keys;
    // Padding to two digits gives shell-01 to shell-60. Sixty rows make the tree longer than its
    // view, so a row far down is out of sight until something scrolls to it.
    for (int i = 1; i <= 60; ++i)
        keys.append(QStringLiteral("shell-%1").arg(i, 2, 10, QLatin1Char('0')));
    writeSessions(keys);
    settings.setValue("workspace.selected", QStringList{"shell-01"});
    delegate().restoreWindows();
    delegate().startTray();
    delegate().startServicesWith(shellCLI());
    AttachManager& attach = *delegate().attachManager();
    ASSERT_TRUE(waitFor([&] { return attach.terminal("shell-01") != nullptr; }));
    MainWindowController& controller = *delegate().current();
    WorkspaceView& workspace = *AppDelegate::workspaceOf(controller);
    const SidebarView& tree = *AppDelegate::sidebarOf(controller);
    QScrollArea& treeScroll = *controller.sidebarScroll();

    // The next waiting session runs without a tile: it had one, then left
    // the selection.
    workspace.select({"shell-01", "shell-55"}, false, false);
    ASSERT_TRUE(waitFor([&] { return attach.terminal("shell-55") != nullptr; }));
    // Sets the status just before the key is performed, so the other ways run without a waiting
    // session. A failing ASSERT inside the lambda leaves the lambda alone; the checks after it in
    // the loop still run.
    auto nextWaiting = [&] {
        workspace.sessions["shell-55"].rawStatus = QStringLiteral("waiting");
        ASSERT_EQ(delegate().waitingKeys(), QStringList{"shell-55"});
        delegate().keys().performHotkey(HotkeyAction::nextWaiting);
    };

    // The key is pressed in the window, so it is on screen already.
    const struct {
        const char* way;
        QString key;
        bool fromHidden;
        std::function<void()> reveal;
    } ways[] = {
        {"notification", "shell-40", true, [&] { delegate().revealSession("shell-40"); }},
        {"tray entry", "shell-45", true, [&] { delegate().tray()->select(QStringLiteral("shell-45")); }},
        {"next waiting", "shell-55", false, nextWaiting},
        {"#", "shell-60", true, [&] {
             // The past session carries the id of one that is already there, so resuming it has to
             // bring shell-60 forward like the other ways do.
             HistorySession past;
             past.sessionId = QStringLiteral("shell-60");
             past.cwd = q(home.home());
             delegate().historyResume().resumeFromHistory(past);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // Each round starts from the same state: one selected session and the tree at its top.
        // Without the reset, a selection or scroll position left by the round before could make
        // the checks pass.
        workspace.select({"shell-01"}, false, true);
        treeScroll.verticalScrollBar()->setValue(0);
        if (way.fromHidden)
            delegate().mainWindow()->hide();
        way.reveal();
        EXPECT_TRUE(delegate().mainWindow()->isVisible());
        // The revealed session is added behind shell-01 and does not replace the selection.
        EXPECT_EQ(workspace.selected, (QStringList{"shell-01", way.key}));
        EXPECT_EQ(workspace.focused, way.key);
        ASSERT_TRUE(waitFor([&] { return workspace.cells.contains(way.key) && attach.terminal(way.key); }));
        EXPECT_TRUE(waitFor([&] { return delegate().mainWindow()->focusWidget() == attach.terminal(way.key); }));
        // The window's own layout comes after, as on screen.
        QCoreApplication::processEvents();
        const std::optional<int> row = tree.rowIndex(way.key);
        ASSERT_TRUE(row);
        // Row offsets are unscaled. At scale 1.25 a row at 1000 with height 24 lies at 1250 in the
        // tree and is 30 high; with the view scrolled by 900, mapTo places it at 350 in the
        // viewport.
        const double scale = currentUIScale();
        const SidebarView::RowOffset offset = tree.rowOffsets().at(*row);
        const QRect shown(tree.mapTo(treeScroll.viewport(), QPoint(0, int(offset.y * scale))),
                          QSize(tree.width(), int(offset.height * scale)));
        // A value above 0 proves that the tree really moved; the next check asks for the whole row
        // in view, not just its edge.
        EXPECT_GT(treeScroll.verticalScrollBar()->value(), 0);
        EXPECT_TRUE(treeScroll.viewport()->rect().contains(shown)) << shown.y() << " in " << treeScroll.viewport()->height();
    }
    // A session the window does not hold: nothing happens.
    delegate().mainWindow()->hide();
    delegate().revealSession("shell-gone");
    EXPECT_FALSE(delegate().mainWindow()->isVisible());
}

// The bar's split key in the free layout steps the focused tile's split
// through automatic, right and down, into the stored splits and back onto
// the key.
TEST_F(Delegate, TheSplitKeyStepsTheFocusedTilesSplit)
{
    writeSessions({"shell-1", "shell-2", "shell-3"});
    settings.setValue("workspace.selected", QStringList{"shell-1", "shell-2", "shell-3"});
    settings.setValue("workspace.mode", "custom");
    delegate().restoreWindows();
    delegate().startServicesWith(shellCLI());
    ASSERT_TRUE(waitFor([&] { return delegate().attachManager()->terminalKeys().size() == 3; }));
    WorkspaceView& workspace = *AppDelegate::workspaceOf(*delegate().current());
    StatusBarView& bar = *AppDelegate::barOf(*delegate().current());
    workspace.focus("shell-2", true);
    const qsizetype at = workspace.shownKeys().indexOf("shell-2");
    // Rules out a missing tile (-1) as well as the first one. The position is used below to pick
    // this tile's letter from the stored splits.
    ASSERT_GE(at, 1);
    // Grabbing paints the bar first, so the regions read afterwards belong to its present state.
    // The result is empty when the bar shows no split key.
    auto splitKey = [&]() -> std::optional<HitRegion> {
        bar.grab();
        for (const HitRegion& region : bar.hitRects())
            if (region.label == QStringLiteral("Nächste Kachel teilt"))
                return region;
        return std::nullopt;
    };
    ASSERT_TRUE(splitKey());
    EXPECT_EQ(splitKey()->value, QStringLiteral("automatisch"));
    // The key starts at automatic, so the clicks give right, down and automatic again. Each step
    // is checked in four places: the stored splits, the workspace, the bar's own value and the
    // text on the key.
    for (const auto& [stored, shown] : {std::pair{u'r', "rechts"}, std::pair{u'd', "unten"}, std::pair{u'a', "automatisch"}}) {
        // The middle is worked out anew for each click, since the key's text changes and its
        // region may change with it. Hit regions are unscaled, the click needs widget pixels.
        const QPoint middle = (splitKey()->rect.center() * currentUIScale()).toPoint();
        QTest::mouseClick(&bar, Qt::LeftButton, {}, middle);
        EXPECT_EQ(Settings::customSplits().mid(at, 1), QString(QChar(stored)));
        EXPECT_EQ(workspace.focusedSplit(), QString(QChar(stored)));
        EXPECT_EQ(bar.split, QChar(stored));
        EXPECT_EQ(splitKey()->value, QString::fromUtf8(shown));
    }
}

TEST_F(Delegate, AnUpdateReachesOnlyTheCurrentWindowsBar)
{
    // The checks are switched off before they are started, and the test calls onChange itself with
    // a made-up manifest.
    settings.setValue("checkForUpdates", false);
    settings.setValue(WindowList::openKey, QVariantList{0, 1});
    delegate().restoreWindows();
    delegate().startUpdateChecks();
    ASSERT_EQ(delegate().windows().size(), 2);
    StatusBarView& current = *AppDelegate::barOf(*delegate().current());
    MainWindowController* other = delegate().windows().first() == delegate().current() ? delegate().windows().last()
                                                                                        : delegate().windows().first();
    StatusBarView& otherBar = *AppDelegate::barOf(*other);
    UpdateManifest manifest;
    manifest.version = "9.9.9";
    manifest.url = "https://example.org/q";
    delegate().updates().onChange(manifest);
    ASSERT_TRUE(current.updateAvailable);
    EXPECT_EQ(current.updateAvailable->version, "9.9.9");
    EXPECT_FALSE(otherBar.updateAvailable);
    // An empty manifest takes the notice back from the bar.
    delegate().updates().onChange(std::nullopt);
    EXPECT_FALSE(current.updateAvailable);
}

}  // namespace

namespace {

TEST_F(Delegate, AutoDetachRunsFromTheStartUntilQuit)
{
    delegate().restoreWindows();
    EXPECT_EQ(delegate().autoDetacher(), nullptr);
    delegate().startServicesWith(shellCLI());
    ASSERT_TRUE(waitFor([&] { return delegate().isReady(); }));
    ASSERT_NE(delegate().autoDetacher(), nullptr);
    EXPECT_TRUE(delegate().autoDetacher()->isRunning());
    EXPECT_TRUE(AppDelegate::barOf(*delegate().current())->onDetachIdle);
    // The quit road's last steps stop the loop.
    delegate().quit().willTerminate();
    // The detacher object stays after the quit steps, so it can still be asked; what ends is its
    // loop.
    EXPECT_FALSE(delegate().autoDetacher()->isRunning());
}

// A claude that knows its version and lists one interactive agent started
// outside the application.
constexpr const char* listingClaude = R"(#!/bin/sh
case "$1" in
--version) echo '99.0.0 (Claude Code)' ;;
agents) echo '[{"id": "abc12345", "cwd": "/tmp", "kind": "interactive", "startedAt": 1700000000000, "sessionId": "00000001-aaaa-4bbb-8ccc-dddddddddddd", "name": "x", "pid": 4242}]' ;;
esac
)";

TEST_F(Delegate, AdoptionRunsAfterTheFirstPass)
{
    const fs::path claude = home.root() / "bin" / "claude";
    test::writeFile(claude, listingClaude);
    ::chmod(claude.c_str(), 0700);
    delegate().restoreWindows();
    delegate().startServicesWith(shellCLI(q(claude)));
    // No events have run since the services started, so the first pass cannot have finished and
    // there is no adoption object yet.
    EXPECT_EQ(delegate().adoption(), nullptr);
    ASSERT_TRUE(waitFor([&] { return delegate().isReady(); }));
    ASSERT_NE(delegate().adoption(), nullptr);
    const WorkspaceView& workspace = *AppDelegate::workspaceOf(*delegate().current());
    // The script lists one agent, and no session file was written for it, so it counts as one
    // interactive agent outside the application. The count arrives some time after readiness and
    // is therefore waited for.
    EXPECT_TRUE(waitFor([&] { return workspace.otherInteractiveCount == 1; }));
}

}  // namespace
