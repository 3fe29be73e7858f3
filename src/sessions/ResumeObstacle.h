#pragma once

#include "model/Session.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// Why a conversation may not be taken over by a new session, or nothing:
// a session already holds it (as its conversation or its key), no transcript
// of it exists below `configDirectory`, or a Claude process whose status
// file names it still runs.
std::optional<QString> resumeObstacle(const QString& id, const QList<Session>& sessions,
                                      const QString& configDirectory);

}  // namespace quenmar
