/*
 * Builds the rows of a menu that moves sessions into a group, and carries out the move. menuItem
 * wraps the chosen sessions in a callback that builds a fresh list on demand; items settles which
 * sessions are meant, and moveTargetItems turns the store's groups into rows. A chosen row goes
 * through moveToGroup, which changes the store first and refreshes the windows only after a
 * change. The callbacks hold the delegate through a QPointer, so they do nothing once it is gone.
 */
#include "app/MoveToGroupMenu.h"

#include "model/PathNames.h"

#include "app/AppDelegate.h"
#include "platform/Localized.h"
#include "ui/ColorTheme.h"
#include "ui/Colors.h"
#include "ui/VisibleSymbols.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace quenmar {

MoveToGroupMenu::MoveToGroupMenu(AppDelegate& delegate, std::optional<QStringList> ids)
    : sessionIds(std::move(ids)), m_delegate(delegate)
{
}

MenuItem MoveToGroupMenu::menuItem(AppDelegate& delegate, std::optional<QStringList> sessionIds, const QString& title)
{
    QPointer<AppDelegate> owner(&delegate);
    return MenuItem::menu(title, [owner, sessionIds] {
        return owner ? MoveToGroupMenu(*owner, sessionIds).items() : QList<MenuItem>();
    });
}

QList<MenuItem> MoveToGroupMenu::items() const
{
    QStringList keys;
    // A list that is given but empty does not fall back to the focused session; it ends in the
    // disabled placeholder row.
    if (sessionIds) {
        keys = *sessionIds;
    } else if (const MainWindowController* window = m_delegate.current()) {
        if (const std::optional<QString>& focused = AppDelegate::workspaceOf(*window)->focused)
            keys = {*focused};
    }
    if (!keys.isEmpty())
        return moveTargetItems(keys);
    MenuItem none = MenuItem::command(localized("Keine Session fokussiert"), QString(), nullptr);
    none.enabled = [] { return false; };
    return {none};
}

QList<MenuItem> MoveToGroupMenu::moveTargetItems(const QStringList& keys) const
{
    const QList<Group>& groups = m_delegate.store().groups();
    const bool dark = ColorTheme::current().dark;
    QPointer<AppDelegate> owner(&m_delegate);
    QList<MenuItem> items;
    for (const Group& group : groups) {
        // The request holds its own copies of the keys and the group id, so a later change of
        // focus does not alter what an open row moves.
        const MoveRequest request{keys, group.id};
        MenuItem item = MenuItem::command(targetTitle(group, groups, QDir::homePath()), QStringLiteral("menuMoveToGroup"),
                                          [owner, request] {
                                              if (owner)
                                                  MoveToGroupMenu(*owner, request.sessionIds).moveToGroup(request);
                                          });
        item.value = group.id;
        item.icon = groupDot(dotColor(group.color, dark));
        // With two of three sessions already in the group the row stays unchecked and enabled;
        // with all three inside it is checked and disabled.
        const bool allInside =
            std::all_of(keys.cbegin(), keys.cend(), [&](const QString& key) { return group.sessionIds.contains(key); });
        item.check = allInside;
        item.enabled = [allInside] { return !allInside; };
        items.append(item);
    }
    return items;
}

void MoveToGroupMenu::moveToGroup(const MoveRequest& request) const
{
    if (m_delegate.store().moveSessions(request.sessionIds, request.groupId))
        m_delegate.refreshWindows();
}

QString MoveToGroupMenu::targetTitle(const Group& group, const QList<Group>& groups, const QString& home)
{
    // The count includes the group itself, so 1 means a unique name and 2 is the first clash.
    const auto sameName =
        std::count_if(groups.cbegin(), groups.cend(), [&](const Group& other) { return other.name == group.name; });
    if (sameName < 2)
        return visibleSymbols(group.name);
    if (group.host)
        return visibleSymbols(group.name + QStringLiteral(" · ssh ") + *group.host);
    return visibleSymbols(group.name + QStringLiteral(" · ") + abbreviateHome(group.cwd, home));
}

QColor MoveToGroupMenu::dotColor(const QString& hexColor, bool darkTheme)
{
    const QColor color = fromHex(hexColor);
    return darkTheme ? color : mix(color, Qt::black, 0.6);
}

QIcon MoveToGroupMenu::groupDot(const QColor& color)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // At a ratio of 2 this is 20 by 20 device pixels, still painted in 10 by 10 logical units, so
    // the circle of 8 keeps its margin of 1.
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    return QIcon(pixmap);
}

}  // namespace quenmar
