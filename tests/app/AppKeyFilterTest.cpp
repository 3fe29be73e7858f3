// The one key filter against real terminals: a shell in raw mode logs every
// byte it gets, while keys arrive as X11 or Wayland deliver them under a US
// or a German layout, shortcut override first.
#include "app/AppDelegate.h"
#include "model/SettingsDefaults.h"
#include "ui/OverlayPanel.h"

#include "EventWait.h"
#include "SessionsFile.h"
#include "XkbKeyboard.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QWheelEvent>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace quenmar;

namespace {

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

class Keys : public ::testing::Test {
protected:
    Keys()
    {
        fs::create_directories(home.dataFolder());
        fs::create_directories(home.home() / "logs");
        // The terminal's child: raw mode, then every byte into a file of
        // its session's own.
        const fs::path script = home.home() / "rawlog";
        test::writeFile(script, "#!/bin/sh\nstty raw -echo\nprintf 'ready\\n'\n"
                                "exec cat > \"$KEYLOG/$QUENMAR_SESSION_KEY\"\n");
        ::chmod(script.c_str(), 0755);
        settings.setValue("editorCommand", "");
    }

    AppDelegate& delegate()
    {
        if (!m_delegate) {
            m_delegate = std::make_unique<AppDelegate>(AppDelegate::Services{}, nullptr);
            m_delegate->keys().beep = [this] { ++beeps; };
        }
        return *m_delegate;
    }

    void writeSessions(const QStringList& keys) const { test::writeSessions(home, keys); }

    // Two shown tiles whose terminals log their input; the first has the keyboard.
    void startLoggingTiles()
    {
        writeSessions({"shell-1", "shell-2"});
        settings.setValue("workspace.selected", QStringList{"shell-1", "shell-2"});
        delegate().restoreWindows();
        delegate().startServicesWith(ClaudeCLI(QStringLiteral("/bin/false"),
                                               {{"SHELL", q(home.home() / "rawlog")},
                                                {"PATH", qEnvironmentVariable("PATH")},
                                                {"HOME", q(home.home())},
                                                {"KEYLOG", q(home.home() / "logs")}}));
        AttachManager& attach = *delegate().attachManager();
        ASSERT_TRUE(test::waitWithEvents([&] { return attach.terminalKeys().size() == 2; }));
        for (const QString& key : attach.terminalKeys())
            ASSERT_TRUE(test::waitWithEvents([&] { return attach.terminal(key)->bufferText().contains("ready"); }));
        QMainWindow* window = delegate().mainWindow();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(test::waitWithEvents([&] { return window->isActiveWindow(); }));
        giveKeyboardTo("shell-1");
    }

    WorkspaceView& workspace() { return *AppDelegate::workspaceOf(*delegate().current()); }
    QuenmarTerminalView* terminal(const QString& key) { return delegate().attachManager()->terminal(key); }

    void giveKeyboardTo(const QString& key)
    {
        workspace().focus(key, true);
        ASSERT_TRUE(test::waitWithEvents([&] { return QApplication::focusWidget() == terminal(key); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    }

    QByteArray logOf(const QString& key) const
    {
        QFile file(q(home.home() / "logs" / key.toStdString()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The key event the layout sends for the physical key of `combination`.
    QKeyEvent keyEvent(const test::XkbKeyboard& keyboard, QKeyCombination combination)
    {
        delegate().keys().possibleKeys = [&keyboard](const QKeyEvent& event) { return keyboard.possibleKeys(event); };
        const auto sent = keyboard.press(combination);
        if (!sent)
            return QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier);
        return QKeyEvent(QEvent::KeyPress, sent->key, sent->modifiers, sent->scanCode, sent->keysym, 0, sent->text);
    }

    // Presses and releases the physical key as the layout sends it.
    void press(const test::XkbKeyboard& keyboard, QKeyCombination combination)
    {
        delegate().keys().possibleKeys = [&keyboard](const QKeyEvent& event) { return keyboard.possibleKeys(event); };
        ASSERT_TRUE(keyboard.send(delegate().mainWindow()->windowHandle(), combination))
            << QKeySequence(combination).toString().toStdString();
    }

    test::TempHome home;
    SettingsDefaults settings{q(home.configHome() / "keys-test.json")};
    SettingsDefaults::Redirect redirect{settings};
    int beeps = 0;

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

// Brings the window back to the state every key starts from.
void resetWindow(AppDelegate& delegate, WorkspaceView& workspace)
{
    delegate.sheets().dismiss();
    if (PaletteWindow* palette = delegate.existingPalette(); palette && palette->isVisible())
        palette->dismiss(false);
    delegate.keys().endPreview(false);
    workspace.sync = false;
    workspace.zen = false;
    workspace.select({"shell-1", "shell-2"}, false, false);
    // Dialogs of their own (the folder choice) go, the window comes back.
    QMainWindow* window = delegate.mainWindow();
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && !qobject_cast<QMenu*>(other))
            other->close();
    }
    window->showNormal();
    QApplication::setActiveWindow(window);
}

TEST_F(Keys, EveryHotkeyRunsItsActionAndNoneReachesTheTerminal)
{
    startLoggingTiles();
    QList<HotkeyAction> performed;
    delegate().keys().onHotkey = [&](HotkeyAction action) { performed.append(action); };
    // Closing a tile would end the logging terminal.
    workspace().onCloseSession = [](const QString&, bool) {};

    for (const char* layout : {"us", "de"}) {
        const test::XkbKeyboard keyboard(layout);
        for (const auto& [action, binding] : Hotkey::currentBindings()) {
            if (binding.isEmpty())
                continue;
            SCOPED_TRACE(std::string(layout) + " " + action.rawValue().toStdString());
            resetWindow(delegate(), workspace());
            giveKeyboardTo("shell-1");
            performed.clear();
            press(keyboard, *binding.linuxCombination());
            EXPECT_EQ(performed, QList<HotkeyAction>{action});
        }
    }

    // Every key the menus show, the keyboard actions' items aside (their
    // keys are the hotkeys above). Three would take the window away from
    // under the test; for them the layouts' keys only have to find the item.
    const QStringList windowAway{"closeKeyWindow", "menuNewWindow", "minimizeWindow"};
    QStringList reached;
    delegate().keys().onMenuKey = [&](const MenuItem& item) { reached.append(item.action); };
    QApplication::clipboard()->clear();
    for (const char* layout : {"us", "de"}) {
        const test::XkbKeyboard keyboard(layout);
        for (const MenuItem& item : delegate().mainMenu().allItems()) {
            if (!item.key || item.action == QLatin1StringView("menuHotkey"))
                continue;
            SCOPED_TRACE(std::string(layout) + " " + item.action.toStdString());
            resetWindow(delegate(), workspace());
            giveKeyboardTo("shell-1");
            if (windowAway.contains(item.action)) {
                EXPECT_TRUE(delegate().keys().combinations(keyEvent(keyboard, *item.key)).contains(*item.key));
                continue;
            }
            reached.clear();
            performed.clear();
            press(keyboard, *item.key);
            // ⌘Return is the key filter's own; the menu shows it too.
            if (item.action == QLatin1StringView("menuNewSessionHere"))
                EXPECT_TRUE(reached.isEmpty());
            else
                EXPECT_EQ(reached, QStringList{item.action});
        }
    }

    // "Fortsetzen" is disabled while the session runs; its key still never
    // reaches the terminal as Ctrl+R.
    resetWindow(delegate(), workspace());
    giveKeyboardTo("shell-1");
    const test::XkbKeyboard us("us");
    reached.clear();
    press(us, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R));
    EXPECT_EQ(reached, QStringList{"menuContextResume"});
    ASSERT_TRUE(terminal("shell-1")->isProcessRunning());

    // Escape with an overlay open reaches the overlay, even from a terminal.
    resetWindow(delegate(), workspace());
    int cancels = 0;
    delegate().sheets().present(new QLabel("?"), OverlayPanel::Placement::centered, true, std::nullopt,
                                [&] { ++cancels; });
    giveKeyboardTo("shell-1");
    press(us, QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(cancels, 1);
    delegate().sheets().dismiss();

    // The terminal's own keys go through untouched; what arrives first is
    // their bytes, so nothing of the keys above reached the terminal.
    giveKeyboardTo("shell-1");
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_R, Qt::Key_W, Qt::Key_L})
        press(us, QKeyCombination(Qt::ControlModifier, key));
    ASSERT_TRUE(test::waitWithEvents([&] { return logOf("shell-1").size() >= 4; }));
    EXPECT_EQ(logOf("shell-1").toHex(' '), QByteArray("03 12 17 0c"));
    EXPECT_EQ(logOf("shell-2"), QByteArray());
}

// With the palette open the keyboard is not in the main window: "Session
// schließen" only beeps.
TEST_F(Keys, ThePaletteKeepsTheKeyboardFromTheMainWindow)
{
    startLoggingTiles();
    delegate().showPalette("");
    ASSERT_TRUE(delegate().palette().isVisible());
    int questions = 0;
    delegate().keys().onMenuKey = [&](const MenuItem& item) { questions += item.action == "menuCloseSession"; };
    const test::XkbKeyboard us("us");
    press(us, *MainMenu::menuKey("menuCloseSession"));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(delegate().sheets().overlay(), nullptr) << "no close question";
    EXPECT_TRUE(terminal("shell-1")->isProcessRunning());
}

TEST_F(Keys, TypingWithSyncOnReachesEveryShownTerminal)
{
    startLoggingTiles();
    workspace().sync = true;
    workspace().applyFocus();
    giveKeyboardTo("shell-1");
    const test::XkbKeyboard german("de");
    press(german, QKeyCombination(Qt::Key_A));
    press(german, QKeyCombination(Qt::Key_Left));
    press(german, QKeyCombination(Qt::AltModifier, Qt::Key_X));
    for (const QString& key : {QStringLiteral("shell-1"), QStringLiteral("shell-2")}) {
        ASSERT_TRUE(test::waitWithEvents([&] { return logOf(key).size() >= 6; })) << key.toStdString();
        EXPECT_EQ(logOf(key), QByteArray("a\x1b[D\x1bx")) << key.toStdString();
    }
}

}  // namespace

namespace {

void clickInto(QWidget* widget)
{
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST_F(Keys, AClickIntoATerminalMarksItsSessionSeen)
{
    startLoggingTiles();
    delegate().attention().setUnseen({"shell-2"});
    clickInto(terminal("shell-1")->viewport());
    EXPECT_EQ(delegate().attention().unseen(), QSet<QString>{"shell-2"});
    clickInto(terminal("shell-2")->viewport());
    EXPECT_TRUE(delegate().attention().unseen().isEmpty());
}

}  // namespace
