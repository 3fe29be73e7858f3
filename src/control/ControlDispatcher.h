#pragma once

#include "core/ControlCommand.h"
#include "core/ControlError.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"

#include <cstdint>
#include <functional>

namespace quenmar {

// Turns one control request into its reply. Until the session store takes
// reports, every request is answered "Quenmar startet noch" and the client
// waits; once `reportStatus` is set, `status` reaches it and the other
// commands still wait for their own handling.
class ControlDispatcher {
public:
    // Applies one reported status; `peerPid` is the reporting process, from
    // which the caller's session is found.
    using StatusReport =
        std::function<ControlResult<void>(const ControlCommand::Status&, const ControlRequest&, std::int32_t peerPid)>;

    StatusReport reportStatus;

    ControlResponse answer(const ControlRequest& request, std::int32_t peerPid) const;
};

}  // namespace quenmar
