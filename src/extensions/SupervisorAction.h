#pragma once

#include <variant>

namespace quenmar {

// What the owner of a supervisor must do after an event, in order.
struct SupervisorAction {
    struct ScheduleRestart {
        double delay = 0;  // seconds until the owner feeds `restartDue`
        bool operator==(const ScheduleRestart&) const = default;
    };
    struct Spawn {
        bool operator==(const Spawn&) const = default;
    };
    // Stop the running process; with none running, feed an expected `exit` at once.
    struct Terminate {
        bool operator==(const Terminate&) const = default;
    };
    // Remove the extension's panels, status entry, palette and footer items.
    struct ClearUI {
        bool operator==(const ClearUI&) const = default;
    };

    std::variant<ScheduleRestart, Spawn, Terminate, ClearUI> value;

    bool operator==(const SupervisorAction&) const = default;
};

}  // namespace quenmar
