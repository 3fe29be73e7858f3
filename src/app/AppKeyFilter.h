#pragma once

#include "app/MenuItem.h"
#include "model/HotkeyAction.h"

#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace quenmar {

class AppDelegate;
class ChildPanel;
class MainWindowController;
class QuenmarTerminalView;

// The one place that decides what a key does, whichever widget has the
// keyboard, a terminal included: an application-wide filter that sees every
// key press (and the shortcut override before it) first. It runs the
// application's own steps (a panel's closing key, Escape for an overlay,
// the preview keys, the hotkeys, ⌘Return, typing into synchronised tiles),
// then the menus' keys, and only then lets the key go on. It also watches
// left clicks into terminals (a click marks the session seen) and the wheel
// (sideways scrolling of the tile strip, the terminal font size).
class AppKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit AppKeyFilter(AppDelegate& delegate, QObject* parent = nullptr);
    ~AppKeyFilter() override;

    // From the restore of the windows to the end of the process.
    void install();

    // The key steps; true when the key was taken.
    bool handleKey(QKeyEvent& event, QWidget* target);
    void performHotkey(HotkeyAction action);
    void previewStep(int direction);
    void endPreview(bool commit);
    void focusSidebar();
    void focusWorkspace();
    void newSessionHere();
    void mirrorTyping(QKeyEvent& event, QWidget* target);
    // True when the wheel event was taken.
    bool handleWheel(QWheelEvent& event, QWidget* target);
    // One step of ⌘-scrolling: `delta` in the wheel's lines, or in pixels
    // when `precise`.
    void scrollFont(double delta, bool precise);
    void handleClick(QWidget* target);

    // The key combinations a key event can stand for: as sent, and as the
    // physical key reads without Shift (Ctrl+Shift+1 sends "!").
    QList<QKeyCombination> combinations(const QKeyEvent& event) const;
    // The hotkey action a key event stands for under the current bindings.
    std::optional<HotkeyAction> hotkeyFor(const QKeyEvent& event) const;
    // The main window a widget lies in, none for a panel over it.
    MainWindowController* mainWindowOf(const QWidget* widget) const;
    // A panel (overlay, sheet, palette) shown over the main window a widget
    // lies in.
    ChildPanel* panelOver(const QWidget* widget) const;

    double fontScrollAccum = 0;
    QPointer<QWidget> previewResponder;

    // The platform's reading of a key event under the active keyboard layout.
    std::function<QList<int>(const QKeyEvent&)> possibleKeys;
    std::function<void()> beep;
    // Told of every hotkey and every menu item a key reaches, before it runs.
    std::function<void(HotkeyAction)> onHotkey;
    std::function<void(const MenuItem&)> onMenuKey;
    // Stand-ins for what later parts of the application bring.
    std::function<void(const QString& key)> renameSession;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isSpecialHotkey(HotkeyAction action) const;
    bool closesOpenPanel(HotkeyAction action, QWidget* target) const;
    bool handlePreviewKey(const QKeyEvent& event, Qt::KeyboardModifiers mods);
    bool performAppHotkey(HotkeyAction action);
    void performOwnHotkey(HotkeyAction action);
    // Whether `handleKey` would take the key, without doing anything.
    bool willTakeKey(QKeyEvent& event, QWidget* target);
    // The menus' keys, after the application's own steps: true when an item
    // has the key, also a disabled one; `run` carries it out (a disabled
    // item only beeps).
    bool menusTake(QKeyEvent& event, QWidget* target, bool run);

    AppDelegate& m_delegate;
    bool m_installed = false;
    bool m_mirroring = false;
};

}  // namespace quenmar
