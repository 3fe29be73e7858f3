/*
 * Looks at key presses, clicks and wheel turns before the widgets of the application get them, and
 * decides which ones the application uses itself. A key arrives twice: as a ShortcutOverride,
 * where willTakeKey claims it without acting, and then as a KeyPress, where handleKey carries it
 * out, so the two have to agree. Both match the key through combinations and tell the main windows
 * from the panels over them with mainWindowOf. Hotkeys go down a chain from the workspace to the
 * window, the application and last this filter. Previewing sessions, mirroring keys into other
 * terminals and collecting wheel movement keep state here between events.
 */
#include "app/AppKeyFilter.h"

#include "app/AppDelegate.h"
#include "model/Settings.h"
#include "ui/ChildPanel.h"
#include "ui/FlippedView.h"
#include "ui/KeyMonitor.h"
#include "ui/OverlayPanel.h"
#include "ui/ThinSplitView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <private/qkeymapper_p.h>

#include <cmath>

namespace quenmar {

namespace {

constexpr Qt::KeyboardModifiers modifierMask =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// Compared in two ways below: equality asks for exactly Ctrl+Shift, while mirrorTyping also masks
// with it to catch combinations that add Alt or Meta.
constexpr Qt::KeyboardModifiers command = Qt::ControlModifier | Qt::ShiftModifier;

Qt::KeyboardModifiers modifiersOf(const QKeyEvent& event)
{
    return event.modifiers() & modifierMask;
}

// Shift+Tab names the Tab key, keypad Enter the Return key.
QKeyCombination normalized(QKeyCombination combination)
{
    Qt::Key key = combination.key();
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    else if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Masking drops Qt's keypad flag, so keypad Enter, which arrives with that flag, ends up equal
    // to a plain Return binding.
    return QKeyCombination(combination.keyboardModifiers() & modifierMask, key);
}

bool isReturn(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// A key that would put its character into a text field.
bool typesText(const QKeyEvent& event)
{
    const QString text = event.text();
    // Arrows have no text and Ctrl+A yields a control character, so neither counts. The empty test
    // has to come first, because front() needs a character to read.
    return !text.isEmpty() && text.front().isPrint();
}

bool liesInPanel(const QWidget* widget)
{
    // Starts at the widget itself, so the panel counts as well as what is inside it. A null widget
    // gives false.
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (qobject_cast<const ChildPanel*>(up))
            return true;
    }
    return false;
}

// Arrows, Home, End, the page keys, Insert, Delete and the F-keys.
bool isFunctionKey(int key)
{
    // Relies on the order of Qt's key codes: Insert and Delete are neighbours, and Home to
    // PageDown encloses End and the four arrows.
    return (key >= Qt::Key_Insert && key <= Qt::Key_Delete) || (key >= Qt::Key_Home && key <= Qt::Key_PageDown) ||
           (key >= Qt::Key_F1 && key <= Qt::Key_F35);
}

// Read both when a hotkey opens a panel and when closesOpenPanel checks it, so an action added
// here gets opening and closing by the same key.
std::optional<SheetPresenter::Panel> panelOf(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::showHelp: return SheetPresenter::Panel::about;
    case HotkeyAction::showStats: return SheetPresenter::Panel::stats;
    case HotkeyAction::showExtensions: return SheetPresenter::Panel::extensions;
    default: return std::nullopt;
    }
}

}  // namespace

// The callables start with working defaults, so they can be called without a test for null. The
// default rename handler ignores its key and beeps.
AppKeyFilter::AppKeyFilter(AppDelegate& delegate, QObject* parent)
    : QObject(parent),
      // The mapper only reads the event.
      possibleKeys([](const QKeyEvent& event) { return QKeyMapper::possibleKeys(const_cast<QKeyEvent*>(&event)); }),
      beep([] { QApplication::beep(); }),
      renameSession([](const QString&) { QApplication::beep(); }),
      m_delegate(delegate)
{
}

AppKeyFilter::~AppKeyFilter()
{
    // qApp is null once the application object is gone, and then there is nothing left to remove
    // the filter from.
    if (m_installed && qApp)
        qApp->removeEventFilter(this);
}

void AppKeyFilter::install()
{
    // Qt moves a filter that is installed a second time ahead of those installed since, so a
    // repeated call must not reach it.
    if (m_installed)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

bool AppKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::MouseButtonPress &&
        type != QEvent::Wheel)
        return false;
    // Qt also sends input to window objects that are not widgets; those pass, or one key would be
    // handled twice. The copies that mirrorTyping sends come through here too and have to reach
    // their terminal untouched.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || m_mirroring)
        return false;
    if (type == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            handleClick(widget);
        // The click still goes on to its widget; marking a session as seen is a side effect and
        // does not use it up.
        return false;
    }
    if (type == QEvent::Wheel)
        return handleWheel(*static_cast<QWheelEvent*>(event), widget);
    // A key travels up from the focused widget to its parents; only its
    // first stop counts.
    QWidget* focus = QApplication::focusWidget();
    // With no focused widget the key counts when it arrives at a window itself, so it can still
    // work as a hotkey.
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    auto& key = *static_cast<QKeyEvent*>(event);
    // A shortcut being recorded sees every key before anything else.
    if (KeyMonitor::isActive() && KeyMonitor::offer(key))
        return true;
    if (type == QEvent::ShortcutOverride) {
        // Taken keys never become a shortcut of some widget; the press
        // that follows carries them out.
        if (!willTakeKey(key, widget))
            return false;
        // Accepting tells Qt to deliver the key as a press instead of running a shortcut, and
        // returning true keeps the widget from changing that answer.
        key.accept();
        return true;
    }
    return handleKey(key, widget);
}

// ---- matching

QList<QKeyCombination> AppKeyFilter::combinations(const QKeyEvent& event) const
{
    // Gathers the readings one press can have, without duplicates and with the event's own first.
    // On a US layout Ctrl+Shift+1 arrives as Ctrl+Shift+!, and the layout's readings add
    // Ctrl+Shift+1, so a binding written either way matches. The order matters to menusTake, which
    // stops at the first reading that has a menu item.
    QList<QKeyCombination> found{normalized(event.keyCombination())};
    auto add = [&found](QKeyCombination combination) {
        if (!found.contains(combination))
            found.append(combination);
    };
    if (const auto hotkey = Hotkey::fromEvent(event))
        if (const auto combination = hotkey->linuxCombination())
            add(normalized(*combination));
    if (possibleKeys) {
        for (const int key : possibleKeys(event)) {
            const QKeyCombination combination = QKeyCombination::fromCombined(key);
            // The layout's reading keeps every modifier of the event, Shift
            // included, with the key as it reads without Shift.
            add(normalized(QKeyCombination(modifiersOf(event), combination.key())));
        }
    }
    return found;
}

std::optional<HotkeyAction> AppKeyFilter::hotkeyFor(const QKeyEvent& event) const
{
    const QList<QKeyCombination> pressed = combinations(event);
    // When two actions share a combination, the one that comes first in the bindings wins,
    // whichever reading of the key matched. An empty binding is a hotkey that is switched off.
    for (const auto& [action, binding] : Hotkey::currentBindings()) {
        if (binding.isEmpty())
            continue;
        const auto combination = binding.linuxCombination();
        if (combination && pressed.contains(normalized(*combination)))
            return action;
    }
    return std::nullopt;
}

MainWindowController* AppKeyFilter::mainWindowOf(const QWidget* widget) const
{
    if (!widget)
        return nullptr;
    // Has to run before the windows are compared: a panel can be a child of the main window and
    // then shares its window(). Null therefore means a panel, some other window or no widget, and
    // callers give such targets no hotkeys.
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (qobject_cast<const ChildPanel*>(up))
            return nullptr;
    }
    for (MainWindowController* controller : m_delegate.windows()) {
        if (controller->window() == widget->window())
            return controller;
    }
    return nullptr;
}

ChildPanel* AppKeyFilter::panelOver(const QWidget* widget) const
{
    const MainWindowController* controller = mainWindowOf(widget);
    if (!controller)
        return nullptr;
    // A panel on its way out is skipped, so keys typed while it closes already reach the window
    // under it.
    for (ChildPanel* panel : ChildPanel::shownOn(controller->content())) {
        if (!panel->isLeaving())
            return panel;
    }
    return nullptr;
}

// ---- the key steps

bool AppKeyFilter::closesOpenPanel(HotkeyAction action, QWidget* target) const
{
    const std::optional<SheetPresenter::Panel> panel = panelOf(action);
    SheetPresenter& sheets = m_delegate.sheets();
    if (!panel || sheets.openPanel() != panel)
        return false;
    const OverlayPanel* overlay = sheets.overlay();
    // Without a target the hotkey closes the panel when no overlay is up. With a target, the focus
    // must lie in the overlay itself, so the key pressed elsewhere is not taken for closing.
    if (!target)
        return !overlay;
    return overlay && (target == overlay || overlay->isAncestorOf(target));
}

// Answers for the override what handleKey would do with the press, without doing it, hence
// menusTake with run false. A step added to handleKey needs its counterpart here, or a widget's
// shortcut may get the key before the press arrives.
bool AppKeyFilter::willTakeKey(QKeyEvent& event, QWidget* target)
{
    const std::optional<HotkeyAction> action = hotkeyFor(event);
    if (action && closesOpenPanel(*action, target))
        return true;
    if (!mainWindowOf(target))
        return (action && liesInPanel(target) && typesText(event)) || menusTake(event, target, false);
    const OverlayPanel* overlay = m_delegate.sheets().overlay();
    if (OverlayPanel::isCancelKey(event) && overlay && overlay->isVisible())
        return true;
    if (panelOver(target))
        return true;
    MainWindowController* current = m_delegate.current();
    if (current && AppDelegate::workspaceOf(*current)->preview && modifiersOf(event) == Qt::NoModifier &&
        (isReturn(event) || event.key() == Qt::Key_Escape))
        return true;
    if (action || (isReturn(event) && modifiersOf(event) == command))
        return true;
    return menusTake(event, target, false);
}

bool AppKeyFilter::handleKey(QKeyEvent& event, QWidget* target)
{
    const std::optional<HotkeyAction> action = hotkeyFor(event);
    // Comes before the panel test below: with the focus inside the panel mainWindowOf is null, and
    // the hotkey that opened the panel could not close it again.
    if (action && closesOpenPanel(*action, target)) {
        m_delegate.sheets().dismiss();
        return true;
    }
    if (m_delegate.services().extensions->forwardKeyToExtensionsSheet(&event))
        return true;
    // Palette, overlays and sheets get no hotkeys, and a hotkey's letter is
    // not typed into their fields either (Alt+Z is no "z").
    if (!mainWindowOf(target)) {
        if (action && liesInPanel(target) && typesText(event)) {
            beep();
            return true;
        }
        return menusTake(event, target, true);
    }
    OverlayPanel* overlay = m_delegate.sheets().overlay();
    // Reached when the focus is still in the window under the overlay. The key is used up even
    // when the overlay has no cancel handler, so it does not reach the terminal.
    if (OverlayPanel::isCancelKey(event) && overlay && overlay->isVisible()) {
        if (overlay->onCancel)
            overlay->onCancel();
        return true;
    }
    // A panel over the window keeps the keyboard until it closes: a key
    // that still reached the window under it (a terminal that took the
    // focus meanwhile) goes nowhere, and the panel takes the keys after it.
    if (ChildPanel* panel = panelOver(target)) {
        panel->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Precedes the hotkeys and the typing, because during a preview a plain Return or Escape
    // belongs to the preview and not to the focused terminal.
    if (handlePreviewKey(event, modifiersOf(event)))
        return true;
    if (action) {
        performHotkey(*action);
        return true;
    }
    if (isReturn(event) && modifiersOf(event) == command) {
        newSessionHere();
        return true;
    }
    // Placed after the hotkeys so that their keys are not typed into the other terminals, and
    // before the menus so that a key a menu item takes is still mirrored. When no menu takes it
    // either, false lets the focused widget handle the key itself.
    mirrorTyping(event, target);
    return menusTake(event, target, true);
}

// With run false it reports whether an item would take the key; with run true it also triggers
// that item.
bool AppKeyFilter::menusTake(QKeyEvent& event, QWidget* target, bool run)
{
    const bool inPanel = !mainWindowOf(target);
    // A panel's own Return and Escape come before any menu.
    if (inPanel && (isReturn(event) || event.key() == Qt::Key_Escape))
        return false;
    for (const QKeyCombination combination : combinations(event)) {
        if (const std::optional<MenuItem> item = m_delegate.mainMenu().itemForKey(combination)) {
            // In a panel only the items that edit its field act; every other
            // one would act on the window under it. The key goes on to the
            // panel, which may have a use of its own for it.
            if (inPanel && !m_delegate.menuCommands().actsOnFocusedField(item->action))
                return false;
            if (!run)
                return true;
            if (onMenuKey)
                onMenuKey(*item);
            item->trigger();
            return true;
        }
    }
    return false;
}

bool AppKeyFilter::handlePreviewKey(const QKeyEvent& event, Qt::KeyboardModifiers mods)
{
    MainWindowController* current = m_delegate.current();
    // Shift+Return and the like are left alone. Keypad Enter does count, because modifiersOf has
    // already removed the keypad flag.
    if (!current || !AppDelegate::workspaceOf(*current)->preview || mods != Qt::NoModifier)
        return false;
    if (isReturn(event)) {
        endPreview(true);
        return true;
    }
    if (event.key() == Qt::Key_Escape) {
        endPreview(false);
        return true;
    }
    return false;
}

// ---- the hotkeys

void AppKeyFilter::performHotkey(HotkeyAction action)
{
    MainWindowController* controller = m_delegate.current();
    if (!controller)
        return;
    if (onHotkey)
        onHotkey(action);
    // Another hotkey cancels the preview first and gives the focus back, so the action works from
    // the focused session and not from the previewed one.
    if (action != HotkeyAction::previewNext && action != HotkeyAction::previewPrev)
        endPreview(false);
    // True means the workspace carried the action out, which ends the chain; the steps below see
    // what it declined.
    if (AppDelegate::workspaceOf(*controller)->perform(action))
        return;
    if (action == HotkeyAction::toggleRightSidebar) {
        controller->toggleRightSidebar();
        return;
    }
    if (action == HotkeyAction::focusRightSidebar) {
        if (!controller->showRightSidebar())
            beep();
        return;
    }
    if (!performAppHotkey(action))
        performOwnHotkey(action);
}

bool AppKeyFilter::performAppHotkey(HotkeyAction action)
{
    if (const std::optional<SheetPresenter::Panel> panel = panelOf(action)) {
        m_delegate.sheets().toggle(*panel);
        return true;
    }
    switch (action) {
    case HotkeyAction::quickStart: m_delegate.sessionActions().showQuickStart(); return true;
    case HotkeyAction::searchHistory: m_delegate.showPalette(QStringLiteral("#")); return true;
    case HotkeyAction::restart: m_delegate.menuRestart(); return true;
    default: return false;
    }
}

void AppKeyFilter::performOwnHotkey(HotkeyAction action)
{
    // Dereferenced without a test because performHotkey has already returned when there is no
    // current window.
    MainWindowController& controller = *m_delegate.current();
    WorkspaceView& workspace = *AppDelegate::workspaceOf(controller);
    const std::optional<Session> focused = workspace.focused ? workspace.session(*workspace.focused) : std::nullopt;
    switch (action) {
    case HotkeyAction::previewNext: previewStep(1); break;
    case HotkeyAction::previewPrev: previewStep(-1); break;
    case HotkeyAction::nextWaiting: m_delegate.onNextWaiting(); break;
    // With no focused session the editor is handed an empty folder, whereas renaming below beeps.
    case HotkeyAction::openEditor: m_delegate.editor().openFolderInEditor(focused ? focused->cwd : QString()); break;
    case HotkeyAction::renameSession:
        if (focused)
            renameSession(focused->id);
        else
            beep();
        break;
    case HotkeyAction::focusSidebar: focusSidebar(); break;
    case HotkeyAction::focusWorkspace: focusWorkspace(); break;
    case HotkeyAction::cycleSort:
        if (const auto& cycle = AppDelegate::barOf(controller)->onCycleSort)
            cycle();
        break;
    case HotkeyAction::toggleGrouping:
        if (const auto& toggle = AppDelegate::barOf(controller)->onToggleGrouping)
            toggle();
        break;
    default: break;
    }
}

// ---- the preview

void AppKeyFilter::previewStep(int direction)
{
    MainWindowController* controller = m_delegate.current();
    if (!controller)
        return;
    WorkspaceView& workspace = *AppDelegate::workspaceOf(*controller);
    // Remembered at the first step and not at later ones, so that Escape returns to where the
    // keyboard was before the preview began, however many steps followed.
    if (!workspace.preview)
        previewResponder = controller->window()->focusWidget();
    // Continues from the previewed session, or starts from the focused one. When the sidebar has
    // no session in that direction, the filter beeps and a running preview stays where it is.
    const std::optional<QString> from = workspace.preview ? workspace.preview : workspace.focused;
    const std::optional<QString> next = AppDelegate::sidebarOf(*controller)->sessionKey(from, direction);
    if (!next) {
        beep();
        return;
    }
    workspace.setPreview(next);
    AppDelegate::scrollTreeTo(*controller, *next);
}

void AppKeyFilter::endPreview(bool commit)
{
    MainWindowController* controller = m_delegate.current();
    if (!controller)
        return;
    WorkspaceView& workspace = *AppDelegate::workspaceOf(*controller);
    if (!workspace.preview)
        return;
    // Committing selects the previewed session and leaves the remembered focus widget unused;
    // cancelling below gives the focus back.
    if (commit) {
        workspace.select({*workspace.preview}, false, true);
        return;
    }
    workspace.setPreview(std::nullopt);
    // The window is compared so that cancelling does not pull the focus into another window when
    // the current one changed during the preview. The focused tile is the fallback.
    if (previewResponder && previewResponder->window() == controller->window())
        previewResponder->setFocus(Qt::OtherFocusReason);
    else if (workspace.focused)
        workspace.focus(*workspace.focused, true);
}

// ---- focus and new sessions

void AppKeyFilter::focusSidebar()
{
    MainWindowController* controller = m_delegate.current();
    if (!controller)
        return;
    // toggleSidebar would hide a column that is showing, so it runs when the split does not hold
    // the column. It has to come before setFocus, as a hidden widget cannot take the keyboard.
    if (!controller->split()->holds(controller->leftColumn()))
        controller->toggleSidebar();
    AppDelegate::sidebarOf(*controller)->setFocus(Qt::OtherFocusReason);
}

void AppKeyFilter::focusWorkspace()
{
    MainWindowController* controller = m_delegate.current();
    if (!controller)
        return;
    WorkspaceView& workspace = *AppDelegate::workspaceOf(*controller);
    if (workspace.focused) {
        workspace.focus(*workspace.focused, true);
        return;
    }
    // With no focused tile, takes the first session in the order of the groups that this workspace
    // holds; the store can list keys it does not hold. If there is none, the selection is made
    // empty.
    for (const Group& group : m_delegate.store().groups()) {
        for (const QString& key : group.sessionIds) {
            if (workspace.sessions.contains(key)) {
                workspace.select({key}, false, true);
                return;
            }
        }
    }
    workspace.select({}, false, true);
}

void AppKeyFilter::newSessionHere() { m_delegate.menuCommands().menuNewSessionHere(); }

// ---- synchronised typing

void AppKeyFilter::mirrorTyping(QKeyEvent& event, QWidget* target)
{
    MainWindowController* controller = m_delegate.current();
    auto* source = qobject_cast<QuenmarTerminalView*>(target);
    if (!controller || !source)
        return;
    const QList<QuenmarTerminalView*> targets = AppDelegate::workspaceOf(*controller)->syncTargets(source);
    const Qt::KeyboardModifiers mods = modifiersOf(event);
    const bool withCommand = (mods & command) == command;
    // Of the combinations holding both Ctrl and Shift, exactly Ctrl+Shift+V is mirrored, as a
    // paste in each target. Ctrl+Shift+Alt+V, for one, is dropped.
    if (withCommand) {
        if (mods != command || event.key() != Qt::Key_V)
            return;
        for (QuenmarTerminalView* other : targets)
            other->paste();
        return;
    }
    // Pressing Shift alone has no text and is not mirrored. An arrow key has no text either, but
    // the terminals need it, so isFunctionKey lets it through.
    if (event.text().isEmpty() && !isFunctionKey(event.key()))
        return;
    // Each terminal encodes the key itself, Alt and Ctrl included.
    m_mirroring = true;
    for (QuenmarTerminalView* other : targets) {
        // Each terminal gets its own copy, since handling an event changes its accepted flag.
        // sendEvent returns after delivery, so the copy may live on the stack and m_mirroring
        // covers the whole of it.
        QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
                       event.nativeModifiers(), event.text(), event.isAutoRepeat(), event.count());
        QCoreApplication::sendEvent(other, &copy);
    }
    m_mirroring = false;
}

// ---- clicks and the wheel

void AppKeyFilter::handleClick(QWidget* target)
{
    // With nothing unseen a click costs no search. The attach manager is tested here because it is
    // dereferenced below.
    if (m_delegate.attention().unseen().isEmpty() || !mainWindowOf(target) || !m_delegate.attachManager())
        return;
    QuenmarTerminalView* terminal = nullptr;
    // The click can land on a child of the terminal, so the search climbs through the parents.
    for (QWidget* up = target; up && !terminal; up = up->parentWidget())
        terminal = qobject_cast<QuenmarTerminalView*>(up);
    if (!terminal)
        return;
    const AttachManager& attach = *m_delegate.attachManager();
    for (const QString& key : attach.terminalKeys()) {
        if (attach.terminal(key) == terminal) {
            // markSeen tells whether the key was unseen; clicks in a session already seen cause no
            // refresh.
            if (m_delegate.markSeen(key))
                m_delegate.refreshState();
            return;
        }
    }
}

bool AppKeyFilter::handleWheel(QWheelEvent& event, QWidget* target)
{
    MainWindowController* controller = mainWindowOf(target);
    if (!controller)
        return false;
    const bool precise = !event.pixelDelta().isNull();
    // Touchpads report pixels, wheels report angles with 120 to a notch, so one notch becomes 1.0.
    // Whoever uses the delta has to scale by precise.
    const QPointF delta = precise ? QPointF(event.pixelDelta()) : QPointF(event.angleDelta()) / 120.0;
    WorkspaceView& workspace = *AppDelegate::workspaceOf(*controller);
    const QPoint inWorkspace = workspace.mapFromGlobal(event.globalPosition().toPoint());
    // Sideways movement must outweigh vertical movement, so a slightly slanted scroll still
    // reaches the terminal. One notch with a delta of 1 scrolls by -10, a touchpad delta of 12 by
    // -12.
    if (workspace.mode == LayoutMode::scroll && std::abs(delta.x()) > std::abs(delta.y()) &&
        workspace.rect().contains(inWorkspace)) {
        workspace.scrollBy(-delta.x() * (precise ? 1 : 10));
        return true;
    }
    if ((event.modifiers() & modifierMask) != command)
        return false;
    // The event is used up even when the movement is too small to change the size, otherwise the
    // terminal would scroll during the gesture.
    scrollFont(delta.y(), precise);
    return true;
}

void AppKeyFilter::scrollFont(double delta, bool precise)
{
    // Twenty touchpad pixels or one notch make one step. Three movements of 8 pixels add up to
    // 0.4, 0.8 and 1.2: the third changes the size by 1 and leaves 0.2 for the next.
    fontScrollAccum += precise ? delta / 20 : delta;
    // Truncating towards zero treats both directions alike; rounding down would turn -0.1 into a
    // whole step.
    const int steps = int(std::trunc(fontScrollAccum));
    if (steps == 0)
        return;
    fontScrollAccum -= steps;
    Settings::setTerminalFontSize(Settings::terminalFontSize() + steps);
    m_delegate.applyAppearance();
}

}  // namespace quenmar
