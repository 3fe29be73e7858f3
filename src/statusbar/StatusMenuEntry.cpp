/*
 * Builds the kinds of menu entry from the struct's defaults, setting only the fields a kind needs,
 * so entries made alike compare equal when the controller decides whether to rebuild the menu.
 */
#include "statusbar/StatusMenuEntry.h"

namespace quenmar {

StatusMenuEntry StatusMenuEntry::line()
{
    StatusMenuEntry entry;
    entry.separator = true;
    return entry;
}

StatusMenuEntry StatusMenuEntry::session(const QString& title, Image image, const QString& key)
{
    StatusMenuEntry entry;
    entry.title = title;
    entry.image = image;
    entry.action = Action::select;
    entry.sessionKey = key;
    return entry;
}

StatusMenuEntry StatusMenuEntry::command(const QString& title, Action action, bool enabled)
{
    StatusMenuEntry entry;
    entry.title = title;
    entry.action = action;
    entry.enabled = enabled;
    return entry;
}

}  // namespace quenmar
