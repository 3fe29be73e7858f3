// A start or a restart brings the windows back as the user left them, with
// the keyboard where it was: each session live in the window that showed
// it, the window worked in last in front, and what is typed from the first
// moment on in the focused tile, whose terminal logs every byte it gets.
#include "app/AppDelegate.h"
#include "model/Hotkey.h"
#include "model/SettingsDefaults.h"
#include "workspace/CellView.h"

#include "EventWait.h"
#include "LoggingShell.h"
#include "SessionsFile.h"
#include "XkbKeyboard.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace quenmar;
using quenmar::test::waitWithEvents;

namespace {

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

class ComeBack : public ::testing::Test {
protected:
    ComeBack()
    {
        fs::create_directories(home.dataFolder());
        settings.setValue("ask.quit", false);
        settings.setValue("editorCommand", "");
    }
    ~ComeBack() override { m_delegate.reset(); }

    // The application's start: its windows as stored, nothing running yet.
    AppDelegate& start()
    {
        m_delegate = std::make_unique<AppDelegate>(AppDelegate::Services{}, nullptr);
        m_delegate->keys().beep = [this] { ++beeps; };
        m_delegate->restoreWindows();
        for (MainWindowController* controller : m_delegate->windows()) {
            workspaceOf(controller->index()).beep = [this] { ++beeps; };
            EXPECT_TRUE(QTest::qWaitForWindowExposed(controller->window()));
        }
        return *m_delegate;
    }
    AppDelegate& app() { return *m_delegate; }
    void startServices() { app().startServicesWith(shell.cli()); }

    // "Neu starten" from the menu, the question switched off: the sessions
    // end and the application with them; the next one starts on the profile.
    void restart()
    {
        app().menuRestart();
        ASSERT_TRUE(waitWithEvents([&] { return app().quit().quitConfirmed(); }));
        ASSERT_TRUE(app().attachManager()->terminalKeys().isEmpty());
        m_delegate.reset();
        start();
    }

    MainWindowController& window(int index)
    {
        for (MainWindowController* controller : app().windows()) {
            if (controller->index() == index)
                return *controller;
        }
        throw std::runtime_error("no such window");
    }
    WorkspaceView& workspaceOf(int index) { return *AppDelegate::workspaceOf(window(index)); }
    QuenmarTerminalView* terminal(const QString& key) const
    {
        return m_delegate->attachManager() ? m_delegate->attachManager()->terminal(key) : nullptr;
    }
    bool ready(const QString& key) const
    {
        return waitWithEvents([&] { return terminal(key) && terminal(key)->bufferText().contains("ready"); });
    }

    // Keys as the keyboard sends them, to the window that has the keyboard.
    void type(const QString& text)
    {
        for (const QChar c : text)
            press(QKeyCombination(Qt::Key(Qt::Key_A + (c.unicode() - 'a'))));
    }
    void press(QKeyCombination combination)
    {
        app().keys().possibleKeys = [this](const QKeyEvent& event) { return us.possibleKeys(event); };
        QWidget* active = QApplication::activeWindow();
        ASSERT_TRUE(active);
        ASSERT_TRUE(us.send(active->windowHandle(), combination)) << QKeySequence(combination).toString().toStdString();
    }
    static QString name(const QWidget* widget)
    {
        return widget ? QString::fromLatin1(widget->metaObject()->className()) : QStringLiteral("nobody");
    }

    test::TempHome home;
    test::LoggingShell shell{home};
    SettingsDefaults settings{q(home.configHome() / "come-back-test.json")};
    SettingsDefaults::Redirect redirect{settings};
    const test::XkbKeyboard us{"us"};
    int beeps = 0;

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

// Two windows both show shell-2; the user brings it live into the second
// and types there. After the restart the second window is in front with
// shell-2 live in it and the keyboard in its terminal: a word typed at once,
// before the terminal runs, reaches it, and nothing reaches the first
// window's shell.
TEST_F(ComeBack, ASessionLiveInTheSecondWindowComesBackThereWithTheKeyboard)
{
    test::writeSessions(home, {"shell-1", "shell-2"});
    settings.setValue("windows.open", QVariantList{0, 1});
    settings.setValue("workspace.selected", QStringList{"shell-1", "shell-2"});
    settings.setValue("workspace.selected.2", QStringList{"shell-2"});
    start();
    startServices();
    ASSERT_TRUE(ready("shell-1") && ready("shell-2"));
    QMainWindow* second = window(1).window();
    QApplication::setActiveWindow(second);
    ASSERT_TRUE(waitWithEvents([&] { return second->isActiveWindow() && app().current() == &window(1); }));
    press(*Hotkey::currentBindings().at(HotkeyAction::focus1).linuxCombination());
    ASSERT_TRUE(waitWithEvents([&] { return QApplication::focusWidget() == terminal("shell-2"); }))
        << name(QApplication::focusWidget()).toStdString();
    type("vorher");
    ASSERT_TRUE(waitWithEvents([&] { return shell.logOf("shell-2") == "vorher"; })) << shell.logOf("shell-2").toStdString();

    restart();
    EXPECT_EQ(app().current(), &window(1));
    ASSERT_TRUE(waitWithEvents([&] { return window(1).window()->isActiveWindow(); }))
        << "in front: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle() : "none").toStdString();
    type("gleich");
    startServices();
    ASSERT_TRUE(ready("shell-1") && ready("shell-2"));
    EXPECT_EQ(terminal("shell-2")->window(), window(1).window());
    EXPECT_TRUE(workspaceOf(0).cells.value("shell-2")->state().elsewhere);
    EXPECT_TRUE(waitWithEvents([&] { return QApplication::focusWidget() == terminal("shell-2"); }))
        << name(QApplication::focusWidget()).toStdString();
    type("danach");
    EXPECT_TRUE(waitWithEvents([&] { return shell.logOf("shell-2") == "gleichdanach"; })) << shell.logOf("shell-2").toStdString();
    EXPECT_EQ(shell.logOf("shell-1"), QByteArray());
    EXPECT_EQ(beeps, 0);
}

// Typing from the moment the window shows: the keys wait for the focused
// tile's terminal while the services start and the terminal is made, then
// arrive whole and in order, followed by what is typed once it runs.
TEST_F(ComeBack, WhatIsTypedBeforeTheTerminalRunsArrivesWholeInTheFocusedTile)
{
    test::writeSessions(home, {"shell-1", "shell-2"});
    settings.setValue("workspace.selected", QStringList{"shell-1", "shell-2"});
    settings.setValue("workspace.focused", QStringLiteral("shell-2"));
    start();
    ASSERT_TRUE(waitWithEvents([&] { return window(0).window()->isActiveWindow(); }));
    EXPECT_EQ(workspaceOf(0).focused, "shell-2");
    type("start");
    startServices();
    ASSERT_EQ(terminal("shell-2"), nullptr) << "the terminal starts from the event loop";
    type("wort");
    ASSERT_TRUE(ready("shell-2"));
    type("dann");
    EXPECT_TRUE(waitWithEvents([&] { return shell.logOf("shell-2") == "startwortdann"; })) << shell.logOf("shell-2").toStdString();
    ASSERT_TRUE(ready("shell-1"));
    EXPECT_EQ(shell.logOf("shell-1"), QByteArray());
    EXPECT_EQ(beeps, 0);
}

// A focused tile whose session cannot start (its folder is gone): what was
// typed for it goes nowhere else, and one beep says so.
TEST_F(ComeBack, KeysForATileThatCannotStartAreDroppedWithABeep)
{
    const QString folder = q(home.home());
    QJsonArray list;
    for (const auto& [key, cwd] : {std::pair{"shell-1", folder}, std::pair{"shell-gone", folder + "/gone"}})
        list.append(QJsonObject{{"id", key}, {"cwd", cwd}, {"startedAt", 1.7e12}, {"sessionId", ""}, {"name", key}});
    test::writeFile(home.dataFolder() / "sessions.json", QJsonDocument(list).toJson().toStdString());
    settings.setValue("workspace.selected", QStringList{"shell-1", "shell-gone"});
    settings.setValue("workspace.focused", QStringLiteral("shell-gone"));
    start();
    ASSERT_TRUE(waitWithEvents([&] { return window(0).window()->isActiveWindow(); }));
    type("verloren");
    EXPECT_EQ(beeps, 0);
    startServices();
    ASSERT_TRUE(waitWithEvents([&] { return app().attachManager()->missingFolder().contains("shell-gone"); }));
    ASSERT_TRUE(ready("shell-1"));
    EXPECT_TRUE(waitWithEvents([&] { return beeps == 1; })) << beeps;
    press(*Hotkey::currentBindings().at(HotkeyAction::focus1).linuxCombination());
    ASSERT_TRUE(waitWithEvents([&] { return QApplication::focusWidget() == terminal("shell-1"); }));
    type("y");
    EXPECT_TRUE(waitWithEvents([&] { return shell.logOf("shell-1") == "y"; })) << shell.logOf("shell-1").toStdString();
    EXPECT_EQ(beeps, 1);
}

// The shell hotkey in a fresh profile starts in the start folder, "~/";
// the second one, in the first shell's folder as the status pass reads it,
// "~": both are one folder and so one group.
TEST_F(ComeBack, TwoShellsFromTheHotkeyInAFreshProfileAreOneGroup)
{
    start();
    startServices();
    ASSERT_TRUE(waitWithEvents([&] { return app().isReady() && window(0).window()->isActiveWindow(); }));
    const QKeyCombination newShell(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_T);
    press(newShell);
    ASSERT_TRUE(waitWithEvents([&] { return workspaceOf(0).focused.has_value(); }));
    const QString first = *workspaceOf(0).focused;
    ASSERT_TRUE(ready(first));
    QFuture<void> pass = app().sessionRegistry()->poll();
    ASSERT_TRUE(waitWithEvents([&] { return pass.isFinished() && workspaceOf(0).session(first)->cwd == QDir::homePath(); }))
        << workspaceOf(0).session(first)->cwd.toStdString();
    press(newShell);
    ASSERT_TRUE(waitWithEvents([&] { return workspaceOf(0).focused != first; }));
    const QString second = *workspaceOf(0).focused;

    ASSERT_EQ(app().store().groups().size(), 1);
    const Group& group = app().store().groups().first();
    EXPECT_EQ(group.cwd, QDir::homePath());
    EXPECT_EQ(group.sessionIds, QStringList({first, second}));
}

}  // namespace
