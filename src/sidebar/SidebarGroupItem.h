#pragma once

#include "model/Group.h"

#include <QColor>
#include <QList>

namespace quenmar {

// What one group row shows, made by the tree for each draw.
struct SidebarGroupItem {
    Group group;
    QColor color;         // the group's colour as the tree shows it
    QList<QColor> dots;   // one status colour per session, in the group's order
    bool open = true;
    bool selected = false;  // some session of the group is selected
    bool hover = false;
    bool first = false;     // the tree's first row
    int waitingCount = 0;   // attached sessions of the group that wait

    bool operator==(const SidebarGroupItem&) const = default;
};

}  // namespace quenmar
