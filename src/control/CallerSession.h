#pragma once

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar {

// The session a control request comes from, found from the peer process
// alone: the peer's session id first (every terminal's child leads its own
// session, so hooks and shells are found at once), then the peer and its
// ancestors, at most 64 of them, for processes that made a session of their
// own. `keysByPid` maps each terminal's child to its session key. What the
// client claims about itself is never asked.
std::optional<QString> resolveCallerSession(std::int32_t peerPid, const QMap<std::int32_t, QString>& keysByPid);

}  // namespace quenmar
