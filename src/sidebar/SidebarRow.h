#pragma once

#include "model/Group.h"
#include "model/Session.h"

#include <QString>

#include <optional>

namespace quenmar {

// One visible row of the tree: a group, or a session with the group that
// lists it.
struct SidebarRow {
    Group group;
    std::optional<Session> session;

    static SidebarRow ofGroup(const Group& group) { return {group, std::nullopt}; }
    static SidebarRow ofSession(const Session& session, const Group& group) { return {group, session}; }

    bool isGroup() const { return !session.has_value(); }
    bool isSession() const { return session.has_value(); }

    // "g:" and the group's id, or "s:" and the session's id.
    QString id() const;

    // Rows that compare equal draw the same; a group row never equals a
    // session row.
    bool operator==(const SidebarRow&) const = default;
};

}  // namespace quenmar
