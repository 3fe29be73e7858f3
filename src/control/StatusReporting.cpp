/*
 * Turns a `status` request into an update of one session in the registry. Target and caller key
 * are converted to Qt strings and resolved to a session, whose id then addresses the registry; a
 * failed lookup is returned as the error and leaves the registry untouched.
 */
#include "control/StatusReporting.h"

#include "control/TargetResolution.h"
#include "sessions/SessionRegistry.h"

namespace quenmar {

namespace {

std::optional<QString> toQt(const std::optional<std::string>& text)
{
    // An absent field stays absent, so the registry can tell it from one sent as an empty string.
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

}  // namespace

ControlDispatcher::StatusReport statusReportsTo(SessionRegistry& registry)
{
    return [&registry](const ControlCommand::Status& status, const ControlRequest& request,
                       std::int32_t) -> ControlResult<void> {
        // The focused key is withheld on purpose: a report with neither a target nor a known
        // caller fails instead of landing on whichever session has focus.
        const auto session =
            resolveSessionTarget(toQt(status.target), registry.sessions(), toQt(request.caller), std::nullopt);
        if (!session)
            return std::unexpected(session.error());
        registry.applyReportedStatus(session->id, QString::fromStdString(status.state), toQt(status.sessionId),
                                     toQt(status.title), toQt(status.waitingFor), toQt(status.message),
                                     toQt(status.firstPrompt));
        return {};
    };
}

}  // namespace quenmar
