/*
 * Makes the entries of the menu model and runs their commands. An entry is a plain value whose
 * callbacks decide late: enabling is asked at the trigger, filled items are made at each request.
 */
#include "app/MenuItem.h"

#include <QApplication>

namespace quenmar {

bool MenuItem::trigger() const
{
    // The rule is asked again here because a key press can arrive without the menu having been
    // opened. An entry without a command beeps too.
    if (!run || !isEnabled()) {
        QApplication::beep();
        return false;
    }
    run();
    return true;
}

QList<MenuItem> MenuItem::submenuItems() const
{
    return fill ? submenu + fill() : submenu;
}

MenuItem MenuItem::separator()
{
    MenuItem item;
    item.kind = Kind::separator;
    return item;
}

MenuItem MenuItem::command(const QString& title, const QString& action, std::function<void()> run,
                           std::optional<QKeyCombination> key)
{
    MenuItem item;
    item.title = title;
    item.action = action;
    item.run = std::move(run);
    item.key = key;
    return item;
}

MenuItem MenuItem::menu(const QString& title, QList<MenuItem> items)
{
    MenuItem item;
    item.kind = Kind::submenu;
    item.title = title;
    item.submenu = std::move(items);
    return item;
}

MenuItem MenuItem::menu(const QString& title, std::function<QList<MenuItem>()> fill)
{
    MenuItem item;
    item.kind = Kind::submenu;
    item.title = title;
    item.fill = std::move(fill);
    return item;
}

}  // namespace quenmar
