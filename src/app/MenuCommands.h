#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QKeyEvent;
class QMainWindow;

namespace quenmar {

class AppDelegate;
class HotkeyAction;
class WorkspaceView;

// The commands behind the main menu's items. Those that work on a window
// take the delegate's current window; with none open they do nothing (or
// beep where the user waits for an answer). Main thread only.
class MenuCommands {
public:
    explicit MenuCommands(AppDelegate& delegate);

    // Stand-ins for what other parts of the application provide; each
    // beeps until it is connected.
    std::function<void(const QString& text)> showPalette;
    std::function<void()> newEmptyGroup;
    std::function<void(HotkeyAction)> performHotkey;
    // A plain shell tile in the folder.
    std::function<void(const QString& folder)> newShell;

    // The application menu.
    void menuAbout();
    void menuStats();
    void menuExtensions();
    void menuWhatsNew();
    void menuSettings();
    void menuTemporaryInstance();
    // Hides every main window; the tray item or a second start brings them back.
    void hideApplication();
    void terminate();

    // "Datei".
    void menuNewSession();
    void menuNewSessionHere();
    void menuNewShell();
    void menuRemote();
    void menuNewGroup();
    void closeKeyWindow();
    void menuCloseSession();

    // "Bearbeiten": cut, copy and paste go to the widget with the keyboard.
    void cut();
    void copy();
    void paste();
    bool canCut() const;
    bool canCopy() const;
    bool canPaste() const;
    // Whether the item of `action` works on the focused text field alone,
    // the only kind of menu key an open panel lets act.
    bool actsOnFocusedField(const QString& action) const;
    void menuSelectAll();
    void menuSelectEverything();
    void selectWithUndo(const QStringList& ids, bool shift);
    // The find items: 1 shows the focused terminal's find bar, 2 finds the
    // next match, 3 the previous one.
    void onFindInSession(int tag);
    bool canFind() const;
    void menuFindAll();

    // "Ansicht".
    void menuLayout(const QString& rawValue);
    void menuAuto();
    void menuSidebar();
    void menuToggleGroups();
    void menuFontBigger();
    void menuFontSmaller();
    void menuFontReset();
    void menuHotkey(const QString& rawValue);
    void menuPalette();

    // "Fenster": on the active main window, else the current one.
    void minimizeWindow();
    // Maximises the window, or restores a maximised one.
    void zoomWindow();
    void showWindow(QMainWindow* window);

    // The settings overlay's apply and close handlers.
    void settingsApplied();
    void settingsClosed();
    // A key the tree hands on to the focused tile's terminal.
    void passKeyToFocusedTile(QKeyEvent* event);

    // The current main window is the active one and no overlay, sheet or
    // palette over it has the keyboard.
    bool keyboardInMainWindow() const;

    // The memory of the last selection command, for its one-step undo.
    struct SelectAllUndo {
        bool shift = false;
        QStringList before;
        std::optional<QString> focus;
        QSet<QString> after;
    };
    const std::optional<SelectAllUndo>& selectAllUndo() const { return m_selectAllUndo; }

private:
    WorkspaceView* workspace() const;
    QMainWindow* keyMainWindow() const;
    void stepFont(std::optional<double> delta);

    AppDelegate& m_delegate;
    std::optional<SelectAllUndo> m_selectAllUndo;
};

}  // namespace quenmar
