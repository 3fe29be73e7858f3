#pragma once

#include "core/ControlError.h"
#include "model/Group.h"
#include "model/Session.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>

namespace quenmar {

// What one request may name: the sessions and groups as they are now, the
// session the request comes from and the focused tile.
struct ControlScope {
    QList<Session> sessions;
    QList<Group> groups;
    std::optional<QString> caller;
    std::optional<QString> focused;
};

// The session a -t word (or its absence) names, if the caller may act on
// it: its own session, one that shares a group with it, or any when it runs
// in no session or the user allows sessions to steer others.
ControlResult<Session> checkControlPermission(const ControlScope& scope, const std::optional<QString>& target);

// The group a -t word (or its absence) names; with `check`, only a group
// that lists the caller unless no caller or the setting allows any.
ControlResult<Group> checkControlPermission(const ControlScope& scope, const std::optional<QString>& target,
                                            bool check);

// A word of a parsed command as Qt text.
std::optional<QString> optionalText(const std::optional<std::string>& text);

// An existing folder named by a word as the client typed it in `cwd`.
ControlResult<QString> controlFolder(const QString& word, const QString& cwd);

}  // namespace quenmar
