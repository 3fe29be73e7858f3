#pragma once

#include <QString>

namespace quenmar {

// One line of the tray item's menu, as plain data: the menu is built from a
// list of these, and tests read the list without a tray.
struct StatusMenuEntry {
    enum class Action { none, select, nextWaiting, open };
    enum class Image { none, clock, checkmark };

    QString title;  // as shown; empty for a separator
    Image image = Image::none;
    bool enabled = true;
    bool separator = false;
    Action action = Action::none;
    QString sessionKey;  // with `select`

    static StatusMenuEntry line();
    static StatusMenuEntry session(const QString& title, Image image, const QString& key);
    static StatusMenuEntry command(const QString& title, Action action, bool enabled = true);

    bool operator==(const StatusMenuEntry&) const = default;
};

}  // namespace quenmar
