#include "sessions/RemoteTmuxSessions.h"

namespace quenmar {

QFuture<std::optional<QStringList>> remoteTmuxSessions(const QString& host, const ProcessEnvironment& environment,
                                                       const QString& ssh)
{
    ProcessRequest request;
    request.executable = ssh;
    // BatchMode fails where ssh would ask; the remote command succeeds with
    // or without a tmux server, so only ssh itself gives another status.
    request.arguments = {QStringLiteral("-o"), QStringLiteral("BatchMode=yes"), QStringLiteral("-o"),
                         QStringLiteral("ConnectTimeout=5"), QStringLiteral("--"), host,
                         QStringLiteral("tmux list-sessions -F '#S' 2>/dev/null || true")};
    request.environment = environment;
    request.timeLimit = 60;
    request.stderrMode = StderrMode::discard;
    return execute(std::move(request)).then([](const Result<ProcessResult>& result) -> std::optional<QStringList> {
        if (!result || result->status != 0)
            return std::nullopt;
        return result->output.split(u'\n', Qt::SkipEmptyParts);
    });
}

}  // namespace quenmar
