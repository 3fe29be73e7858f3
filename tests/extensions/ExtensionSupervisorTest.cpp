/*
 * Drives the supervisor as a plain state machine: an event and a time go in, the state changes in
 * place and a list of actions comes back, with no process or timer involved. The table starts each
 * state and event pairing from a freshly prepared supervisor. The tests after it run sequences,
 * because crash times, the consecutive count and a pending restart carry over from one event to
 * the next. Times are passed in explicitly, so delays and time limits are checked without waiting.
 */
#include "extensions/ExtensionSupervisor.h"

#include <gtest/gtest.h>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

using S = ExtensionState;
using A = SupervisorAction;
using E = SupervisorEvent;
using Time = ExtensionSupervisor::Time;

const Time t0{std::chrono::hours(1)};

// Turns fractional offsets such as 1.5 into a time point; the cast is explicit because a
// floating-point duration does not convert to integer ticks by itself.
Time at(double seconds)
{
    return t0 + std::chrono::duration_cast<Time::duration>(std::chrono::duration<double>(seconds));
}

// Sets the state directly instead of reaching it through events, so the fields that normally go
// with that state have to be filled in by hand.
ExtensionSupervisor in(S state)
{
    ExtensionSupervisor supervisor;
    supervisor.state = state;
    // A failed state with no restart scheduled ignores RestartDue, so without this the "due
    // failed" row would get no spawn.
    if (state.is<S::Failed>())
        supervisor.restartPending = true;
    // The table's events come at t0 + 10 s, which makes this a run of 10 s, short of the 120 s
    // that count as stable.
    if (state.is<S::Running>())
        supervisor.readyAt = t0;
    return supervisor;
}

const A spawn{A::Spawn{}};
const A terminate{A::Terminate{}};
const A clearUI{A::ClearUI{}};
A restartAfter(double seconds)
{
    return A{A::ScheduleRestart{seconds}};
}

// One row of the table. The actions are compared as a vector, so their order counts: terminate has
// to come before clearUI.
struct Cell {
    const char* name;
    S before;
    E event;
    S after;
    std::vector<A> actions;
};

// GoogleTest finds this by its name and argument type, and prints the row's name in place of the
// raw bytes of the struct.
void PrintTo(const Cell& cell, std::ostream* out)
{
    *out << cell.name;
}

class Transition : public ::testing::TestWithParam<Cell> {};

TEST_P(Transition, FollowsTheTable)
{
    ExtensionSupervisor supervisor = in(GetParam().before);
    EXPECT_EQ(supervisor.transition(GetParam().event, t0 + 10s), GetParam().actions);
    EXPECT_EQ(supervisor.state, GetParam().after) << supervisor.state.label().toStdString();
}

const S off{S::Off{}};
const S starting{S::Starting{}};
const S running{S::Running{}};
const S reloading{S::Reloading{}};
// The text differs from the one in the crash event, so the "crash failed" row expects the earlier
// reason to stay.
const S failed{S::Failed{u"x"_qs}};
const E enable{E::Enable{}};
const E disable{E::Disable{}};
const E reload{E::Reload{}};
const E ready{E::Ready{}};
const E due{E::RestartDue{}};
// With the flag true, a starting or running supervisor ignores the exit; with false it becomes
// Failed and takes over the event's text. A reloading one spawns in both cases.
const E expected{E::Exit{true, u"Gestoppt"_qs}};
const E crash{E::Exit{false, u"boom"_qs}};
const S crashed{S::Failed{u"boom"_qs}};

// Reloading does not spawn at once: terminate goes out first, and the spawn follows when the exit
// arrives, so the old and the new process do not overlap. A second reload in between adds no
// second terminate.
INSTANTIATE_TEST_SUITE_P(
    Table, Transition,
    ::testing::Values(
        Cell{"enable off", off, enable, starting, {spawn}},
        Cell{"enable starting", starting, enable, starting, {}},
        Cell{"enable running", running, enable, running, {}},
        Cell{"enable reloading", reloading, enable, reloading, {}},
        Cell{"enable failed", failed, enable, starting, {spawn}},
        Cell{"disable off", off, disable, off, {}},
        Cell{"disable starting", starting, disable, off, {terminate, clearUI}},
        Cell{"disable running", running, disable, off, {terminate, clearUI}},
        Cell{"disable reloading", reloading, disable, off, {terminate, clearUI}},
        Cell{"disable failed", failed, disable, off, {clearUI}},
        Cell{"reload off", off, reload, off, {}},
        Cell{"reload starting", starting, reload, reloading, {terminate, clearUI}},
        Cell{"reload running", running, reload, reloading, {terminate, clearUI}},
        Cell{"reload reloading", reloading, reload, reloading, {}},
        Cell{"reload failed", failed, reload, starting, {spawn}},
        Cell{"ready off", off, ready, off, {}},
        Cell{"ready starting", starting, ready, running, {}},
        Cell{"ready running", running, ready, running, {}},
        Cell{"ready reloading", reloading, ready, reloading, {}},
        Cell{"ready failed", failed, ready, failed, {}},
        Cell{"due off", off, due, off, {}},
        Cell{"due starting", starting, due, starting, {}},
        Cell{"due running", running, due, running, {}},
        Cell{"due reloading", reloading, due, reloading, {}},
        Cell{"due failed", failed, due, starting, {spawn}},
        Cell{"expected exit off", off, expected, off, {}},
        Cell{"expected exit starting", starting, expected, starting, {}},
        Cell{"expected exit running", running, expected, running, {}},
        Cell{"expected exit reloading", reloading, expected, starting, {spawn}},
        Cell{"expected exit failed", failed, expected, failed, {}},
        Cell{"crash off", off, crash, off, {}},
        Cell{"crash starting", starting, crash, crashed, {clearUI, restartAfter(1)}},
        Cell{"crash running", running, crash, crashed, {clearUI, restartAfter(1)}},
        Cell{"crash reloading", reloading, crash, starting, {spawn}},
        Cell{"crash failed", failed, crash, failed, {}}));

TEST(Supervisor, ReadyKeepsItsFirstTimeAndDisableVoidsARestart)
{
    ExtensionSupervisor supervisor = in(starting);
    supervisor.transition(ready, at(1));
    // The second Ready arrives while already running and must not move readyAt, or the length of
    // the run would be measured from 5 s instead of 1 s.
    supervisor.transition(ready, at(5));
    EXPECT_EQ(supervisor.readyAt, at(1));

    supervisor.transition(crash, at(10));
    ASSERT_TRUE(supervisor.restartPending);
    // Only clearUI is expected, without terminate, because after a crash there is no process left
    // to end.
    EXPECT_EQ(supervisor.transition(disable, at(11)), std::vector<A>{clearUI});
    EXPECT_FALSE(supervisor.restartPending);
    // Disabling cancels the restart but leaves the count of crashes in a row as it was.
    EXPECT_EQ(supervisor.consecutive, 1);
    // A restart timer may already have fired when the extension is disabled, so a late RestartDue
    // in the off state must do nothing.
    EXPECT_EQ(supervisor.transition(due, at(12)), std::vector<A>{});
    EXPECT_EQ(supervisor.state, off);
}

TEST(Supervisor, ThreeCrashesBeforeReadyEndTheRestarts)
{
    ExtensionSupervisor supervisor;
    supervisor.transition(enable, at(0));
    EXPECT_EQ(supervisor.transition(crash, at(0)), (std::vector<A>{clearUI, restartAfter(1)}));
    supervisor.transition(due, at(1));
    // The second crash in a row raises the delay from 1 s to 5 s, which puts the next start at 1.5
    // + 5 = 6.5 s.
    EXPECT_EQ(supervisor.transition(crash, at(1.5)), (std::vector<A>{clearUI, restartAfter(5)}));
    supervisor.transition(due, at(6.5));
    // The crashes at 0, 1.5 and 7 s all lie within 120 s, so the third one gives no
    // ScheduleRestart and the state's text changes to say that it stays off.
    EXPECT_EQ(supervisor.transition(crash, at(7)), std::vector<A>{clearUI});
    EXPECT_EQ(supervisor.state.label(), "Fehler: 3 Abstürze in 2 min, bleibt aus");
    EXPECT_EQ(supervisor.transition(due, at(40)), std::vector<A>{});
    // Only the user brings it back, with fresh counters.
    EXPECT_EQ(supervisor.transition(reload, at(50)), std::vector<A>{spawn});
    EXPECT_TRUE(supervisor.crashes.empty());
    EXPECT_EQ(supervisor.consecutive, 0);
}

TEST(Supervisor, ARunOf120SecondsIsStable)
{
    // Ready comes at 2 s. A crash at 122 s ends a run of exactly 120 s, so the count starts again
    // at 1 and the delay is 1 s. At 121 s the run is 119 s, so the count goes to 2 and the delay
    // to 5 s.
    for (const auto& [after, consecutive] : {std::pair{120.0, 1}, std::pair{119.0, 2}}) {
        ExtensionSupervisor supervisor;
        supervisor.transition(enable, at(0));
        supervisor.transition(crash, at(0));
        supervisor.transition(due, at(1));
        supervisor.transition(ready, at(2));
        const auto actions = supervisor.transition(crash, at(2 + after));
        EXPECT_EQ(supervisor.consecutive, consecutive) << after;
        EXPECT_EQ(actions.back(), restartAfter(consecutive == 1 ? 1 : 5)) << after;
    }
}

TEST(Supervisor, ACrashExactly120SecondsBackNoLongerCounts)
{
    ExtensionSupervisor supervisor = in(starting);
    supervisor.crashes = {at(0), at(50)};
    // The crash at 0 is exactly 120 s old and is dropped, which leaves two and keeps the
    // supervisor below the limit of three.
    supervisor.transition(crash, at(120));
    EXPECT_EQ(supervisor.crashes, (std::vector<Time>{at(50), at(120)}));
    // Giving up would replace the text, so equality with the plain "boom" state shows that
    // restarts go on.
    EXPECT_TRUE(supervisor.state == crashed);
}

// Each run lasts 100 s, too short to reset the count, yet the crashes are so far apart (100, 201,
// 306 s and on) that no three fall within 120 s.
TEST(Supervisor, CrashesLongAfterReadyRestartForEver)
{
    ExtensionSupervisor supervisor;
    supervisor.transition(enable, at(0));
    double now = 0;
    std::vector<double> delays;
    for (int round = 0; round < 5; ++round) {
        supervisor.transition(ready, at(now));
        now += 100;
        const auto actions = supervisor.transition(crash, at(now));
        ASSERT_EQ(actions.size(), 2u) << round;
        const double delay = std::get<A::ScheduleRestart>(actions.back().value).delay;
        delays.push_back(delay);
        now += delay;
        supervisor.transition(due, at(now));
    }
    // The delay grows with the consecutive count and stays at 30 s from the third crash on.
    EXPECT_EQ(delays, (std::vector<double>{1, 5, 30, 30, 30}));
    EXPECT_EQ(supervisor.consecutive, 5);
}

TEST(Supervisor, LabelsNameTheState)
{
    EXPECT_EQ(off.label(), "Aus");
    EXPECT_EQ(starting.label(), "Startet");
    EXPECT_EQ(running.label(), "Läuft");
    EXPECT_EQ(reloading.label(), "Lädt neu");
    EXPECT_EQ(S{S::Failed{u"Antwortet nicht mehr (kein Pong binnen 5 s)"_qs}}.label(),
              "Fehler: Antwortet nicht mehr (kein Pong binnen 5 s)");
}

}  // namespace
