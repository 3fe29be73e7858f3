#pragma once

#include "app/MenuItem.h"
#include "model/Group.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

class AppDelegate;

// The submenu that moves sessions into a group: one item per group with
// its coloured dot, filled each time it opens. Sessions fixed when it is
// made, or, without them, the focused session of the current window at
// the moment it opens.
class MoveToGroupMenu {
public:
    // What a group item moves where.
    struct MoveRequest {
        QStringList sessionIds;
        QString groupId;
    };

    MoveToGroupMenu(AppDelegate& delegate, std::optional<QStringList> sessionIds);

    // An item titled `title` carrying such a menu.
    static MenuItem menuItem(AppDelegate& delegate, std::optional<QStringList> sessionIds, const QString& title);
    // The items as the menu opens now.
    QList<MenuItem> items() const;
    // One item per group of the store, in store order.
    QList<MenuItem> moveTargetItems(const QStringList& sessionIds) const;
    // Moves the sessions; every window is refreshed when anything changed.
    void moveToGroup(const MoveRequest& request) const;

    // The group's name; with another group of the same name, " · " and
    // "ssh <host>" or the folder, the home folder written as "~".
    static QString targetTitle(const Group& group, const QList<Group>& groups, const QString& home);
    // The group colour, darkened for light themes (60 % colour, 40 % black).
    static QColor dotColor(const QString& hexColor, bool darkTheme);
    static QIcon groupDot(const QColor& color);

    std::optional<QStringList> sessionIds;

private:
    AppDelegate& m_delegate;
};

}  // namespace quenmar
