#pragma once

#include <QIcon>
#include <QKeyCombination>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace quenmar {

// One entry of the application's menu model. The same items make every
// window's menu bar, the context menus and the key matching, so a test can
// read titles, keys and enabled states without opening a menu.
struct MenuItem {
    enum class Kind { command, separator, submenu };

    Kind kind = Kind::command;
    // Already looked up in the active language.
    QString title;
    // The command's name ("menuNewSession", "menuHotkey"); empty for an item
    // that only carries a submenu or does nothing.
    QString action;
    // The key shown beside the title, in this system's names. Menus never
    // register it as a shortcut: the application's key filter matches it.
    std::optional<QKeyCombination> key;
    // What the command acts on: a session key, a group id, a layout mode's
    // raw value, a keyboard action's raw value.
    QVariant value;
    int tag = 0;
    // Nothing: no check mark can show; true or false: a checkable item.
    std::optional<bool> check;
    QIcon icon;
    // Asked when the menu opens and when the key is pressed; none means
    // always enabled.
    std::function<bool()> enabled;
    std::function<void()> run;
    // A submenu's items fixed when the item is made, followed by those
    // that `fill` makes afresh each time the submenu opens.
    QList<MenuItem> submenu;
    std::function<QList<MenuItem>()> fill;

    bool isEnabled() const { return !enabled || enabled(); }
    bool isSeparator() const { return kind == Kind::separator; }
    bool hasSubmenu() const { return kind == Kind::submenu; }
    // Runs the command when it is enabled now; otherwise the system beep
    // sounds. False when it did not run.
    bool trigger() const;
    // The submenu as it shows now: the fixed items, then `fill`'s.
    QList<MenuItem> submenuItems() const;

    static MenuItem separator();
    static MenuItem command(const QString& title, const QString& action, std::function<void()> run,
                            std::optional<QKeyCombination> key = std::nullopt);
    static MenuItem menu(const QString& title, QList<MenuItem> items);
    static MenuItem menu(const QString& title, std::function<QList<MenuItem>()> fill);
};

}  // namespace quenmar
