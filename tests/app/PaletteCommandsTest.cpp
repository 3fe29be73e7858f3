// The palette's command list and openings, the preview keys and the
// terminal font under the wheel, against a real window whose workspace
// knows sessions without terminals.
#include "app/AppDelegate.h"
#include "ui/FlippedView.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"

#include "EventWait.h"
#include "SessionsFile.h"
#include "support/Fixtures.h"
#include "terminal/TerminalFindBar.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace quenmar;

namespace {

// Turns the fixture's file system paths into the strings that settings, groups and sessions take.
QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Supplies the single account behind the row "Zu Konto wechseln: Arbeit".
class OneAccount : public AccountServices {
public:
    QList<Account> accountList() const override { return {Account{"ID-1", "Arbeit", {}, {}, {}, {}}}; }
};

// Supplies one extension row with an action that does nothing; the tests expect it at the end of
// the command list.
class OneExtensionCommand : public ExtensionServices {
public:
    QList<PaletteCommand> statusCommands() const override { return {{"Ext: aufräumen", [] {}}}; }
};

// Settings and data live in a temporary home, and the delegate is built on first use, so a test
// can prepare files or settings before it starts.
class Window : public ::testing::Test {
protected:
    Window() { fs::create_directories(home.dataFolder()); }

    // The first call builds the delegate and restores its windows; later calls return the same
    // one. The beep is swapped for a counter before the windows come up, so tests can check that a
    // key was refused.
    AppDelegate& delegate()
    {
        if (!m_delegate) {
            AppDelegate::Services services;
            services.accounts = std::make_unique<OneAccount>();
            services.extensions = std::make_unique<OneExtensionCommand>();
            m_delegate = std::make_unique<AppDelegate>(std::move(services), nullptr);
            m_delegate->keys().beep = [this] { ++beeps; };
            m_delegate->restoreWindows();
        }
        return *m_delegate;
    }

    WorkspaceView& workspace() { return *AppDelegate::workspaceOf(*delegate().current()); }
    PaletteWindow& palette() { return delegate().palette(); }

    // Groups A, B and C with one session each, plus a session the groups
    // list but the workspace does not know and one in no group.
    void fillModel()
    {
        QList<Session> sessions;
        for (const QString name : {"A", "B", "C"}) {
            Group group = delegate().store().makeGroup(q(home.home()) + "/" + name, name);
            group.sessionIds = {"s-" + name};
            if (name == "A")
                group.sessionIds.append("s-gone");
            delegate().store().add(group);
            sessions.append(Session{.id = "s-" + name, .cwd = group.cwd});
        }
        sessions.append(Session{.id = "s-loose", .cwd = q(home.home())});
        // The workspace gets the same groups as the store, but its session list lacks "s-gone" and
        // has "s-loose" in addition. Tests use these two to see that group lists and known
        // sessions are matched against each other.
        workspace().updateModel(delegate().store().groups(), sessions);
        delegate().refreshState();
    }

    // Reads the member directly because delegate() is not const, so a test has to call delegate()
    // before this.
    QStringList titles() const
    {
        QStringList titles;
        for (const PaletteCommand& command : m_delegate->palette().source.commands)
            titles.append(command.title);
        return titles;
    }

    // Runs the first command with exactly this title, as if its row had been chosen; a missing
    // title fails the test instead of passing silently.
    void runCommand(const QString& title)
    {
        for (const PaletteCommand& command : palette().source.commands) {
            if (command.title == title)
                return command.action();
        }
        FAIL() << "no command " << title.toStdString();
    }

    // The order of these members matters: the settings file lies in the home, and the redirect
    // refers to the settings. They are destroyed in reverse, so the folder outlasts both.
    test::TempHome home;
    SettingsDefaults settings{q(home.configHome() / "palette-test.json")};
    SettingsDefaults::Redirect redirect{settings};
    int beeps = 0;

private:
    // Declared last so that it is destroyed first, while the redirected settings, the home and the
    // beep counter it refers to still exist.
    std::unique_ptr<AppDelegate> m_delegate;
};

// The rows that do not depend on accounts, groups or extensions, in the order they are listed; the
// tests compare whole lists, so a moved row fails as well as a missing one.
const QStringList fixedTitles{
    "Layout: Grid",
    "Layout: Haupt + Spalte",
    "Layout: Spirale",
    "Layout: Frei",
    "Layout: Scrollen",
    "Layout: Reihe",
    "Layout: Stack",
    "Trennlinien zurücksetzen (gleich verteilt)",
    "Zoom ein/aus (fokussierte)",
    "Neue Session",
    "Schnellstart: Idee rein, Session raus",
    "Alle Claude-Sessions durchsuchen, auch beendete",
    "Neues Terminal ohne Claude",
    "Remote verbinden (ssh → tmux)",
    "Neue Gruppe (leer)",
    "Session stoppen (fokussierte)",
    "Session fortsetzen (fokussierte)",
    "Session umbenennen (fokussierte)",
    "Session schließen (fokussierte)",
    "Gruppe bearbeiten (der fokussierten Session)",
    "Statistik",
    "Extensions",
    "Reload",
    "Neu starten",
    "Konto hinzufügen (aktuell angemeldetes)",
};

// Opens the palette once without and once with a focused session and compares the full lists, then
// runs some of the commands to see which session they act on.
TEST_F(Window, CommandListWithAndWithoutAFocusedSession)
{
    fillModel();
    const QStringList groups{"Alle Sessions von A", "Alle Sessions von B", "Alle Sessions von C"};
    delegate().showPalette("");
    const QStringList withoutFocus =
        fixedTitles + QStringList{"Zu Konto wechseln: Arbeit"} + groups + QStringList{"Ext: aufräumen"};
    EXPECT_EQ(titles(), withoutFocus);

    // The session commands without a focused session do nothing.
    int renames = 0;
    delegate().paletteCommands().renameSession = [&](const QString&) { ++renames; };
    runCommand("Session umbenennen (fokussierte)");
    EXPECT_EQ(renames, 0);

    // The palette has to be closed first: opening it with an empty text while it is visible would
    // keep the old list, without the move commands.
    palette().dismiss(false);
    workspace().select({"s-A"}, false, false);
    delegate().showPalette("");
    // Group A is not offered as a target because s-A is already in it.
    const QStringList withFocus = fixedTitles + QStringList{"Zu Konto wechseln: Arbeit"} + groups +
                                  QStringList{"Fokussierte Session verschieben nach: B",
                                              "Fokussierte Session verschieben nach: C", "Ext: aufräumen"};
    EXPECT_EQ(titles(), withFocus);
    QStringList listed;
    for (const PaletteSource::SessionEntry& entry : palette().source.sessions)
        listed.append(entry.session.id + "@" + entry.group->name);
    // "s-gone" is missing because the workspace does not know it, "s-loose" because no group lists
    // it.
    EXPECT_EQ(listed, QStringList({"s-A@A", "s-B@B", "s-C@C"}));

    // The session commands keep the session focused at the opening.
    workspace().select({"s-B"}, false, false);
    QString renamed;
    delegate().paletteCommands().renameSession = [&](const QString& key) { renamed = key; };
    // s-B is selected by now, yet the command still acts on s-A, which had the focus when the
    // palette opened.
    runCommand("Session umbenennen (fokussierte)");
    EXPECT_EQ(renamed, "s-A");

    runCommand("Layout: Stack");
    EXPECT_EQ(workspace().mode, LayoutMode::stack);
    runCommand("Alle Sessions von C");
    EXPECT_EQ(workspace().selected, QStringList({"s-C"}));
    // The selection has moved on to s-C, but the session moved is again s-A.
    runCommand("Fokussierte Session verschieben nach: C");
    EXPECT_EQ(delegate().store().groupContaining("s-A")->name, "C");
}

// Tells apart the two ways showPalette() treats a palette that is already open: an empty text only
// switches the mode, another text rebuilds the list.
TEST_F(Window, OpeningsOfAnOpenPalette)
{
    fillModel();
    delegate().showPalette("#");
    ASSERT_TRUE(palette().isVisible());
    EXPECT_EQ(palette().text(), "#");
    EXPECT_EQ(palette().host(), static_cast<QWidget*>(delegate().windowController()->content()));

    // An empty text switches the open palette to its commands and keeps
    // what it lists.
    palette().source.commands.clear();
    delegate().showPalette("");
    EXPECT_TRUE(palette().isVisible());
    EXPECT_EQ(palette().text(), ">");
    EXPECT_TRUE(palette().source.commands.isEmpty());

    // Any other text opens it afresh.
    delegate().showPalette("/");
    EXPECT_TRUE(palette().isVisible());
    EXPECT_EQ(palette().text(), "/");
    // The five extra rows are one account, three groups and one extension command; with no session
    // focused there are no move rows.
    EXPECT_EQ(palette().source.commands.size(), fixedTitles.size() + 5);

    // Remote and the history search go through the same road.
    runCommand("Remote verbinden (ssh → tmux)");
    EXPECT_EQ(palette().text(), "@");
    delegate().keys().performHotkey(HotkeyAction::searchHistory);
    EXPECT_EQ(palette().text(), "#");
}

// Creating a group only offers it to the sheet; the store changes when the sheet calls back. The
// test takes the sheet's place and keeps both the offered group and the callback.
TEST_F(Window, NewEmptyGroupInTheStartFolder)
{
    fillModel();
    fs::create_directories(home.home() / "projekte" / "neu");
    // The trailing slash is deliberate: the group must still be named "neu", after the last
    // folder, and its path must come without the slash.
    Settings::setStartFolder(q(home.home() / "projekte" / "neu") + "/");
    std::optional<Group> offered;
    std::function<void(const Group&)> save;
    delegate().paletteCommands().showGroupSheet = [&](const Group& group, std::function<void(const Group&)> onSave) {
        offered = group;
        save = std::move(onSave);
    };
    delegate().showPalette("");
    delegate().newEmptyGroup();
    EXPECT_FALSE(palette().isVisible());
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->name, "neu");
    EXPECT_EQ(offered->cwd, q(home.home() / "projekte" / "neu"));
    EXPECT_TRUE(offered->sessionIds.isEmpty());
    EXPECT_EQ(offered->id, offered->id.toLower());
    // The new group must differ in colour from the three that exist.
    for (const Group& group : delegate().store().groups())
        EXPECT_NE(group.color, offered->color) << group.name.toStdString();
    EXPECT_EQ(delegate().store().groups().size(), 3) << "nothing is added before saving";

    // Calling the kept callback stands for pressing save; the group then joins the end of the
    // list.
    save(*offered);
    EXPECT_EQ(delegate().store().groups().size(), 4);
    EXPECT_EQ(delegate().store().groups().last().name, "neu");
}

// Hands the key straight to the application's key filter with the given target, so the result does
// not depend on which widget has the keyboard.
void pressKey(AppDelegate& delegate, QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    delegate.keys().handleKey(event, target);
}

// Walks the preview through the sidebar's order and ends it in three ways: Enter takes the
// previewed session, while Escape and another hotkey leave the selection as it was.
TEST_F(Window, PreviewStepsCommitAndCancel)
{
    // Runs before fillModel(), while the sidebar has no sessions to step to.
    delegate().keys().previewStep(1);
    EXPECT_EQ(beeps, 1) << "an empty tree has nothing to preview";
    EXPECT_EQ(workspace().preview, std::nullopt);

    fillModel();
    workspace().select({"s-A"}, false, false);
    SidebarView* tree = AppDelegate::sidebarOf(*delegate().current());
    const QStringList order = tree->visibleSessionKeys();
    // Three entries are needed for the steps below: one step from s-A reaches index 1, the next
    // index 2, and a further one has nowhere to go.
    ASSERT_EQ(order.size(), 3);

    delegate().keys().previewStep(1);
    EXPECT_EQ(workspace().preview, order.at(1));
    delegate().keys().previewStep(1);
    delegate().keys().previewStep(1);
    EXPECT_EQ(workspace().preview, order.at(2)) << "held at the last session";

    // Shift+Return is no commit; Return is.
    pressKey(delegate(), &workspace(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(workspace().preview, order.at(2));
    // The keypad's Enter arrives with its own modifier, which must not block the commit the way
    // Shift does.
    pressKey(delegate(), &workspace(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(workspace().preview, std::nullopt);
    EXPECT_EQ(workspace().selected, QStringList{order.at(2)});

    // Escape goes back to the selection and to the widget that had the keyboard.
    delegate().keys().previewResponder = nullptr;
    // The commit above selected index 2, so one step back previews index 1.
    delegate().keys().previewStep(-1);
    EXPECT_EQ(workspace().preview, order.at(1));
    pressKey(delegate(), &workspace(), Qt::Key_Escape);
    EXPECT_EQ(workspace().preview, std::nullopt);
    EXPECT_EQ(workspace().selected, QStringList{order.at(2)});

    // Any other hotkey ends the preview without taking it.
    delegate().keys().previewStep(-1);
    delegate().keys().performHotkey(HotkeyAction::cycleSort);
    EXPECT_EQ(workspace().preview, std::nullopt);
    EXPECT_EQ(workspace().selected, QStringList{order.at(2)});
}

// Checks that small movements add up, that one wheel notch changes the size by one point, and that
// the size stops at its lower end.
TEST_F(Window, FontSizeFollowsTheWheelWithCommand)
{
    // Builds the delegate before the size is set, so the starting value of 12 is in place for the
    // steps that follow.
    delegate();
    Settings::setTerminalFontSize(12);
    AppKeyFilter& keys = delegate().keys();
    // Five times 0.1 makes 0.5, too little to change the size.
    for (int step = 0; step < 5; ++step)
        keys.scrollFont(0.1, true);
    EXPECT_EQ(Settings::terminalFontSize(), 12) << "half a point of trackpad movement is no step";
    // With the 0.5 carried over from the loop this makes 40, which takes the size from 12 to 14.
    keys.scrollFont(39.5, true);
    EXPECT_EQ(Settings::terminalFontSize(), 14);

    // A real wheel event over the workspace, Ctrl+Shift held: one notch is one point.
    QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier | Qt::ShiftModifier, Qt::NoScrollPhase, false);
    // Sent through the application so that its event filter sees the event first, as with a real
    // mouse.
    EXPECT_TRUE(QApplication::sendEvent(&workspace(), &notch));
    EXPECT_EQ(Settings::terminalFontSize(), 15);
    // The same notch without modifiers must leave the size at 15.
    QWheelEvent plain(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&workspace(), &plain);
    EXPECT_EQ(Settings::terminalFontSize(), 15);

    Settings::setTerminalFontSize(6);
    // Clears what earlier scrolling left over, so the next call starts from zero.
    keys.fontScrollAccum = 0;
    // Scrolling down by an amount that moved the size two points before leaves 6 unchanged.
    keys.scrollFont(-40, true);
    EXPECT_EQ(Settings::terminalFontSize(), 6);
}

}  // namespace

namespace {

// With no session selected, a hotkey that needs a target must beep exactly once; the counter is
// reset for each action so that one cannot hide the other's result.
TEST_F(Window, HotkeysWithoutATargetBeep)
{
    fillModel();
    for (const HotkeyAction action : {HotkeyAction::renameSession, HotkeyAction::focusRightSidebar}) {
        beeps = 0;
        delegate().keys().performHotkey(action);
        EXPECT_EQ(beeps, 1) << action.rawValue().toStdString();
    }
    workspace().select({"s-B"}, false, false);
    QString renamed;
    // This hook belongs to the key filter and is separate from the one of the same name on the
    // palette commands.
    delegate().keys().renameSession = [&](const QString& key) { renamed = key; };
    delegate().keys().performHotkey(HotkeyAction::renameSession);
    EXPECT_EQ(renamed, "s-B");
}

// Counts the wheel events that reach a widget past the application's filter.
class WheelCount : public QObject {
public:
    int count = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not change what happens
    // to it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Wheel;
        return false;
    }
};

// A sideways gesture over the workspace is consumed in the scroll layout and passes through in the
// grid. Whether it was consumed is read from the counter on the workspace.
TEST_F(Window, SidewaysWheelScrollsTheStripOnlyInTheScrollLayout)
{
    fillModel();
    WheelCount reached;
    workspace().installEventFilter(&reached);
    // Sends one trackpad movement to the middle of the workspace and tells whether the counter
    // there rose; false means the application's filter took the event.
    auto passes = [&](QPoint pixels) {
        const QPointF inside(workspace().width() / 2.0, workspace().height() / 2.0);
        QWheelEvent event(inside, workspace().mapToGlobal(inside), pixels, QPoint(), Qt::NoButton, Qt::NoModifier,
                          Qt::ScrollUpdate, false);
        const int before = reached.count;
        QApplication::sendEvent(&workspace(), &event);
        return reached.count > before;
    };
    workspace().setMode(LayoutMode::grid);
    EXPECT_TRUE(passes(QPoint(-30, 2)));
    workspace().setMode(LayoutMode::scroll);
    EXPECT_FALSE(passes(QPoint(-30, 2))) << "taken as sideways scrolling";
    EXPECT_TRUE(passes(QPoint(-3, 20))) << "a mostly vertical gesture is no sideways scroll";
    // The counter is local to this test, while the workspace lives on until the fixture is torn
    // down.
    workspace().removeEventFilter(&reached);
}

// Two shells whose text "/" searches: choosing a line shows its session
// with the find on that line's occurrence and the find bar on the query.
class Find : public ::testing::Test {
protected:
    // Prepares a script that prints three lines and then becomes cat, which waits for input and so
    // keeps the terminal running. It must be executable because it is started as the shell. Both
    // sessions are stored as selected before the delegate reads them.
    Find()
    {
        fs::create_directories(home.dataFolder());
        const fs::path script = home.home() / "lines";
        test::writeFile(script, "#!/bin/sh\nprintf 'fund eins FUND\\nnichts\\nFund zwei\\n'\nexec cat\n");
        ::chmod(script.c_str(), 0755);
        test::writeSessions(home, {"shell-1", "shell-2"});
        settings.setValue("workspace.selected", QStringList{"shell-1", "shell-2"});
    }
    // Ends the shells while the delegate can still name them. The negative number addresses the
    // whole process group; the check for a positive pid matters because kill() with 0 would hit
    // the test's own group.
    ~Find() override
    {
        if (AttachManager* attach = m_delegate ? m_delegate->attachManager() : nullptr)
            for (const QString& key : attach->terminalKeys())
                if (const pid_t pid = attach->terminal(key)->processId(); pid > 0)
                    ::kill(-pid, SIGKILL);
    }

    // Unlike the other fixture's, this delegate also starts its services, with SHELL pointing at
    // the script, so that real terminals run it. The Claude program is replaced by one that exits
    // at once.
    AppDelegate& delegate()
    {
        if (!m_delegate) {
            m_delegate = std::make_unique<AppDelegate>(AppDelegate::Services{}, nullptr);
            m_delegate->restoreWindows();
            m_delegate->startServicesWith(ClaudeCLI(QStringLiteral("/bin/false"),
                                                    {{"SHELL", q(home.home() / "lines")},
                                                     {"PATH", qEnvironmentVariable("PATH")},
                                                     {"HOME", q(home.home())}}));
            m_delegate->mainWindow()->show();
        }
        return *m_delegate;
    }
    QuenmarTerminalView* terminal(const QString& key) { return delegate().attachManager()->terminal(key); }

    test::TempHome home;
    SettingsDefaults settings{q(home.configHome() / "find-test.json")};
    SettingsDefaults::Redirect redirect{settings};

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

TEST_F(Find, ChoosingALineLandsOnItsOccurrence)
{
    AttachManager& attach = *delegate().attachManager();
    // Terminals start while events are processed, so the test waits for both, and then for the
    // last line printed, which means the lines before it have arrived too.
    ASSERT_TRUE(test::waitWithEvents([&] { return attach.terminalKeys().size() == 2; }));
    for (const QString& key : {QStringLiteral("shell-1"), QStringLiteral("shell-2")})
        ASSERT_TRUE(test::waitWithEvents([&] { return terminal(key)->bufferText().contains("Fund zwei"); }));

    // Searches for "fund" and runs the row that matches both session and line; the line alone is
    // not enough, since both shells print the same text.
    const auto choose = [&](const QString& key, const QString& label) {
        delegate().showPalette("/fund");
        PaletteWindow& palette = delegate().palette();
        for (int row = 0; row < palette.items().size(); ++row)
            if (palette.items()[row].sessionKey == key && palette.items()[row].label == label)
                return palette.runRow(row);
        FAIL() << label.toStdString();
    };
    // Two occurrences stand in the first line, so the second line's is the third.
    choose("shell-1", "Fund zwei");
    ASSERT_TRUE(test::waitWithEvents([&] { return terminal("shell-1")->hasSelection(); }));
    // The capital F shows that the right match was taken: the first line's occurrences read "fund"
    // and "FUND".
    EXPECT_EQ(terminal("shell-1")->selectedText(), "Fund");
    ASSERT_TRUE(terminal("shell-1")->findBar());
    EXPECT_TRUE(terminal("shell-1")->findBar()->isVisible());
    // The bar holds the query without the slash that chose the palette's mode.
    EXPECT_EQ(terminal("shell-1")->findBar()->text(), "fund");

    choose("shell-2", "fund eins FUND");
    ASSERT_TRUE(test::waitWithEvents([&] { return terminal("shell-2")->hasSelection(); }));
    EXPECT_EQ(terminal("shell-2")->selectedText(), "fund") << "occurrence 0 is the first";
}

}  // namespace
