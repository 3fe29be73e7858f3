#pragma once

#include "core/ControlError.h"
#include "model/Group.h"
#include "model/Session.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// The session a -t word names: an exact key or sessionId first, else the one
// session whose key or sessionId begins with the word or whose shown title
// equals it in any letter case. Without a word: the caller's session, else
// the focused one.
ControlResult<Session> resolveSessionTarget(const std::optional<QString>& word,
                                            const QList<Session>& sessions,
                                            const std::optional<QString>& callerKey,
                                            const std::optional<QString>& focusedKey);

// The group a -t word names: an exact id first, else the one group whose id
// begins with the word or whose name equals it in any letter case. Without a
// word: the group of the session found as above.
ControlResult<Group> resolveGroupTarget(const std::optional<QString>& word,
                                        const QList<Group>& groups,
                                        const QList<Session>& sessions,
                                        const std::optional<QString>& callerKey,
                                        const std::optional<QString>& focusedKey);

}  // namespace quenmar
