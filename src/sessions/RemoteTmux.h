#pragma once

#include "core/Error.h"
#include "sessions/LaunchCommand.h"

#include <QString>

#include <optional>

namespace quenmar {

// The terminal of a remote tile: ssh to the host, into its tmux session when
// the host has tmux, else into a plain login shell with a note saying so.
struct RemoteTmux {
    static constexpr const char* sshPath = "/usr/bin/ssh";

    // Probes the host for tmux, then replaces itself by the right ssh. The
    // host and the tmux command arrive as $1 and $2, never inside the text.
    static QString probeScript();

    // The remote shell command: attach to the named session or create it.
    static QString tmuxCommand(const std::optional<QString>& sessionName);

    // A name in single quotes for a POSIX shell.
    static QString shellQuoted(const QString& text);

    // Refuses a host ssh would read as an option.
    static Result<LaunchCommand> command(const QString& host, const std::optional<QString>& sessionName,
                                         const QString& ssh = QString::fromLatin1(sshPath));
};

}  // namespace quenmar
