/*
 * Decides what happens to one extension's process without touching it: transition takes an event
 * and a time, changes the record and returns actions for the owner to perform. An unexpected end
 * goes through recordCrash, which plans a delayed restart or gives up at the third crash inside
 * the window. Two loops close outside this code: ScheduleRestart has to come back as RestartDue,
 * and the end of a terminated process as Exit, because a reload starts the new process only then.
 */
#include "extensions/ExtensionSupervisor.h"

#include "platform/Localized.h"

#include <algorithm>

namespace quenmar {

namespace {

using namespace std::chrono_literals;
using Action = SupervisorAction;

constexpr auto crashWindow = 120s;
constexpr auto stableRun = 120s;
constexpr size_t crashesThatEndRestarts = 3;
constexpr double restartDelays[] = {1, 5, 30};

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

}  // namespace

void ExtensionSupervisor::reset()
{
    crashes.clear();
    consecutive = 0;
    readyAt.reset();
    restartPending = false;
}

ExtensionSupervisor::Actions ExtensionSupervisor::start()
{
    state.value = ExtensionState::Starting{};
    return {Action{Action::Spawn{}}};
}

ExtensionSupervisor::Actions ExtensionSupervisor::stop()
{
    // Failed is the one state reaching this point without a process, so nothing is terminated
    // there. During a reload Terminate is returned a second time, and the later Exit finds the
    // state Off and starts nothing.
    const bool processRuns = !state.is<ExtensionState::Failed>();
    state.value = ExtensionState::Off{};
    restartPending = false;
    readyAt.reset();
    if (!processRuns)
        return {Action{Action::ClearUI{}}};
    return {Action{Action::Terminate{}}, Action{Action::ClearUI{}}};
}

ExtensionSupervisor::Actions ExtensionSupervisor::transition(const SupervisorEvent& event, Time now)
{
    using S = ExtensionState;
    const bool off = state.is<S::Off>();
    const bool failed = state.is<S::Failed>();
    const bool live = state.is<S::Starting>() || state.is<S::Running>();
    return std::visit(
        Overloaded{
            [&](const SupervisorEvent::Enable&) -> Actions {
                if (!off && !failed)
                    return {};
                // Enabling or reloading after a failure forgets the old crashes, so the count
                // towards giving up begins again at zero.
                reset();
                return start();
            },
            [&](const SupervisorEvent::Disable&) -> Actions { return off ? Actions{} : stop(); },
            [&](const SupervisorEvent::Reload&) -> Actions {
                if (failed) {
                    reset();
                    return start();
                }
                if (!live)
                    return {};
                state.value = S::Reloading{};
                readyAt.reset();
                return {Action{Action::Terminate{}}, Action{Action::ClearUI{}}};
            },
            [&](const SupervisorEvent::Ready&) -> Actions {
                if (!state.is<S::Starting>())
                    return {};
                state.value = S::Running{};
                readyAt = now;
                return {};
            },
            [&](const SupervisorEvent::RestartDue&) -> Actions {
                if (!failed || !restartPending)
                    return {};
                restartPending = false;
                return start();
            },
            [&](const SupervisorEvent::Exit& exit) -> Actions {
                // This comes before the check of exit.expected, because the end that a reload
                // asked for must lead to a start whichever way it is flagged.
                if (state.is<S::Reloading>())
                    return start();
                if (exit.expected || !live)
                    return {};
                return recordCrash(exit.text, now);
            },
        },
        event.value);
}

ExtensionSupervisor::Actions ExtensionSupervisor::recordCrash(const DeferredText& text, Time now)
{
    if (!state.is<ExtensionState::Starting>() && !state.is<ExtensionState::Running>())
        return {};
    // Ready at 0 s and a crash at 130 s make this crash number 1 again; a crash at 100 s, or one
    // before Ready, adds to the count.
    if (readyAt && now - *readyAt >= stableRun)
        consecutive = 1;
    else
        ++consecutive;
    readyAt.reset();
    // Old crashes leave before the new one is counted: with crashes at 0 and 60 s, a third at 119
    // s ends the restarts, while at 120 s the first has dropped out and two remain.
    std::erase_if(crashes, [&](Time t) { return now - t >= crashWindow; });
    crashes.push_back(now);
    if (crashes.size() >= crashesThatEndRestarts) {
        // restartPending is false here, so a RestartDue cannot revive the extension; it takes
        // Enable or Reload.
        state.value = ExtensionState::Failed{DeferredText::translated(QT_TR_NOOP("3 Abstürze in 2 min, bleibt aus"))};
        return {Action{Action::ClearUI{}}};
    }
    state.value = ExtensionState::Failed{text};
    restartPending = true;
    // The count is at least 1 here, so the index stays within 0 to 2. Crashes at 0, 100 and 130 s
    // with no stable run between them give delays of 1, 5 and 30 s.
    const double delay = restartDelays[std::min(consecutive, 3) - 1];
    return {Action{Action::ClearUI{}}, Action{Action::ScheduleRestart{delay}}};
}

}  // namespace quenmar
