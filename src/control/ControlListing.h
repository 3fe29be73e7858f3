#pragma once

#include "core/ControlError.h"
#include "core/LayoutMode.h"
#include "model/Group.h"
#include "model/Session.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// What `ls` shows: every group in the store's order with its sessions in the
// group's order, and how the current window shows them. Sessions in no
// group are not listed.
struct ControlListing {
    QList<Session> sessions;
    QList<Group> groups;
    QSet<QString> running;  // keys with a terminal
    QSet<QString> ended;    // keys whose process ended by itself
    LayoutMode mode = LayoutMode::grid;
    std::optional<QString> focused;
    QStringList selected;

    // A block per group: its line, then one line per session with the
    // focus mark, the key, the status padded to 8 and the title.
    QString text() const;
    // Pretty-printed with sorted keys; absent optionals are left out.
    QString json() const;

    // The status word: the session's own while it has a terminal, else
    // "ended" or "stopped".
    QString statusWord(const Session& session) const;

    // The configured hosts one a line, or {hosts, recent} as compact JSON.
    static QString sshHosts(bool json, const QStringList& hosts, const QStringList& recent);
};

}  // namespace quenmar
