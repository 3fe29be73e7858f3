/*
 * Carries out the main menu's commands by passing each to the delegate's services, the current
 * workspace view, the focused widget or one of the replaceable callbacks. Targets are looked up at
 * the moment of the call, so a command follows the window and focus of that moment. Select-all is
 * the one command that keeps state between calls: it remembers the selection before and after
 * itself, and a repeat takes it back. Applying the settings rebuilds the menu model first, then
 * refreshes the appearance, and leaves polling and the update check to later turns of the event
 * loop.
 */
#include "app/MenuCommands.h"

#include "app/AppDelegate.h"
#include "app/MainMenu.h"
#include "app/SessionMenu.h"
#include "core/LayoutMode.h"
#include "core/Relaunch.h"
#include "model/HotkeyAction.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "settings/SettingsModel.h"
#include "settings/SettingsView.h"
#include "terminal/TerminalView.h"
#include "ui/ChildPanel.h"
#include "ui/OverlayPanel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace quenmar {

namespace {

// Whether the widget with the keyboard answers this slot ("copy()").
bool focusHasSlot(const char* signature)
{
    // The lookup covers inherited methods and needs the normalized signature with its parentheses.
    // It tells that the widget has the method, not that there is anything to act on: a line edit
    // with no selection still answers "copy()".
    const QWidget* widget = QApplication::focusWidget();
    return widget && widget->metaObject()->indexOfMethod(signature) >= 0;
}

// Both strings must name the same method: the signature finds it, while the bare name is what
// `invokeMethod` expects.
void invokeOnFocus(const char* slot, const char* signature)
{
    if (!focusHasSlot(signature)) {
        QApplication::beep();
        return;
    }
    QMetaObject::invokeMethod(QApplication::focusWidget(), slot);
}

// A text field being edited: its own select-all comes first.
bool isTextField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// The terminal with the keyboard, also while its find bar has it.
TerminalView* terminalWithKeyboard()
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* terminal = qobject_cast<TerminalView*>(widget))
            return terminal;
        // Tested after the cast, so a terminal that is itself a window still counts. Stopping here
        // keeps a dialog whose parent is a terminal from passing for that terminal.
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

}  // namespace

MenuCommands::MenuCommands(AppDelegate& delegate) : m_delegate(delegate)
{
    // The commands call these without testing them, and calling an empty std::function throws, so
    // a replacement must never be empty.
    showPalette = [](const QString&) { QApplication::beep(); };
    newEmptyGroup = [] { QApplication::beep(); };
    performHotkey = [](HotkeyAction) { QApplication::beep(); };
    newShell = [](const QString&) { QApplication::beep(); };
}

WorkspaceView* MenuCommands::workspace() const
{
    const MainWindowController* window = m_delegate.current();
    return window ? AppDelegate::workspaceOf(*window) : nullptr;
}

QMainWindow* MenuCommands::keyMainWindow() const
{
    // With several main windows open the active one wins. When a dialog or no window is active,
    // the delegate's main window stands in; it may be null, which the callers test.
    for (MainWindowController* controller : m_delegate.windows()) {
        if (controller->window() == QApplication::activeWindow())
            return controller->window();
    }
    return m_delegate.mainWindow();
}

bool MenuCommands::keyboardInMainWindow() const
{
    const MainWindowController* window = m_delegate.current();
    if (!window || QApplication::activeWindow() != window->window())
        return false;
    // Overlays, sheets and the palette are children of the window: while one
    // shows, the keyboard is theirs.
    if (const OverlayPanel* overlay = m_delegate.sheets().overlay(); overlay && overlay->isVisible())
        return false;
    const PaletteWindow* palette = m_delegate.existingPalette();
    return !palette || !palette->isVisible();
}

// ---- the application menu

void MenuCommands::menuAbout() { m_delegate.sheets().toggle(SheetPresenter::Panel::about); }
void MenuCommands::menuStats() { m_delegate.sheets().toggle(SheetPresenter::Panel::stats); }
void MenuCommands::menuExtensions() { m_delegate.sheets().toggle(SheetPresenter::Panel::extensions); }

void MenuCommands::menuWhatsNew()
{
    m_delegate.notices().showWhatsNew(Settings::appVersion(), localized("Keine Einträge gefunden."));
}

void MenuCommands::menuSettings()
{
    // The callbacks below are kept by the model and may run after this method has returned, so
    // they hold guarded pointers and test them on each call.
    QPointer<AppDelegate> owner(&m_delegate);
    auto* model = new SettingsModel;
    model->attachAccounts(m_delegate.services().accounts->accountService());
    model->attachLocalModels(&m_delegate.services().localModels->settingsAccess());
    model->onApply = [owner] {
        if (owner)
            owner->settingsApplied();
    };
    QPointer<SettingsModel> weakModel(model);
    model->onClose = [owner, weakModel] {
        if (weakModel)
            weakModel->stopRecording();
        if (owner)
            owner->settingsClosed();
    };
    // A menu item's own key is not for a shortcut; the keys of the keyboard
    // actions are, since recording one moves it.
    model->menuKeyOwner = [owner](QKeyCombination key) -> std::optional<QString> {
        if (!owner)
            return std::nullopt;
        // The items are read on each call, so a menu rebuilt while the settings are open is taken
        // into account. An item without a key never equals the pressed one.
        for (const MenuItem& item : owner->mainMenu().allItems()) {
            if (item.key == key && item.action != QLatin1StringView("menuHotkey"))
                return item.title;
        }
        return std::nullopt;
    };
    auto* view = new SettingsView(model);
    // Both callbacks given to `present` go through the model's `onClose`, so whichever runs,
    // recording stops before the overlay is dismissed.
    auto close = [weakModel] {
        if (weakModel && weakModel->onClose)
            weakModel->onClose();
    };
    m_delegate.sheets().present(view, OverlayPanel::Placement::fullWindow, true, std::nullopt, close, close);
}

void MenuCommands::menuTemporaryInstance() { openTemporaryInstance(); }

void MenuCommands::hideApplication()
{
    for (MainWindowController* controller : m_delegate.windows())
        controller->window()->hide();
}

void MenuCommands::terminate() { m_delegate.quit().requestQuit(); }

// ---- "Datei"

void MenuCommands::menuNewSession() { m_delegate.sessionActions().showNewSession(std::nullopt); }

void MenuCommands::menuNewSessionHere()
{
    const WorkspaceView* view = workspace();
    // Without a workspace, a focused session or a known folder, the command falls back to the
    // plain new-session one.
    const std::optional<Session> focused = view && view->focused ? view->session(*view->focused) : std::nullopt;
    if (focused && !focused->cwd.isEmpty())
        m_delegate.sessionActions().pickAgentAndStart(m_delegate.store().groupContaining(focused->id), focused->cwd);
    else
        menuNewSession();
}

void MenuCommands::menuNewShell()
{
    const WorkspaceView* view = workspace();
    if (!view)
        return;
    const std::optional<Session> focused = view->focused ? view->session(*view->focused) : std::nullopt;
    newShell(focused && !focused->cwd.isEmpty() ? focused->cwd : Settings::startFolder());
}

void MenuCommands::menuRemote() { showPalette(QStringLiteral("@")); }
void MenuCommands::menuNewGroup() { newEmptyGroup(); }

void MenuCommands::closeKeyWindow()
{
    // Closes whichever window is active, which can be a dialog as well as a main window.
    if (QWidget* window = QApplication::activeWindow())
        window->close();
}

void MenuCommands::menuCloseSession()
{
    const WorkspaceView* view = workspace();
    // The keyboard test keeps the key from closing a session hidden behind an open panel.
    if (!view || !view->focused || !keyboardInMainWindow()) {
        QApplication::beep();
        return;
    }
    m_delegate.sessionMenu().confirmCloseSession(*view->focused, false);
}

// ---- "Bearbeiten"

void MenuCommands::cut() { invokeOnFocus("cut", "cut()"); }
void MenuCommands::copy() { invokeOnFocus("copy", "copy()"); }
void MenuCommands::paste() { invokeOnFocus("paste", "paste()"); }
bool MenuCommands::canCut() const { return focusHasSlot("cut()"); }
bool MenuCommands::canCopy() const { return focusHasSlot("copy()"); }
bool MenuCommands::canPaste() const { return focusHasSlot("paste()"); }

bool MenuCommands::actsOnFocusedField(const QString& action) const
{
    if (action == u"cut" || action == u"copy" || action == u"paste")
        return true;
    // Select-all counts only while a text field has the keyboard, by the same test `menuSelectAll`
    // uses; elsewhere it would change the selection of sessions behind the panel.
    return action == u"menuSelectAll" && isTextField(QApplication::focusWidget());
}

void MenuCommands::menuSelectAll()
{
    if (QWidget* field = QApplication::focusWidget(); isTextField(field)) {
        QMetaObject::invokeMethod(field, "selectAll");
        return;
    }
    WorkspaceView* view = workspace();
    if (!view)
        return;
    const QSet<QString> selected(view->selected.cbegin(), view->selected.cend());
    QStringList ids;
    // One selected session brings in its whole group: with groups (a, b), (c) and (d, e) and b and
    // d selected, the result is a, b, d, e. With nothing selected the list stays empty and
    // `selectWithUndo` beeps, unless it has a step to undo.
    for (const Group& group : m_delegate.store().groups()) {
        if (std::any_of(group.sessionIds.cbegin(), group.sessionIds.cend(),
                        [&](const QString& key) { return selected.contains(key); }))
            ids += group.sessionIds;
    }
    selectWithUndo(ids, false);
}

void MenuCommands::menuSelectEverything()
{
    if (!workspace())
        return;
    QStringList ids;
    for (const Group& group : m_delegate.store().groups())
        ids += group.sessionIds;
    selectWithUndo(ids, true);
}

// Selects the sessions, or undoes the last call when the same command is repeated on an unchanged
// selection. With a selected in group (a, b), the first call selects a and b, the second returns
// to a, the third selects both again. `shift` tells the two commands apart, so select-everything
// never undoes select-all even where both give the same selection.
void MenuCommands::selectWithUndo(const QStringList& ids, bool shift)
{
    WorkspaceView* view = workspace();
    if (!view)
        return;
    // Compared as sets, so the order of selection does not matter, but one session added or
    // removed since makes the call a fresh selection.
    const QSet<QString> now(view->selected.cbegin(), view->selected.cend());
    if (m_selectAllUndo && m_selectAllUndo->shift == shift && m_selectAllUndo->after == now) {
        // The memory is emptied as it is taken, which limits the undo to one step.
        const SelectAllUndo undo = *std::exchange(m_selectAllUndo, std::nullopt);
        view->select(undo.before, false, true);
        if (undo.focus)
            view->focus(*undo.focus, true);
        return;
    }
    if (ids.isEmpty()) {
        QApplication::beep();
        return;
    }
    SelectAllUndo undo{shift, view->selected, view->focused, {}};
    view->select(ids, false, true);
    // Read back from the view rather than taken from `ids`, so the next comparison is with what
    // the view really holds.
    undo.after = QSet<QString>(view->selected.cbegin(), view->selected.cend());
    m_selectAllUndo = undo;
}

void MenuCommands::onFindInSession(int tag)
{
    TerminalView* terminal = terminalWithKeyboard();
    if (!terminal) {
        QApplication::beep();
        return;
    }
    switch (tag) {
    case 1: terminal->showFindBar(); break;
    case 2: terminal->findNext(); break;
    case 3: terminal->findPrevious(); break;
    default: break;
    }
}

bool MenuCommands::canFind() const { return terminalWithKeyboard() != nullptr; }

void MenuCommands::menuFindAll() { showPalette(QStringLiteral("/")); }

// ---- "Ansicht"

void MenuCommands::menuLayout(const QString& rawValue)
{
    // An unknown raw value gives no mode and leaves the layout as it is.
    const std::optional<LayoutMode> mode = layoutModeFromRawValue(rawValue.toStdString());
    if (WorkspaceView* view = workspace(); view && mode)
        view->setMode(*mode);
}

void MenuCommands::menuAuto()
{
    if (WorkspaceView* view = workspace())
        view->toggleAuto();
}

void MenuCommands::menuSidebar()
{
    if (MainWindowController* window = m_delegate.current())
        window->toggleSidebar();
}

void MenuCommands::menuToggleGroups()
{
    if (MainWindowController* window = m_delegate.current())
        AppDelegate::sidebarOf(*window)->toggleAllGroups();
}

// Adds the step to the stored size, or goes back to 12 when there is none: at 13, bigger gives 14
// and reset gives 12. The size is stored before the appearance is applied.
void MenuCommands::stepFont(std::optional<double> delta)
{
    // The setting keeps the size within 6 to 72.
    Settings::setTerminalFontSize(delta ? Settings::terminalFontSize() + *delta : 12.0);
    m_delegate.applyAppearance();
}

void MenuCommands::menuFontBigger() { stepFont(1.0); }
void MenuCommands::menuFontSmaller() { stepFont(-1.0); }
void MenuCommands::menuFontReset() { stepFont(std::nullopt); }

void MenuCommands::menuHotkey(const QString& rawValue)
{
    if (const std::optional<HotkeyAction> action = HotkeyAction::fromRawValue(rawValue))
        performHotkey(*action);
}

void MenuCommands::menuPalette() { showPalette(QString()); }

// ---- "Fenster"

void MenuCommands::minimizeWindow()
{
    if (QMainWindow* window = keyMainWindow())
        window->showMinimized();
}

void MenuCommands::zoomWindow()
{
    QMainWindow* window = keyMainWindow();
    if (!window)
        return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

// The window must not be null. Restoring covers a minimised window, `show` one hidden by
// `hideApplication`.
void MenuCommands::showWindow(QMainWindow* window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- the settings overlay and the tree

void MenuCommands::settingsApplied()
{
    m_delegate.mainMenu().rebuild();
    m_delegate.applyAppearance();
    QPointer<AppDelegate> owner(&m_delegate);
    // A zero timer runs once control is back in the event loop, after the apply handler has
    // finished. The registry may be absent, so it is tested then.
    QTimer::singleShot(0, &m_delegate, [owner] {
        if (owner && owner->sessionRegistry())
            owner->sessionRegistry()->poll();
    });
    QTimer::singleShot(0, &m_delegate, [owner] {
        if (owner)
            owner->updates().check();
    });
}

void MenuCommands::settingsClosed() { m_delegate.sheets().dismiss(); }

void MenuCommands::passKeyToFocusedTile(QKeyEvent* event)
{
    WorkspaceView* view = workspace();
    if (!view || !view->focused) {
        QApplication::beep();
        return;
    }
    const QString key = *view->focused;
    // Focus moves first, since the test below accepts only a terminal that holds its window's
    // focus. The key is a copy because focusing may change `view->focused`.
    view->focus(key, true);
    TerminalView* terminal = m_delegate.attachManager() ? m_delegate.attachManager()->terminal(key) : nullptr;
    if (!terminal || terminal->window()->focusWidget() != terminal) {
        QApplication::beep();
        return;
    }
    // Delivered synchronously; the event still belongs to the caller.
    QCoreApplication::sendEvent(terminal, event);
}

}  // namespace quenmar
