#pragma once

#include "model/Session.h"

#include <QColor>
#include <QString>

#include <optional>

namespace quenmar {

// What one session row shows, made by the tree for each draw.
struct SidebarSessionItem {
    Session session;
    QColor color;  // the group's colour as the tree shows it: bar and project prefix
    QColor dot;    // the status dot's colour, flashes included
    std::optional<QString> project;  // the group's name, only in the flat list
    bool breathing = false;  // the tree draws an animated dot in place of the status dot
    bool attached = false;
    bool selected = false;
    bool focused = false;
    bool keyFocus = false;  // the keyboard is in the tree
    bool hover = false;
    std::optional<QString> message;  // only while the tree shows messages
    bool showAge = true;
    bool unread = false;
};

}  // namespace quenmar
