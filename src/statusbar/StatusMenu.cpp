/*
 * Turns the groups' sessions into the tray's texts and menu entries without touching a widget.
 * collect picks the keys to show, and build makes entries from those lists, looking each session
 * up again by key and getting its title from entryTitle.
 */
#include "statusbar/StatusMenu.h"

#include "model/GroupStore.h"
#include "platform/Localized.h"
#include "ui/VisibleSymbols.h"

namespace quenmar::StatusMenu {

Lists collect(const GroupStore& store, const QHash<QString, Session>& byKey, const QSet<QString>& unread)
{
    Lists lists;
    for (const Group& group : store.groups()) {
        for (const QString& key : group.sessionIds) {
            const auto session = byKey.constFind(key);
            if (session == byKey.constEnd())
                continue;
            // Waiting is tested first, so a session that is both waiting and unread is listed
            // once, under waiting.
            if (session->status() == SessionStatus::waiting)
                lists.waiting.append(key);
            else if (unread.contains(key))
                lists.fresh.append(key);
        }
    }
    return lists;
}

QString titleText(qsizetype waiting, qsizetype fresh)
{
    if (waiting == 0 && fresh == 0)
        return {};
    return localized("  %1 warten · %2 neu").arg(waiting).arg(fresh);
}

QString entryTitle(const GroupStore& store, const Session& session, const QDateTime& now)
{
    const auto group = store.groupContaining(session.id);
    return visibleSymbols((group ? group->name : QString()) + QStringLiteral(" › ") + session.title()) +
           QStringLiteral(" · ") + session.relativeAge(now);
}

QList<StatusMenuEntry> build(const Lists& lists, const GroupStore& store, const QHash<QString, Session>& byKey,
                             const QDateTime& now)
{
    QList<StatusMenuEntry> entries;
    const auto addSessions = [&](const QStringList& keys, StatusMenuEntry::Image image) {
        for (const QString& key : keys) {
            // value() gives a default-constructed Session for an unknown key, so the lists should
            // come from collect with the same byKey.
            entries.append(StatusMenuEntry::session(entryTitle(store, byKey.value(key), now), image, key));
        }
    };
    addSessions(lists.waiting, StatusMenuEntry::Image::clock);
    addSessions(lists.fresh, StatusMenuEntry::Image::checkmark);
    // One waiting session gives five entries: the session, a line, the jump, a line and the open
    // command. Empty lists give three, starting with a disabled text.
    if (entries.isEmpty()) {
        entries.append(
            StatusMenuEntry::command(localized("Keine wartenden Sessions"), StatusMenuEntry::Action::none, false));
    } else {
        entries.append(StatusMenuEntry::line());
        entries.append(StatusMenuEntry::command(localized("Nächste wartende Session"),
                                                StatusMenuEntry::Action::nextWaiting, !lists.waiting.isEmpty()));
    }
    entries.append(StatusMenuEntry::line());
    entries.append(StatusMenuEntry::command(localized("Quenmar öffnen"), StatusMenuEntry::Action::open));
    return entries;
}

}  // namespace quenmar::StatusMenu
