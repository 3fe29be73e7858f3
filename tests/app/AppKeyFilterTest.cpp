// The one key filter against real terminals: a shell in raw mode logs every
// byte it gets, while keys arrive as X11 or Wayland deliver them under a US
// or a German layout, shortcut override first.
#include "app/AppDelegate.h"
#include "model/SettingsDefaults.h"
#include "sidebar/SidebarView.h"
#include "ui/AboutView.h"
#include "ui/DialogFootBar.h"
#include "ui/FilterBar.h"
#include "ui/ListFilter.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/ThinSplitView.h"

#include "EventWait.h"
#include "LoggingShell.h"
#include "SessionsFile.h"
#include "XkbKeyboard.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QMenu>
#include <QMenuBar>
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
        delegate().startServicesWith(shell.cli());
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

    QByteArray logOf(const QString& key) const { return shell.logOf(key); }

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
    test::LoggingShell shell{home};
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

// What the window under an open panel shows and does; no key pressed in the
// panel may change it.
struct WindowState {
    LayoutMode mode;
    QStringList selected;
    std::optional<QString> focused, preview;
    bool zen, sync, autoMode, tree;
    qsizetype windows;
    bool operator==(const WindowState&) const = default;
};

void PrintTo(const WindowState& state, std::ostream* out)
{
    *out << rawValue(state.mode) << " selected " << state.selected.join(u',').toStdString() << " focused "
         << state.focused.value_or(u"-"_qs).toStdString() << " preview " << state.preview.value_or(u"-"_qs).toStdString()
         << (state.zen ? " zen" : "") << (state.sync ? " sync" : "") << (state.autoMode ? " auto" : "")
         << (state.tree ? " tree" : " no tree") << " windows " << state.windows;
}

WindowState stateOf(AppDelegate& delegate)
{
    MainWindowController& controller = *delegate.current();
    const WorkspaceView& ws = *AppDelegate::workspaceOf(controller);
    return {ws.mode, ws.selected, ws.focused, ws.preview, ws.zen, ws.sync, ws.autoMode,
            controller.split()->holds(controller.leftColumn()), delegate.windows().size()};
}

// Every panel the window shows over its content, each with the key that
// closes it (its own toggle), if any, and how it closes by its own action
// where that leaves the keyboard to go back: its primary key or button.
struct PanelOpener {
    const char* name;
    std::function<void(AppDelegate&)> open;
    std::optional<HotkeyAction> ownToggle;
    std::function<void(AppDelegate&)> ownAction = {};
    // Where typing goes once it is open: "/" opens a filter first.
    bool slashForField = false;
};

void pressReturn(AppDelegate& delegate)
{
    const test::XkbKeyboard us("us");
    ASSERT_TRUE(us.send(delegate.mainWindow()->windowHandle(), QKeyCombination(Qt::Key_Return)));
}

QList<PanelOpener> panelOpeners()
{
    const auto done = [](AppDelegate& d) {
        OverlayScroll* scroll = d.sheets().overlay()->scroll();
        ASSERT_TRUE(test::waitWithEvents([&] { return scroll->footBar(); }));
        QAbstractButton* button = scroll->footBar()->button();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };
    return {
        {"palette", [](AppDelegate& d) { d.showPalette(""); }, std::nullopt},
        {"new session", [](AppDelegate& d) { d.showNewSession(std::nullopt); }, std::nullopt},
        {"quick start", [](AppDelegate& d) { d.sessionActions().showQuickStart(); }, std::nullopt},
        {"rename", [](AppDelegate& d) { d.sessionActions().renameSession("shell-1"); }, std::nullopt, pressReturn},
        {"group", [](AppDelegate& d) { d.sessionActions().showEditGroup(d.store().groups().first().id); }, std::nullopt,
         pressReturn},
        {"settings", [](AppDelegate& d) { d.menuCommands().menuSettings(); }, std::nullopt, done, true},
        {"question", [](AppDelegate& d) { d.sheets().confirm("?", "", "OK", false, false, std::nullopt, [] {}); },
         std::nullopt, pressReturn},
        {"help", [](AppDelegate& d) { d.sheets().toggle(SheetPresenter::Panel::about); }, HotkeyAction::showHelp,
         pressReturn, true},
        {"statistics", [](AppDelegate& d) { d.sheets().toggle(SheetPresenter::Panel::stats); }, HotkeyAction::showStats,
         pressReturn},
    };
}

// The panel on screen over the window: an overlay or the palette.
QWidget* shownPanel(AppDelegate& delegate)
{
    if (OverlayPanel* overlay = delegate.sheets().overlay(); overlay && overlay->isVisible())
        return overlay;
    if (PaletteWindow* palette = delegate.existingPalette(); palette && palette->isVisible())
        return palette;
    return nullptr;
}

// Opens the panel and waits until it has the keyboard: the panel, or none.
QWidget* openPanel(AppDelegate& delegate, const PanelOpener& opener)
{
    opener.open(delegate);
    QWidget* panel = shownPanel(delegate);
    if (!panel || !test::waitWithEvents([&] { return panel->isAncestorOf(QApplication::focusWidget()); }))
        return nullptr;
    return panel;
}

// While a panel is open only its own keys act: a hotkey or a menu key
// pressed in it changes nothing in the window under it, and none of it
// reaches a terminal. The panels' Escape and Return (also with modifiers)
// are theirs.
TEST_F(Keys, NoKeyActsBehindAnOpenPanel)
{
    startLoggingTiles();
    QApplication::clipboard()->clear();
    workspace().onCloseSession = [](const QString&, bool) {};
    QList<QKeyCombination> keys;
    for (const auto& [action, binding] : Hotkey::currentBindings())
        if (const auto combination = binding.linuxCombination())
            keys.append(*combination);
    for (const MenuItem& item : delegate().mainMenu().allItems())
        if (item.key && !keys.contains(*item.key))
            keys.append(*item.key);
    ASSERT_GT(keys.size(), 60);
    QStringList acted;
    delegate().keys().onHotkey = [&](HotkeyAction action) { acted.append(action.rawValue()); };
    delegate().keys().onMenuKey = [&](const MenuItem& item) {
        if (!delegate().menuCommands().actsOnFocusedField(item.action))
            acted.append(item.action);
    };
    const test::XkbKeyboard us("us");
    for (const PanelOpener& opener : panelOpeners()) {
        SCOPED_TRACE(opener.name);
        resetWindow(delegate(), workspace());
        giveKeyboardTo("shell-1");
        QWidget* panel = openPanel(delegate(), opener);
        ASSERT_TRUE(panel);
        const WindowState before = stateOf(delegate());
        for (const QKeyCombination key : keys) {
            // Only plain Escape cancels; Ctrl+Alt+Shift+Esc, closing the
            // focused tile, leaves the panel as it is.
            if (key == QKeyCombination(Qt::Key_Escape) || key.key() == Qt::Key_Return ||
                (opener.ownToggle && Hotkey::currentBindings().at(*opener.ownToggle).linuxCombination() == key))
                continue;
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            acted.clear();
            press(us, key);
            EXPECT_EQ(acted, QStringList());
            ASSERT_EQ(shownPanel(delegate()), panel);
            EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == panel);
            EXPECT_EQ(stateOf(delegate()), before);
        }
        // The panel's own toggle closes it.
        if (opener.ownToggle) {
            press(us, *Hotkey::currentBindings().at(*opener.ownToggle).linuxCombination());
            EXPECT_EQ(shownPanel(delegate()), nullptr);
        }
    }
    // What a terminal got arrives in order: a key typed into each now is
    // the first and only thing either ever got.
    resetWindow(delegate(), workspace());
    for (const QString& key : {QStringLiteral("shell-1"), QStringLiteral("shell-2")}) {
        giveKeyboardTo(key);
        press(us, QKeyCombination(Qt::Key_Z));
        ASSERT_TRUE(test::waitWithEvents([&] { return !logOf(key).isEmpty(); }));
        EXPECT_EQ(logOf(key), QByteArray("z")) << key.toStdString();
    }
}

// A terminal that took the keyboard while a panel is open (a session
// started from outside) gets no key: the first one goes nowhere and brings
// the keyboard back to the panel.
TEST_F(Keys, ATerminalUnderAPanelGetsNoKey)
{
    startLoggingTiles();
    delegate().showNewSession(std::nullopt);
    QWidget* panel = shownPanel(delegate());
    ASSERT_TRUE(panel);
    giveKeyboardTo("shell-1");
    const test::XkbKeyboard us("us");
    press(us, QKeyCombination(Qt::Key_X));
    press(us, QKeyCombination(Qt::AltModifier, Qt::Key_Right));
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == panel);
    EXPECT_EQ(shownPanel(delegate()), panel);
    EXPECT_EQ(workspace().focused, "shell-1");
    // Escape still reaches the panel.
    press(us, QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(shownPanel(delegate()), nullptr);
    giveKeyboardTo("shell-1");
    press(us, QKeyCombination(Qt::Key_Y));
    ASSERT_TRUE(test::waitWithEvents([&] { return !logOf("shell-1").isEmpty(); }));
    EXPECT_EQ(logOf("shell-1"), QByteArray("y"));
}

// However a panel closes (Escape, its own toggle, its own action), the
// keyboard is back where it was: every byte typed before and after reaches
// the shell that had it, and the tree gets the keyboard back as well.
TEST_F(Keys, ClosingAPanelGivesTheKeyboardBack)
{
    startLoggingTiles();
    const test::XkbKeyboard us("us");
    QByteArray typed;
    char next = 'a';
    const auto typeOne = [&] {
        press(us, QKeyCombination(Qt::Key(Qt::Key_A + (next - 'a'))));
        typed += next;
        next = next == 'z' ? 'a' : char(next + 1);
    };
    for (const PanelOpener& opener : panelOpeners()) {
        QList<std::pair<const char*, std::function<void()>>> closings{
            {"Escape", [&] { press(us, QKeyCombination(Qt::Key_Escape)); }}};
        if (opener.ownToggle)
            closings.append({"its toggle", [&] {
                                 press(us, *Hotkey::currentBindings().at(*opener.ownToggle).linuxCombination());
                             }});
        if (opener.ownAction)
            closings.append({"its own action", [&] { opener.ownAction(delegate()); }});
        for (const auto& [how, close] : closings) {
            SCOPED_TRACE(std::string(opener.name) + ", " + how);
            resetWindow(delegate(), workspace());
            giveKeyboardTo("shell-1");
            typeOne();
            QWidget* panel = openPanel(delegate(), opener);
            ASSERT_TRUE(panel);
            close();
            ASSERT_EQ(shownPanel(delegate()), nullptr);
            EXPECT_EQ(QApplication::focusWidget(), terminal("shell-1"));
            typeOne();
            ASSERT_TRUE(test::waitWithEvents([&] { return logOf("shell-1").size() >= typed.size(); }));
            ASSERT_EQ(logOf("shell-1"), typed);
        }
    }
    EXPECT_EQ(logOf("shell-2"), QByteArray());

    // The tree had the keyboard: it has it again.
    QWidget* tree = delegate().current()->sidebar();
    for (const PanelOpener& opener : panelOpeners()) {
        SCOPED_TRACE(std::string(opener.name) + ", from the tree");
        resetWindow(delegate(), workspace());
        delegate().keys().focusSidebar();
        ASSERT_EQ(QApplication::focusWidget(), tree);
        QWidget* panel = openPanel(delegate(), opener);
        ASSERT_TRUE(panel);
        press(us, QKeyCombination(Qt::Key_Escape));
        ASSERT_EQ(shownPanel(delegate()), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), tree);
    }
    EXPECT_EQ(logOf("shell-1"), typed);
}

// The tree hidden while it has the keyboard, from the "Ansicht" menu opened
// with the pointer or by the item's key: the keyboard goes back to the
// focused tile, and the next key typed reaches its shell.
TEST_F(Keys, HidingTheTreeWithTheKeyboardInItGivesTheKeyboardToTheTile)
{
    startLoggingTiles();
    // The second tile: Qt would hand the keyboard on to the first.
    giveKeyboardTo("shell-2");
    const test::XkbKeyboard us("us");
    QMainWindow* window = delegate().mainWindow();
    QWidget* tree = delegate().current()->sidebar();
    const auto byPointer = [&] {
        QMenuBar* bar = window->menuBar();
        QAction* view = bar->actions().at(3);
        const QPoint title = bar->actionGeometry(view).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, title);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, title);
        ASSERT_TRUE(test::waitWithEvents([&] { return QApplication::activePopupWidget() == view->menu(); }));
        QAction* item = nullptr;
        for (QAction* action : view->menu()->actions()) {
            if (action->text().startsWith(u"Baum ein/aus"))
                item = action;
        }
        ASSERT_TRUE(item);
        const QPoint at = view->menu()->actionGeometry(item).center();
        QTest::mousePress(view->menu(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->menu(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(test::waitWithEvents([] { return !QApplication::activePopupWidget(); }));
        // Without a window system the window is not made active again when
        // the menu closes.
        QApplication::setActiveWindow(window);
    };
    const auto byKey = [&] { press(us, QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_B)); };
    const struct {
        const char* how;
        std::function<void()> hide;
        Qt::Key next;
    } ways[] = {{"key", byKey, Qt::Key_K}, {"pointer", byPointer, Qt::Key_P}};
    QByteArray typed;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        press(us, *Hotkey::currentBindings().at(HotkeyAction::focusSidebar).linuxCombination());
        ASSERT_EQ(QApplication::focusWidget(), tree);
        way.hide();
        ASSERT_FALSE(tree->isVisible());
        ASSERT_TRUE(test::waitWithEvents([&] { return window->isActiveWindow(); }));
        EXPECT_EQ(QApplication::focusWidget(), terminal("shell-2"))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nobody");
        press(us, QKeyCombination(way.next));
        typed += char('a' + (way.next - Qt::Key_A));
        EXPECT_TRUE(test::waitWithEvents([&] { return logOf("shell-2") == typed; })) << logOf("shell-2").toStdString();
    }
    EXPECT_EQ(logOf("shell-1"), QByteArray());
}

// In a panel's text field no application hotkey types its character
// (Alt+Z is no "z") or acts behind the panel, under either layout; the
// panel stays open, Ctrl+Alt+Shift+Esc included.
TEST_F(Keys, AHotkeyInAPanelsFieldTypesNothing)
{
    startLoggingTiles();
    workspace().onCloseSession = [](const QString&, bool) {};
    QStringList acted;
    delegate().keys().onHotkey = [&](HotkeyAction action) { acted.append(action.rawValue()); };
    const test::XkbKeyboard us("us");
    for (const char* layout : {"us", "de"}) {
        const test::XkbKeyboard keyboard(layout);
        for (const PanelOpener& opener : panelOpeners()) {
            if (QStringList{"question", "statistics"}.contains(QLatin1StringView(opener.name)))
                continue;  // no field
            SCOPED_TRACE(std::string(layout) + " " + opener.name);
            resetWindow(delegate(), workspace());
            giveKeyboardTo("shell-1");
            QWidget* panel = openPanel(delegate(), opener);
            ASSERT_TRUE(panel);
            if (opener.slashForField)
                press(us, QKeyCombination(Qt::Key_Slash));
            // A sheet's field takes the keyboard once it is shown.
            ASSERT_TRUE(test::waitWithEvents([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
            auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_TRUE(panel->isAncestorOf(field));
            press(keyboard, QKeyCombination(Qt::Key_X));
            const QString text = field->text();
            ASSERT_TRUE(text.endsWith(u'x')) << text.toStdString();
            for (const auto& [action, binding] : Hotkey::currentBindings()) {
                const auto combination = binding.linuxCombination();
                if (!combination || action == opener.ownToggle)
                    continue;
                SCOPED_TRACE(action.rawValue().toStdString());
                acted.clear();
                press(keyboard, *combination);
                EXPECT_EQ(field->text(), text);
                EXPECT_EQ(acted, QStringList());
                ASSERT_EQ(shownPanel(delegate()), panel);
            }
        }
    }
    EXPECT_EQ(logOf("shell-1"), QByteArray());
}

// The help scrolls by key from wherever the keyboard is in it, and Escape
// in its filter first empties and closes the filter, then the help.
TEST_F(Keys, TheHelpScrollsByKeyAndEscapeEndsItsSearchFirst)
{
    startLoggingTiles();
    delegate().mainWindow()->resize(1000, 560);
    const test::XkbKeyboard us("us");
    const QKeyCombination helpKey = *Hotkey::currentBindings().at(HotkeyAction::showHelp).linuxCombination();
    press(us, helpKey);
    OverlayPanel* overlay = delegate().sheets().overlay();
    ASSERT_TRUE(overlay && delegate().sheets().openPanel() == SheetPresenter::Panel::about);
    QScrollBar* bar = overlay->scroll()->scrollPart()->verticalScrollBar();
    ASSERT_TRUE(test::waitWithEvents([&] { return bar->maximum() > bar->pageStep(); }));
    const auto after = [&](Qt::Key key) {
        press(us, QKeyCombination(key));
        return bar->value();
    };
    EXPECT_EQ(after(Qt::Key_Down), bar->singleStep());
    EXPECT_EQ(after(Qt::Key_PageDown), bar->singleStep() + bar->pageStep());
    EXPECT_EQ(after(Qt::Key_Up), bar->pageStep());
    EXPECT_EQ(after(Qt::Key_End), bar->maximum());
    EXPECT_EQ(after(Qt::Key_PageUp), bar->maximum() - bar->pageStep());
    EXPECT_EQ(after(Qt::Key_Home), 0);
    // Tab goes through the links, each brought into view.
    QList<QWidget*> stops;
    for (int i = 0; i < 2; ++i) {
        bar->setValue(bar->maximum());
        press(us, QKeyCombination(Qt::Key_Tab));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && overlay->isAncestorOf(focus));
        EXPECT_TRUE(qobject_cast<QLabel*>(focus)) << focus->metaObject()->className() << " "
                                                  << focus->objectName().toStdString() << " " << bar->value();
        QWidget* viewport = overlay->scroll()->scrollPart()->viewport();
        const int top = focus->mapTo(viewport, QPoint()).y();
        EXPECT_TRUE(top >= 0 && top + focus->height() <= viewport->height()) << top;
        stops.append(focus);
    }
    EXPECT_NE(stops[0], stops[1]);
    // The keys scroll from a link as well.
    EXPECT_EQ(after(Qt::Key_End), bar->maximum());

    auto* about = qobject_cast<AboutView*>(overlay->scroll()->content());
    ASSERT_TRUE(about);
    press(us, QKeyCombination(Qt::Key_Slash));
    ASSERT_EQ(QApplication::focusWidget(), about->filterBar().field());
    for (const Qt::Key key : {Qt::Key_K, Qt::Key_A, Qt::Key_C, Qt::Key_H, Qt::Key_E, Qt::Key_L})
        press(us, QKeyCombination(key));
    EXPECT_EQ(about->filter().query(), "kachel");
    EXPECT_GT(about->filterBar().hits(), 0);
    press(us, QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(delegate().sheets().overlay(), overlay) << "the first Escape ends the search";
    EXPECT_FALSE(about->filter().isOpen());
    EXPECT_EQ(about->filter().query(), QString());
    EXPECT_EQ(about->filterBar().field()->text(), QString());
    press(us, QKeyCombination(Qt::Key_Escape));
    EXPECT_EQ(delegate().sheets().overlay(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), terminal("shell-1"));
    EXPECT_EQ(logOf("shell-1"), QByteArray());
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

// Escape while a session is dragged in the tree, the keyboard in a tile:
// the release used to move the session all the same. Now the drag ends at
// the key, the release moves nothing, and the terminal gets no Escape.
TEST_F(Keys, EscapeDuringADragInTheTreeCancelsIt)
{
    startLoggingTiles();
    SidebarView& tree = *AppDelegate::sidebarOf(*delegate().current());
    const auto rowOf = [&](const QString& key) {
        for (int i = 0; i < tree.rows().size(); ++i)
            if (tree.rows()[i].session && tree.rows()[i].session->id == key)
                return i;
        return -1;
    };
    const auto order = [&] { return delegate().store().groups().first().sessionIds; };
    const QStringList before = order();
    ASSERT_EQ(before.size(), 2);
    for (const auto& [from, to] : {std::pair{before[0], before[1]}, std::pair{before[1], before[0]}}) {
        SCOPED_TRACE(from.toStdString());
        const QPoint start = tree.rowRect(rowOf(from)).center().toPoint();
        const QPoint end = tree.rowRect(rowOf(to)).center().toPoint();
        QTest::mousePress(&tree, Qt::LeftButton, {}, start);
        QTest::mouseMove(&tree, start + QPoint(0, 6));
        QTest::mouseMove(&tree, end);
        ASSERT_TRUE(tree.dragging);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(tree.dragging);
        EXPECT_FALSE(tree.dropTarget);
        QTest::mouseRelease(&tree, Qt::LeftButton, {}, end);
        QApplication::processEvents();
        EXPECT_EQ(order(), before);
        // The next drag is a drag as ever.
        QTest::mousePress(&tree, Qt::LeftButton, {}, start);
        QTest::mouseMove(&tree, start + QPoint(0, 6));
        EXPECT_TRUE(tree.dragging);
        QTest::mouseRelease(&tree, Qt::LeftButton, {}, start);
    }
    EXPECT_FALSE(logOf("shell-1").contains('\x1b')) << logOf("shell-1").toStdString();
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
