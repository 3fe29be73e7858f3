#pragma once

#include "extensions/ExtensionState.h"
#include "extensions/SupervisorAction.h"
#include "extensions/SupervisorEvent.h"

#include <chrono>
#include <optional>
#include <vector>

namespace quenmar {

// The restart policy of one extension: a plain value without a clock of its
// own. The owner feeds it every event with the current time, keeps the
// changed record and performs the returned actions in order.
struct ExtensionSupervisor {
    using Time = std::chrono::steady_clock::time_point;
    using Actions = std::vector<SupervisorAction>;

    ExtensionState state;
    std::vector<Time> crashes;  // within the last 120 s
    int consecutive = 0;        // crashes since the last stable run
    std::optional<Time> readyAt;
    bool restartPending = false;

    Actions transition(const SupervisorEvent& event, Time now);
    // The bookkeeping of an unexpected end while starting or running.
    Actions recordCrash(const DeferredText& text, Time now);

    bool operator==(const ExtensionSupervisor&) const = default;

private:
    void reset();
    Actions start();
    Actions stop();
};

}  // namespace quenmar
