#pragma once

#include "model/Session.h"
#include "platform/ProcessRunner.h"

#include <QString>

namespace quenmar {

// Which of the user's session scripts runs.
enum class HookEvent { newSession, focus, remove };

// Starts the user's scripts "session-new", "session-focus" and
// "session-remove" in ~/.config/quenmar/hooks for a session event.
class HookRunner {
public:
    static QString scriptName(HookEvent event);
    static QString hooksFolder();

    // Starts the script, when one is there and safe, and returns at once. The
    // script gets the session's folder (its active worktree when it has one),
    // conversation id and title as arguments and QUENMAR_* variables on top
    // of `baseEnvironment`. It is never waited for, limited or killed; a
    // script that cannot start is logged.
    static void run(HookEvent event, const Session& session, const ProcessEnvironment& baseEnvironment);

    // The file (followed through symbolic links) belongs to the real user and
    // neither group nor others may write it.
    static bool hookPathIsSafe(const QString& path);
};

}  // namespace quenmar
