#pragma once

#include "control/ControlDispatcher.h"

namespace quenmar {

class SessionRegistry;

// Carries the control socket's `status` command into the session registry:
// the session is the one `-t` names, else the caller's. The registry must
// outlive the returned function.
ControlDispatcher::StatusReport statusReportsTo(SessionRegistry& registry);

}  // namespace quenmar
