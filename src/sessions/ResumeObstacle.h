#pragma once

#include "model/Session.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace quenmar {

// Why a conversation may not be taken over by a new session: a session
// already holds it (as its conversation or its key), no transcript of it
// exists below the configuration folder, or a Claude process whose status
// file names it still runs.
struct ResumeObstacle {
    enum class Kind { inRegistry, noTranscript, runningElsewhere };

    Kind kind = Kind::inRegistry;
    // The process that holds the conversation, for `runningElsewhere`.
    std::int64_t pid = 0;

    // Checked in that order; none when the conversation may be resumed.
    static std::optional<ResumeObstacle> find(const QString& id, const QList<Session>& sessions,
                                              const QString& configDirectory);
    // The control command's words for it.
    QString controlText(const QString& id) const;
};

// The control command's answer: the obstacle in words, or nothing.
std::optional<QString> resumeObstacle(const QString& id, const QList<Session>& sessions,
                                      const QString& configDirectory);

}  // namespace quenmar
