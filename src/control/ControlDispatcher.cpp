#include "control/ControlDispatcher.h"

#include "core/ControlParser.h"

namespace quenmar {

ControlResponse ControlDispatcher::answer(const ControlRequest& request, std::int32_t peerPid) const
{
    if (!reportStatus)
        return ControlResponse::starting();
    const auto command = parseControlCommand(request.argv);
    if (!command)
        return ControlResponse::failure(command.error().message);
    const auto* status = command->get<ControlCommand::Status>();
    if (!status)
        return ControlResponse::starting();
    if (auto applied = reportStatus(*status, request, peerPid); !applied)
        return ControlResponse::failure(applied.error().message);
    return ControlResponse::ok("");
}

}  // namespace quenmar
