/*
 * Builds the local sh command that opens a remote tile: the host is checked first, then the
 * script, the ssh path, the host and the quoted tmux command are put together as separate
 * arguments.
 */
#include "sessions/RemoteTmux.h"

#include "platform/Localized.h"

namespace quenmar {

QString RemoteTmux::probeScript()
{
    return QStringLiteral(
        "case $(\"$0\" -n -o BatchMode=yes -o ConnectTimeout=5 -- \"$1\" 'tmux -V' 2>/dev/null) in\n"
        "  tmux*) exec \"$0\" -t -o ConnectTimeout=5 -- \"$1\" \"$2\" ;;\n"
        "esac\n"
        "printf '%s\\n' \"$3\"; exec \"$0\" -t -o ConnectTimeout=5 -- \"$1\"");
}

QString RemoteTmux::shellQuoted(const QString& text)
{
    QString quoted = text;
    // Each inner quote closes the string, adds an escaped quote and reopens it: a'b becomes
    // 'a'\''b'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString RemoteTmux::tmuxCommand(const std::optional<QString>& sessionName)
{
    if (!sessionName)
        return QStringLiteral("tmux attach || tmux new -As main");
    return QStringLiteral("tmux new -As ") + shellQuoted(*sessionName);
}

Result<LaunchCommand> RemoteTmux::command(const QString& host, const std::optional<QString>& sessionName,
                                          const QString& ssh)
{
    if (host.isEmpty() || host.startsWith(u'-'))
        return failure(
            localized("Ungültiger Host für ssh: Er darf nicht leer sein und nicht mit „-“ beginnen.").toStdString());
    // After -c and the script, sh numbers the rest from $0: ssh, host, tmux command, note. The
    // order must match probeScript.
    return LaunchCommand{QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), probeScript(), ssh, host, tmuxCommand(sessionName),
                          localized("Kein tmux auf diesem Host, normale Shell")},
                         QStringLiteral("sh")};
}

}  // namespace quenmar
