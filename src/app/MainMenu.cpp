/*
 * Builds the menus as a model of items that call the delegate's commands, and makes each main
 * window's menu bar from that model. rebuild() makes the six menus once and then gives every
 * window a new bar; install() serves a single window and builds the model first if there is none.
 * Searching by key walks the same model. The fixed keys come from one table, while those of the
 * keyboard actions come from the current hotkey bindings, read during the build, so a changed
 * binding shows only after the next rebuild.
 */
#include "app/MainMenu.h"

#include "app/AppDelegate.h"
#include "app/MenuCommands.h"
#include "app/MenuWidgets.h"
#include "app/SessionMenu.h"
#include "core/LayoutMode.h"
#include "model/Hotkey.h"
#include "model/HotkeyAction.h"
#include "platform/Localized.h"
#include "ui/AboutView.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>
#include <map>

namespace quenmar {

namespace {

constexpr unsigned cmd = Hotkey::command;
constexpr unsigned cmdShift = Hotkey::command | Hotkey::shift;

// One fixed key: the action name it is looked up by, and the modifiers and key as Hotkey stores
// them, before translation to the Linux combination.
struct KeyRow {
    const char* action;
    unsigned mods;
    const char* key;
};

// The main menu's own keys in the stored form. Three items have none here:
// "Quenmar ausblenden" (its key is the history search's), "Neue Gruppe …"
// (would meet "Remote verbinden …") and "Alle Gruppen auf-/zuklappen"
// (would meet the right sidebar's toggle).
constexpr KeyRow keyRows[] = {
    {"menuSettings", cmd, ","},       {"terminate", cmd, "q"},
    {"menuNewSession", cmd, "n"},     {"menuNewSessionHere", cmd, "⏎"},
    {"menuNewShell", cmd, "t"},       {"menuRemote", cmdShift, "n"},
    {"menuNewWindow", cmdShift, "t"}, {"performClose", cmdShift, "w"},
    {"menuCloseSession", cmd, "w"},   {"cut", cmd, "x"},
    {"copy", cmd, "c"},               {"paste", cmd, "v"},
    {"menuSelectAll", cmd, "a"},      {"menuSelectEverything", cmdShift, "a"},
    {"findShow", cmd, "f"},           {"findNext", cmd, "g"},
    {"findPrevious", cmdShift, "g"},  {"menuFindAll", cmdShift, "f"},
    {"menuSidebar", cmd, "b"},        {"menuFontBigger", cmd, "+"},
    {"menuFontSmaller", cmd, "-"},    {"menuFontReset", cmd, "0"},
    {"menuPalette", cmd, "p"},        {"menuContextResume", cmd, "r"},
    {"menuContextStop", cmd, "."},    {"performMiniaturize", cmd, "m"},
};

}  // namespace

// Looks the action up in the table by its exact name. Without a row, or when the key has no Linux
// combination, the result is empty and the item simply shows no key.
std::optional<QKeyCombination> MainMenu::menuKey(const char* action)
{
    const auto row = std::find_if(std::begin(keyRows), std::end(keyRows),
                                  [action](const KeyRow& candidate) { return qstrcmp(candidate.action, action) == 0; });
    if (row == std::end(keyRows))
        return std::nullopt;
    const QString key = QString::fromUtf8(row->key);
    // Command is Ctrl+Shift here, so a shifted twin of a command key takes
    // Alt as well (⇧⌘N beside ⌘N is Ctrl+Alt+Shift+N).
    const bool hasTwin = row->mods == cmdShift && std::any_of(std::begin(keyRows), std::end(keyRows), [&](const KeyRow& other) {
                             return other.mods == cmd && key == QString::fromUtf8(other.key);
                         });
    const auto combination = Hotkey::linuxCombination(row->mods, key);
    if (!combination || !hasTwin)
        return combination;
    return QKeyCombination(combination->keyboardModifiers() | Qt::AltModifier, combination->key());
}

MainMenu::MainMenu(AppDelegate& delegate) : m_delegate(delegate)
{
    // The help names the menu's keys from this table, so the two never part.
    AboutView::menuKey = [](const QString& action) -> std::optional<QString> {
        // The temporary Latin-1 bytes live until the end of this statement, which is long enough
        // for the lookup.
        const std::optional<QKeyCombination> key = menuKey(action.toLatin1().constData());
        if (!key)
            return std::nullopt;
        return QKeySequence(*key).toString(QKeySequence::NativeText);
    };
}

void MainMenu::rebuild()
{
    // The model has to be new before the loop, because install() builds one only when there has
    // never been any and would otherwise reuse the old menus.
    buildModel();
    for (MainWindowController* controller : m_delegate.windows())
        install(*controller->window());
}

void MainMenu::buildModel()
{
    m_menus = {applicationMenu(), fileMenu(), editMenu(), viewMenu(), sessionMenu(), windowMenu()};
    // Zero means that no model was ever built; install() relies on this.
    ++m_builds;
}

void MainMenu::install(QMainWindow& window)
{
    // A window may get its bar before the first rebuild.
    if (m_builds == 0)
        buildModel();
    // The old bar and its menus go with it.
    window.setMenuBar(MenuWidgets::makeBar(m_menus));
}

// Flattens the menus depth first, in the order they are shown. A submenu contributes its entries
// but not itself, and entries without an action are left out. What a menu's `fill` would add is
// not included, as the walk never calls it.
QList<MenuItem> MainMenu::allItems() const
{
    QList<MenuItem> items;
    // A named std::function, since the lambda has to call itself for nested menus.
    std::function<void(const QList<MenuItem>&)> walk = [&](const QList<MenuItem>& list) {
        for (const MenuItem& item : list) {
            if (item.hasSubmenu())
                walk(item.submenu);
            else if (!item.action.isEmpty())
                items.append(item);
        }
    };
    walk(m_menus);
    return items;
}

// The first match in menu order wins. If a keyboard action under "Ansicht" were bound to the key
// of "Neue Session", the item under "Datei" would be returned, because that menu comes earlier.
std::optional<MenuItem> MainMenu::itemForKey(QKeyCombination key) const
{
    for (const MenuItem& item : allItems()) {
        if (item.key == key)
            return item;
    }
    return std::nullopt;
}

// The action name serves twice: it identifies the item and finds its key in the table. Renaming an
// action here without renaming its row makes the key disappear without an error.
MenuItem MainMenu::item(const QString& title, const char* action, std::function<void()> run) const
{
    return MenuItem::command(title, QString::fromLatin1(action), std::move(run), menuKey(action));
}

MenuItem MainMenu::applicationMenu() const
{
    // The item callbacks keep these references, so the commands and the delegate must outlive
    // every menu made from the model.
    MenuCommands& c = m_delegate.menuCommands();
    AppDelegate& d = m_delegate;
    // The product name stays as it is in every language.
    return MenuItem::menu(QStringLiteral("Quenmar"), {
        item(localized("Über Quenmar"), "menuAbout", [&c] { c.menuAbout(); }),
        item(localized("Was ist neu"), "menuWhatsNew", [&c] { c.menuWhatsNew(); }),
        item(localized("Statistik"), "menuStats", [&c] { c.menuStats(); }),
        item(localized("Extensions …"), "menuExtensions", [&c] { c.menuExtensions(); }),
        MenuItem::separator(),
        item(localized("Einstellungen …"), "menuSettings", [&c] { c.menuSettings(); }),
        item(localized("Kommandozeilen-Tool installieren …"), "menuInstallCLI", [&d] { d.menuInstallCLI(); }),
        item(localized("Neue Instanz mit temporärem Profil"), "menuTemporaryInstance", [&c] { c.menuTemporaryInstance(); }),
        MenuItem::separator(),
        item(localized("Quenmar ausblenden"), "hide", [&c] { c.hideApplication(); }),
        MenuItem::separator(),
        item(localized("Quenmar neu starten"), "menuRestart", [&d] { d.menuRestart(); }),
        item(localized("Quenmar beenden"), "terminate", [&c] { c.terminate(); }),
    });
}

MenuItem MainMenu::fileMenu() const
{
    MenuCommands& c = m_delegate.menuCommands();
    AppDelegate& d = m_delegate;
    return MenuItem::menu(localized("Datei"), {
        item(localized("Neue Session"), "menuNewSession", [&c] { c.menuNewSession(); }),
        item(localized("Neue Session im selben Ordner"), "menuNewSessionHere", [&c] { c.menuNewSessionHere(); }),
        item(localized("Neues Terminal ohne Claude"), "menuNewShell", [&c] { c.menuNewShell(); }),
        item(localized("Remote verbinden …"), "menuRemote", [&c] { c.menuRemote(); }),
        item(localized("Neue Gruppe …"), "menuNewGroup", [&c] { c.menuNewGroup(); }),
        MenuItem::separator(),
        item(localized("Neues Fenster"), "menuNewWindow", [&d] { d.menuNewWindow(); }),
        item(localized("Fenster schließen"), "performClose", [&c] { c.closeKeyWindow(); }),
        MenuItem::separator(),
        item(localized("Session schließen"), "menuCloseSession", [&c] { c.menuCloseSession(); }),
    });
}

MenuItem MainMenu::editMenu() const
{
    MenuCommands& c = m_delegate.menuCommands();
    MenuItem cut = item(localized("Ausschneiden"), "cut", [&c] { c.cut(); });
    // A callback rather than a value, so the state can be asked for when it is needed instead of
    // being frozen at the build. The same holds for the other edit items.
    cut.enabled = [&c] { return c.canCut(); };
    MenuItem copy = item(localized("Kopieren"), "copy", [&c] { c.copy(); });
    copy.enabled = [&c] { return c.canCopy(); };
    MenuItem paste = item(localized("Einsetzen"), "paste", [&c] { c.paste(); });
    paste.enabled = [&c] { return c.canPaste(); };
    QList<MenuItem> items{cut, copy, paste,
                          item(localized("Ganze Gruppen auswählen"), "menuSelectAll", [&c] { c.menuSelectAll(); }),
                          item(localized("Alle Sessions auswählen"), "menuSelectEverything",
                               [&c] { c.menuSelectEverything(); }),
                          MenuItem::separator()};
    const std::pair<const char*, const char*> finds[] = {{"Im Terminal suchen …", "findShow"},
                                                         {"Weitersuchen", "findNext"},
                                                         {"Rückwärts suchen", "findPrevious"}};
    // The tag runs from 1 while the table counts from 0: tag 2 takes row 1, "Weitersuchen" with
    // "findNext". The tag is also what tells the shared find command which of the three was
    // chosen, so the order of the rows matters.
    for (int tag = 1; tag <= 3; ++tag) {
        MenuItem find = item(localized(finds[tag - 1].first), finds[tag - 1].second, [&c, tag] { c.onFindInSession(tag); });
        find.tag = tag;
        find.enabled = [&c] { return c.canFind(); };
        items.append(find);
    }
    items.append(item(localized("In allen Terminals suchen …"), "menuFindAll", [&c] { c.menuFindAll(); }));
    return MenuItem::menu(localized("Bearbeiten"), items);
}

MenuItem MainMenu::viewMenu() const
{
    MenuCommands& c = m_delegate.menuCommands();
    QList<MenuItem> items;
    for (const LayoutMode mode : allLayoutModes) {
        const QString raw = QString::fromLatin1(rawValue(mode).data(), qsizetype(rawValue(mode).size()));
        // All layout items share one action name; the raw value carried by the callback and in
        // `value` tells them apart. The table has no row for that name, so they show no key.
        MenuItem layout = item(localized(layoutModeTitle(mode).data()), "menuLayout", [&c, raw] { c.menuLayout(raw); });
        layout.value = raw;
        items.append(layout);
    }
    items << item(localized("Auto-Modus ein/aus"), "menuAuto", [&c] { c.menuAuto(); })
          << item(localized("Baum ein/aus"), "menuSidebar", [&c] { c.menuSidebar(); })
          << item(localized("Alle Gruppen auf-/zuklappen"), "menuToggleGroups", [&c] { c.menuToggleGroups(); })
          << MenuItem::separator()
          << item(localized("Terminal-Schrift größer"), "menuFontBigger", [&c] { c.menuFontBigger(); })
          << item(localized("Terminal-Schrift kleiner"), "menuFontSmaller", [&c] { c.menuFontSmaller(); })
          << item(localized("Terminal-Schrift Standardgröße"), "menuFontReset", [&c] { c.menuFontReset(); })
          << MenuItem::separator();
    items += keyboardActionItems();
    items << MenuItem::separator() << item(localized("Suche"), "menuPalette", [&c] { c.menuPalette(); });
    return MenuItem::menu(localized("Ansicht"), items);
}

namespace {

// The kinds the keyboard actions are listed under in "Ansicht", so the menu
// stays short enough for a small screen.
enum class ActionKind { focus, move, resize, layout, sessions };

// An action not named here lands under focus, so a new action of another kind needs a case of its
// own.
ActionKind kindOf(HotkeyAction action)
{
    switch (action) {
    case HotkeyAction::swapLeft: case HotkeyAction::swapRight: case HotkeyAction::swapUp: case HotkeyAction::swapDown:
        return ActionKind::move;
    case HotkeyAction::resizeLeft: case HotkeyAction::resizeRight: case HotkeyAction::resizeUp:
    case HotkeyAction::resizeDown:
        return ActionKind::resize;
    case HotkeyAction::splitRight: case HotkeyAction::splitDown: case HotkeyAction::zoom:
    case HotkeyAction::nextLayout: case HotkeyAction::cycleSort: case HotkeyAction::toggleGrouping:
    case HotkeyAction::toggleRightSidebar:
        return ActionKind::layout;
    case HotkeyAction::previewNext: case HotkeyAction::previewPrev: case HotkeyAction::nextWaiting:
    case HotkeyAction::closeFocused: case HotkeyAction::openEditor: case HotkeyAction::renameSession:
    case HotkeyAction::syncInput: case HotkeyAction::quickStart: case HotkeyAction::searchHistory:
    case HotkeyAction::restart:
        return ActionKind::sessions;
    default:
        return ActionKind::focus;
    }
}

}  // namespace

QList<MenuItem> MainMenu::keyboardActionItems() const
{
    MenuCommands& c = m_delegate.menuCommands();
    // Read once for the whole list, so all entries reflect the same state of the bindings.
    const std::map<HotkeyAction, Hotkey> bindings = Hotkey::currentBindings();
    std::map<ActionKind, QList<MenuItem>> kinds;
    // Actions with a focus index are collected here instead of under their kind, to become one
    // submenu of the focus menu. That submenu can only be inserted after the loop, when the list
    // is complete, so its position is remembered meanwhile.
    QList<MenuItem> tiles;
    qsizetype tileSlot = 0;
    for (const HotkeyAction action : HotkeyAction::allCases()) {
        // These three have items of their own in the application menu.
        if (action == HotkeyAction::showHelp || action == HotkeyAction::showStats ||
            action == HotkeyAction::showExtensions)
            continue;
        const QString raw = action.rawValue();
        const auto binding = bindings.find(action);
        MenuItem entry = MenuItem::command(action.title(), QStringLiteral("menuHotkey"), [&c, raw] { c.menuHotkey(raw); });
        // An action with no binding, or with an empty one, keeps its entry and can still be
        // clicked; it just has no key.
        if (binding != bindings.end() && !binding->second.isEmpty())
            entry.key = binding->second.linuxCombination();
        entry.value = raw;
        (action.focusIndex() ? tiles : kinds[kindOf(action)]).append(entry);
        // The size is taken after the entry was appended, so it points right behind it: if
        // "lastSession" is the third focus entry, the slot is 3 and later entries move down by
        // one. Without that action the slot stays 0 and the submenu comes first.
        if (action == HotkeyAction::lastSession)
            tileSlot = kinds[ActionKind::focus].size();
    }
    kinds[ActionKind::focus].insert(tileSlot, MenuItem::menu(localized("Kachel wählen"), tiles));
    // Indexing the map creates an empty list for a kind that got no action, so all five submenus
    // are always returned, in this fixed order.
    return {MenuItem::menu(localized("Fokus"), kinds[ActionKind::focus]),
            MenuItem::menu(localized("Kacheln verschieben"), kinds[ActionKind::move]),
            MenuItem::menu(localized("Größe ändern"), kinds[ActionKind::resize]),
            MenuItem::menu(localized("Layout"), kinds[ActionKind::layout]),
            MenuItem::menu(localized("Sessions"), kinds[ActionKind::sessions])};
}

MenuItem MainMenu::sessionMenu() const
{
    // The entries come from the delegate's session menu and are fetched when the model is built.
    return MenuItem::menu(localized("Session"), m_delegate.sessionMenu().sessionMenuItems(std::nullopt, true));
}

MenuItem MainMenu::windowMenu() const
{
    MenuCommands& c = m_delegate.menuCommands();
    AppDelegate& d = m_delegate;
    MenuItem menu = MenuItem::menu(localized("Fenster"), {
        item(localized("Minimieren"), "performMiniaturize", [&c] { c.minimizeWindow(); }),
        item(localized("Zoomen"), "performZoom", [&c] { c.zoomWindow(); }),
    });
    // The open main windows, the current one checked.
    menu.fill = [&c, &d] {
        QList<MenuItem> items{MenuItem::separator()};
        for (MainWindowController* controller : d.windows()) {
            // A window can be destroyed after the list was filled. The QPointer then turns null,
            // and choosing its entry does nothing instead of reaching a deleted window.
            QPointer<QMainWindow> window(controller->window());
            MenuItem entry = MenuItem::command(window->windowTitle(), QStringLiteral("showWindow"), [&c, window] {
                if (window)
                    c.showWindow(window);
            });
            entry.check = controller == d.current();
            items.append(entry);
        }
        return items;
    };
    return menu;
}

}  // namespace quenmar
