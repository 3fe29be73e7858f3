#pragma once

#include "platform/DeferredText.h"

#include <variant>

namespace quenmar {

// What happened to an extension, as its owner feeds it to the supervisor.
struct SupervisorEvent {
    // The process ended: `expected` when it was asked to stop; `text` its end
    // report, a launch error or the owner's own reason.
    struct Exit {
        bool expected = false;
        DeferredText text;
    };
    struct Enable {};
    struct Disable {};
    struct Reload {};
    struct Ready {};
    struct RestartDue {};

    std::variant<Exit, Enable, Disable, Reload, Ready, RestartDue> value;
};

}  // namespace quenmar
