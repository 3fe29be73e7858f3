#pragma once

#include "app/MenuItem.h"

#include <QKeyCombination>
#include <QList>

#include <functional>
#include <optional>

class QMainWindow;

namespace quenmar {

class AppDelegate;

// The application's six menus ("Quenmar", "Datei", "Bearbeiten", "Ansicht",
// "Session", "Fenster") as one model, built afresh at launch, on a language
// change and when the settings are applied; every build gives every main
// window a new menu bar. Menus only show their keys; the application's key
// filter finds the item of a pressed key with `itemForKey` (or walks
// `allItems`), consumes the key even when the item is disabled, and runs it
// through `MenuItem::trigger`, which asks the enabling rule again.
class MainMenu {
public:
    explicit MainMenu(AppDelegate& delegate);

    // The model from the current language and key bindings, then a new bar
    // on every open main window.
    void rebuild();
    // A new bar from the model on one window, replacing its old one.
    void install(QMainWindow& window);

    // The six top-level items, each carrying its menu.
    const QList<MenuItem>& menus() const { return m_menus; }
    // Every item with an action, submenus with fixed items included, in menu
    // order (menus filled on opening hold no keys and are left out).
    QList<MenuItem> allItems() const;
    // The item that shows this key; nothing when no item has it.
    std::optional<MenuItem> itemForKey(QKeyCombination key) const;
    // How often the model was built; tests see the rebuilds.
    int builds() const { return m_builds; }

    // The key of a main-menu command on this system; nothing for a command
    // without one.
    static std::optional<QKeyCombination> menuKey(const char* action);

private:
    void buildModel();
    MenuItem item(const QString& title, const char* action, std::function<void()> run) const;
    MenuItem applicationMenu() const;
    MenuItem fileMenu() const;
    MenuItem editMenu() const;
    MenuItem viewMenu() const;
    QList<MenuItem> keyboardActionItems() const;
    MenuItem sessionMenu() const;
    MenuItem windowMenu() const;

    AppDelegate& m_delegate;
    QList<MenuItem> m_menus;
    int m_builds = 0;
};

}  // namespace quenmar
