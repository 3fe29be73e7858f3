// The built application as a process: its quit road under signals, and one
// instance per profile on a private session bus.
#include "ShownApp.h"

#include "core/ProcessTree.h"
#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::AppProcess;

using quenmar::test::AppRun;
using quenmar::test::ShownApp;

namespace {

class QuitSignal : public AppRun, public ::testing::WithParamInterface<int> {};

// Each of the three signals takes the quit road: without the confirmation
// the shell gets its hang-up, is killed after the grace time, and the
// application ends with the marker written.
TEST_P(QuitSignal, EndsTheSessionsAndQuitsWithoutAsking)
{
    showShellSession(false);
    AppProcess app({}, log("app"));
    const std::optional<int> child = waitForShell();
    ASSERT_TRUE(child) << app.output();
    const auto sent = std::chrono::steady_clock::now();
    app.signal(GetParam());
    EXPECT_EQ(app.waitForExit(10s), 0) << app.output();
    // The grace time is 5 s and an idle machine ends in about 5.2 s; a busy
    // one running the whole suite gets a little more.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 7s);
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(*child); }, 2s));
    EXPECT_NE(app.output().find("claude shell-1 reagiert nicht auf SIGHUP, SIGKILL"), std::string::npos)
        << app.output();
    const std::string marker = quenmar::test::readFile(home.dataFolder() / "quit.marker");
    EXPECT_NE(marker.find('.'), std::string::npos);
    EXPECT_GT(std::stod(marker), 1.7e9);
    EXPECT_FALSE(fs::exists(home.dataFolder() / "quenmar.sock"));
}

INSTANTIATE_TEST_SUITE_P(AppProcess, QuitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A desktop logging out sends SIGTERM, a closed terminal SIGHUP: nobody is
// there to answer the question, so the application ends its sessions,
// saves and leaves the marker without asking.
class TerminationSignal : public AppRun, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignal, QuitsWithoutTheQuestion)
{
    // A shell that ends on the hang-up, as most do.
    quenmar::test::writeFile(shell, "#!/bin/sh\n"
                                    "if [ $# -gt 0 ]; then exec /bin/sh \"$@\"; fi\n"
                                    "echo $$ > '" + shellPid.string() + "'\n"
                                    "exec sleep 1000\n");
    showShellSession(true);
    AppProcess app({}, log("app"));
    const std::optional<int> child = waitForShell();
    ASSERT_TRUE(child) << app.output();
    app.signal(GetParam());
    EXPECT_EQ(app.waitForExit(6s), 0) << app.output();
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(*child); }, 5s));
    EXPECT_TRUE(fs::exists(home.dataFolder() / "quit.marker")) << app.output();
    EXPECT_NE(quenmar::test::readFile(home.dataFolder() / "sessions.json").find("shell-1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(AppProcess, TerminationSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Ctrl-C in the terminal that started it, while the window shows: the
// question comes as from the menu.
TEST_F(AppRun, InterruptWithTheConfirmationOnAsks)
{
    showShellSession(true);
    AppProcess app({}, log("app"));
    const std::optional<int> child = waitForShell();
    ASSERT_TRUE(child) << app.output();
    // The shell ignores the hang-up and lives in a session of its own.
    const auto endShell = qScopeGuard([&] { ::kill(*child, SIGKILL); });
    app.signal(SIGINT);
    EXPECT_EQ(app.waitForExit(3s), std::nullopt) << app.output();
    EXPECT_FALSE(quenmar::test::hasEnded(*child));
    EXPECT_FALSE(fs::exists(home.dataFolder() / "quit.marker"));
}

TEST_F(AppRun, SignalWithoutTerminalsEndsAtOnce)
{
    writeSettings(R"({"helpShown":true})");
    AppProcess app({}, log("app"));
    ASSERT_TRUE(waitForSocket()) << app.output();
    app.signal(SIGTERM);
    // No grace time to wait for: well below the five seconds of a shutdown.
    EXPECT_EQ(app.waitForExit(4500ms), 0) << app.output();
    EXPECT_TRUE(fs::exists(home.dataFolder() / "quit.marker"));
}

// An extension storing secrets while the keyring hangs (its prompt never
// answered): each write waits on the keyring's tool for up to a minute.
// The socket answers all along, and quitting does not wait for them.
TEST_F(AppRun, AKeyringThatNeverAnswersHoldsNeitherTheSocketNorTheQuit)
{
    bus.startKeyring();
    ASSERT_EQ(::kill(bus.keyringPid(), SIGSTOP), 0);
    const auto resumeKeyring = qScopeGuard([&] { ::kill(bus.keyringPid(), SIGCONT); });
    const fs::path extension = home.configHome() / "quenmar/extensions/tresor";
    quenmar::test::writeFile(extension / "quenmar.json", R"({"name":"tresor","version":"1","apiVersion":1})");
    quenmar::test::writeFile(extension / "init.lua",
                             "for i = 1, 12 do quenmar.secret.set('k' .. i, 'geheim', function() end) end\n");
    writeSettings(R"({"helpShown":true,"extensions.enabled":["tresor"]})");

    AppProcess app({}, log("app"));
    ASSERT_TRUE(waitForSocket()) << app.output();
    // The tools that wait on the keyring, children of the application.
    std::vector<int> tools;
    const auto waitingTools = [&] {
        tools.clear();
        for (int child : quenmar::childProcessIds(app.pid())) {
            if (quenmar::test::readProcessFile("/proc/" + std::to_string(child) + "/cmdline").find("secret-tool") !=
                std::string::npos)
                tools.push_back(child);
        }
        return !tools.empty();
    };
    ASSERT_TRUE(quenmar::test::waitUntil(waitingTools, 30s)) << app.output();
    const auto endTools = qScopeGuard([&] {
        for (int tool : tools)
            ::kill(tool, SIGKILL);
    });

    std::chrono::milliseconds slowest{0};
    for (int i = 0; i < 10; ++i) {
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(quenmar::test::quenmarRun({"ls"}).exitStatus, 0);
        slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - asked));
    }
    std::cout << "slowest ls while " << tools.size() << " keyring writes wait: " << slowest.count() << " ms\n";
    // Before, the socket gave no answer at all; a loaded machine is slow, not silent.
    EXPECT_LT(slowest, 5s);

    waitingTools();
    const auto sent = std::chrono::steady_clock::now();
    app.signal(SIGTERM);
    EXPECT_EQ(app.waitForExit(10s), 0) << app.output();
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 5s);
}

// ---- one instance per profile

TEST_F(AppRun, SecondStartBringsTheFirstForwardAndEnds)
{
    writeSettings(R"({"helpShown":true})");
    AppProcess first({}, log("first"));
    ASSERT_TRUE(waitForSocket()) << first.output();
    ASSERT_TRUE(bus.waitForName("de.ostrel.quenmar")) << first.output();
    const std::string lock = quenmar::test::readFile(home.dataFolder() / "quenmar.lock");

    AppProcess second({}, log("second"));
    EXPECT_EQ(second.waitForExit(20s), 0) << second.output();
    EXPECT_TRUE(quenmar::test::waitUntil(
        [&] { return first.output().find("Aktiviert über den Sitzungsbus") != std::string::npos; }, 5s))
        << first.output();
    EXPECT_EQ(second.output().find("läuft auf diesem Profil schon"), std::string::npos) << second.output();
    EXPECT_FALSE(first.hasExited());
    EXPECT_EQ(quenmar::test::readFile(home.dataFolder() / "quenmar.lock"), lock);
    EXPECT_TRUE(fs::exists(home.dataFolder() / "quenmar.sock"));
    EXPECT_FALSE(fs::exists(home.dataFolder() / "quit.marker"));
}

TEST_F(AppRun, SecondStartWithoutABusSaysSoAndEnds)
{
    writeSettings(R"({"helpShown":true})");
    AppProcess first({}, log("first"));
    ASSERT_TRUE(waitForSocket()) << first.output();
    const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.root() / "no-bus").string()).c_str(), 1);
    AppProcess second({}, log("second"));
    const std::optional<int> status = second.waitForExit(20s);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    EXPECT_EQ(status, 0) << second.output();
    EXPECT_NE(second.output().find("Quenmar läuft auf diesem Profil schon (Prozess " + std::to_string(first.pid()) + ")"),
              std::string::npos)
        << second.output();
    EXPECT_FALSE(first.hasExited());
    EXPECT_FALSE(fs::exists(home.dataFolder() / "quit.marker"));
}

// Two starts of one profile at the same moment, round after round, on the
// session bus and without one: one runs, the other hands over and ends.
// Half the rounds widen the moment between taking the lock and writing the
// pid into it, where a second start used to take the first for a stranger
// and run beside it. The lock file meanwhile names the last round's
// instance, killed, as a crash leaves it.
TEST_F(AppRun, TwoStartsAtOnceLeaveOneRunning)
{
    writeSettings(R"({"helpShown":true})");
    const fs::path lock = home.dataFolder() / "quenmar.lock";
    const std::string noBus = "unix:path=" + (home.root() / "no-bus").string();
    for (int round = 0; round < 20; ++round) {
        const bool onBus = round % 2 == 0;
        const bool widened = round % 4 >= 2;
        SCOPED_TRACE("round " + std::to_string(round) + (onBus ? ", bus" : ", no bus") + (widened ? ", widened" : ""));
        std::optional<AppProcess> a, b;
        {
            const quenmar::test::ScopedEnvironment environment(
                {{"DBUS_SESSION_BUS_ADDRESS", onBus ? bus.address() : noBus},
                 {"QUENMAR_TEST_LOCK_WRITE_DELAY_MS", widened ? "300" : "0"}});
            a.emplace(std::vector<std::string>{}, log("a" + std::to_string(round)));
            b.emplace(std::vector<std::string>{}, log("b" + std::to_string(round)));
        }
        const bool oneEnded = quenmar::test::waitUntil(
            [&] { return a->waitForExit(0ms) || a->hasExited() || b->waitForExit(0ms) || b->hasExited(); }, 20s);
        ASSERT_TRUE(oneEnded) << "both run:\n" << a->output() << "\n----\n" << b->output();
        AppProcess& ended = a->hasExited() ? *a : *b;
        AppProcess& running = a->hasExited() ? *b : *a;
        EXPECT_EQ(ended.waitForExit(0ms), 0) << ended.output();
        EXPECT_FALSE(running.waitForExit(0ms) || running.hasExited()) << running.output();
        EXPECT_TRUE(quenmar::test::waitUntil(
            [&] { return quenmar::test::readFile(lock) == std::to_string(running.pid()) + "\n"; }, 10s));
        if (onBus) {
            EXPECT_TRUE(quenmar::test::waitUntil(
                [&] { return running.output().find("Aktiviert über den Sitzungsbus") != std::string::npos; }, 10s))
                << running.output();
            EXPECT_EQ(ended.output().find("läuft auf diesem Profil schon"), std::string::npos) << ended.output();
        } else {
            EXPECT_NE(ended.output().find("Quenmar läuft auf diesem Profil schon (Prozess " +
                                          std::to_string(running.pid()) + ")"),
                      std::string::npos)
                << ended.output();
        }
        for (const AppProcess* process : {&ended, &running})
            EXPECT_EQ(process->output().find("Fremdprozess"), std::string::npos) << process->output();
        a.reset();
        b.reset();
        if (onBus)
            ASSERT_TRUE(bus.waitForName("de.ostrel.quenmar", 10s, /*owned=*/false));
    }
}

// ---- restart, with real windows under Xvfb

// "Neu starten" from the application menu: the process ends without a quit
// marker and the next one reopens windows 0 and 2 and starts the sessions
// they show, the current window's first, each window's in its order; the
// sessions no window shows stay unstarted.
TEST_F(ShownApp, RestartReopensTheWindowsAndStartsTheShownSessions)
{
    installClaude();
    std::string sessions = "[";
    for (const auto& [name, id] : sessionIds)
        sessions += std::string(sessions.size() > 1 ? "," : "") + R"({"id":")" + name + R"(","cwd":")" +
                    home.home().string() + R"(","startedAt":1700000000,"sessionId":")" + id + R"(","name":")" + name +
                    R"("})";
    quenmar::test::writeFile(home.dataFolder() / "sessions.json", sessions + "]");
    writeSettings(R"({"ask.quit":false,"windows.open":[2,0],)"
                  R"("workspace.selected":["c3","c5"],"workspace.selected.3":["c1"]})");
    const std::vector<std::string> shown{"c3", "c5", "c1"};

    AppProcess app({}, log("app"));
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return startLines().size() >= 3; }, 60s)) << app.output();
    EXPECT_EQ(startedSessions(0), shown) << app.output();
    std::vector<std::string> windows;
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return (windows = windowsOf(app.pid())).size() == 2; }, 20s));

    // The application menu is the first of the first window's bar; its last
    // two items are "Neu starten" and "Beenden".
    std::string first;
    for (const std::string& id : windows) {
        if (x("xdotool getwindowname " + id) == "Quenmar\n")
            first = id;
    }
    ASSERT_FALSE(first.empty());
    x("xdotool mousemove --window " + first + " 20 10 click 1");
    std::this_thread::sleep_for(500ms);
    x("xdotool key Up Up Return");
    ASSERT_EQ(app.waitForExit(30s), 0) << app.output();
    EXPECT_FALSE(fs::exists(home.dataFolder() / "quit.marker"));
    // The next instance is no child of the test: it is asked to quit (and
    // so to end its sessions) however the test ends.
    const auto endNext = qScopeGuard([&] {
        const int pid = fs::exists(home.dataFolder() / "quenmar.lock")
                            ? std::atoi(quenmar::test::readFile(home.dataFolder() / "quenmar.lock").c_str())
                            : 0;
        if (pid > 0 && pid != app.pid() && ::kill(pid, SIGTERM) == 0)
            quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(pid); }, 20s);
    });

    ASSERT_TRUE(quenmar::test::waitUntil([&] { return startLines().size() >= 6; }, 20s))
        << quenmar::test::readFile(log("app"));
    const std::string lock = quenmar::test::readFile(home.dataFolder() / "quenmar.lock");
    const int next = std::atoi(lock.c_str());
    ASSERT_GT(next, 0);
    EXPECT_NE(next, app.pid());
    EXPECT_EQ(startedSessions(3), shown);
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return windowsOf(next).size() == 2; }, 20s));
    // Nothing else starts later.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(startLines().size(), 6u);

}

// A quit request while a session runs, with the question on: the dialog
// over the window, kept as a picture in build/screenshots.
TEST_F(ShownApp, TheQuitQuestionShowsOverTheWindow)
{
    quenmar::test::writeFile(home.dataFolder() / "sessions.json",
                             R"([{"id":"shell-1","cwd":")" + home.home().string() +
                                 R"(","startedAt":1700000000,"sessionId":"","name":"shell"}])");
    writeSettings(R"({"workspace.selected":["shell-1"],"ask.quit":true})");
    AppProcess app({}, log("app"));
    const std::optional<int> child = waitForShell();
    ASSERT_TRUE(child) << app.output();
    // The shell ignores the hang-up and lives in a session of its own.
    const auto endShell = qScopeGuard([&] { ::kill(*child, SIGKILL); });
    app.signal(SIGINT);
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(app.hasExited());
    const fs::path folder = quenmar::test::binaryFolder().parent_path() / "screenshots";
    fs::create_directories(folder);
    const fs::path picture = folder / "quit-dialog.png";
    fs::remove(picture);
    x("xwd -root -silent | convert xwd:- png:'" + picture.string() + "'");
    EXPECT_GT(fs::exists(picture) ? fs::file_size(picture) : 0, 10000u);
    EXPECT_EQ(app.waitForExit(100ms), std::nullopt) << app.output();
}

// The sample extension in the running application, with the keyring on the
// test's bus: a session started during the run reaches it as an event, its
// panel lists it, and a click on the panel's button goes back to it, which
// asks git for the session's branch and renames the session through the
// control socket. Quitting leaves no extension host.
TEST_F(ShownApp, TheSampleExtensionFollowsSessionsAndAnswersAClick)
{
    bus.startKeyring();
    installClaude();
    const fs::path sample = home.configHome() / "quenmar/extensions/sample";
    for (const char* file : {"quenmar.json", "init.lua"})
        quenmar::test::writeFile(sample / file, quenmar::test::fixture(std::string("extensions/sample/") + file));
    writeSettings(R"({"extensions.enabled":["sample"],"ask.quit":false})");
    const fs::path project = home.home() / "projekt";
    fs::create_directories(project);
    x("cd '" + project.string() + "' && git init -q -b zweig-e2e && git -c user.name=t -c user.email=t@t commit -q --allow-empty -m x");
    // Whatever runs the extension for this profile.
    const auto hosts = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string line = quenmar::test::readProcessFile(entry.path() / "cmdline");
            count += line.find("ext-host") != std::string::npos && line.find(sample.string()) != std::string::npos;
        }
        return count;
    };

    AppProcess app({}, log("app"));
    std::vector<std::string> windows;
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return (windows = windowsOf(app.pid())).size() == 1; }, 60s)) << app.output();
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return hosts() == 1; }, 30s)) << app.output();
    const quenmar::test::ChildResult started = quenmar::test::quenmarRun({"new", "-c", project.string(), "--name", "eins"});
    ASSERT_EQ(started.exitStatus, 0) << started.output;
    std::string key = started.output;
    key.erase(key.find_last_not_of(" \n") + 1);

    // The panel's button ("Zweig prüfen und umbenennen") of a panel listing
    // one session: 130 from the window's right edge, 235 from its top. Until
    // the extension has heard of the session a click only notes that.
    const std::string shape = x("xdotool getwindowgeometry --shell " + windows[0]);
    const int width = std::stoi(shape.substr(shape.find("WIDTH=") + 6));
    ASSERT_TRUE(quenmar::test::waitUntil(
        [&] {
            x("xdotool mousemove --window " + windows[0] + " " + std::to_string(width - 130) + " 235 click 1");
            return quenmar::test::waitUntil(
                [&] { return quenmar::test::listedSessionField(key, "title") == "Zweig zweig-e2e"; }, 2s);
        },
        60s))
        << quenmar::test::listedSessionField(key, "title") << app.output();
    const fs::path folder = quenmar::test::binaryFolder().parent_path() / "screenshots";
    fs::create_directories(folder);
    x("xwd -root -silent | convert xwd:- png:'" + (folder / "extensions-running.png").string() + "'");

    app.signal(SIGTERM);
    ASSERT_EQ(app.waitForExit(30s), 0) << app.output();
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return hosts() == 0; }, 10s));
}

// Misbehaving extensions in the running application beside one flooding it
// just under the limits (47 raw panels a second, each of 2,000 nodes and just
// under 1 MiB): each misbehaving host ends and is started again after its
// second of grace, the flood's host runs on, the control socket keeps
// answering and keys typed into the tile reach its shell.
TEST_F(ShownApp, RunawayExtensionsEndWhileAFloodRunsOn)
{
    const std::map<std::string, std::string> runaways{
        {"endless-init", "while true do end"},
        {"endless-handler", "quenmar.after(0.5, function() while true do end end)"},
        {"fifty-one-lines",
         R"(quenmar.after(0.5, function() for i = 1, 51 do __quenmar_send('{"t":"status","item":{"text":"' .. i .. '"}}') end end))"},
        {"two-mebibytes",
         R"(quenmar.after(0.5, function() __quenmar_send('{"t":"log","text":"' .. string.rep("x", 2 << 20) .. '"}') end))"},
        {"os-exit", "quenmar.after(0.5, function() os.exit(3) end)"},
    };
    const std::string flood = R"(
local nodes = {}
for i = 1, 2000 do
  nodes[i] = '{"type":"item","text":"' .. string.rep('f', 470) .. i .. '"}'
end
local body = table.concat(nodes, ',')
local tick = 0
quenmar.every(0.021, function()
  tick = tick + 1
  __quenmar_send('{"t":"panel","tree":{"title":"Flut ' .. tick .. '","children":[' .. body .. ']}}')
end)
)";
    const fs::path catalog = home.configHome() / "quenmar/extensions";
    std::string enabled;
    const auto install = [&](const std::string& name, const std::string& init) {
        quenmar::test::writeFile(catalog / name / "quenmar.json",
                                 R"({"name":")" + name + R"(","version":"1","apiVersion":1})");
        quenmar::test::writeFile(catalog / name / "init.lua", init);
        enabled += (enabled.empty() ? "\"" : ",\"") + name + "\"";
    };
    for (const auto& [name, init] : runaways)
        install(name, init);
    install("flood", flood);
    quenmar::test::writeFile(home.dataFolder() / "sessions.json",
                             R"([{"id":"shell-1","cwd":")" + home.home().string() +
                                 R"(","startedAt":1700000000,"sessionId":"","name":"shell"}])");
    writeSettings(R"({"workspace.selected":["shell-1"],"ask.quit":false,"extensions.enabled":[)" + enabled + "]}");

    // The pids of the hosts running each extension.
    const auto hosts = [&] {
        std::map<std::string, std::set<int>> found;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string line = quenmar::test::readProcessFile(entry.path() / "cmdline");
            const auto at = line.find((catalog / "").string());
            if (line.find("ext-host") != std::string::npos && at != std::string::npos && !quenmar::test::hasEnded(std::stoi(pid)))
                found[line.substr(at + (catalog / "").string().size()).c_str()].insert(std::stoi(pid));
        }
        return found;
    };

    AppProcess app({}, log("app"));
    std::vector<std::string> windows;
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return (windows = windowsOf(app.pid())).size() == 1; }, 60s)) << app.output();
    const std::optional<int> shellPid = waitForShell();
    ASSERT_TRUE(shellPid) << app.output();
    // The shell ignores the hang-up and lives in a session of its own.
    const auto endShell = qScopeGuard([&] { ::kill(*shellPid, SIGKILL); });
    std::set<int> floods;
    ASSERT_TRUE(quenmar::test::waitUntil([&] { return !(floods = hosts()["flood"]).empty(); }, 30s)) << app.output();

    // Every misbehaving extension is seen running under at least two hosts
    // in turn; the control socket answers all along.
    std::map<std::string, std::set<int>> seen;
    std::chrono::milliseconds slowest{0};
    const bool restarted = quenmar::test::waitUntil(
        [&] {
            for (const auto& [name, pids] : hosts())
                seen[name].insert(pids.begin(), pids.end());
            const auto asked = std::chrono::steady_clock::now();
            EXPECT_EQ(quenmar::test::quenmarRun({"ls", "--json"}).exitStatus, 0);
            slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - asked));
            return std::ranges::all_of(runaways, [&](const auto& runaway) { return seen[runaway.first].size() >= 2; });
        },
        90s);
    for (const auto& [name, init] : runaways)
        EXPECT_GE(seen[name].size(), 2u) << name;
    EXPECT_TRUE(restarted);
    std::cout << "slowest control round trip while flooded: " << slowest.count() << " ms\n";
    EXPECT_LT(slowest, 5s);
    EXPECT_EQ(hosts()["flood"], floods) << "the flood's host ended";

    // Keys typed into the tile reach its shell, which echoes them.
    x("xdotool mousemove --window " + windows[0] + " 700 450 click 1 type --delay 20 tasten-e2e");
    EXPECT_TRUE(quenmar::test::waitUntil(
        [&] { return quenmar::test::quenmarRun({"capture", "-t", "shell-1"}).output.find("tasten-e2e") != std::string::npos; },
        20s))
        << quenmar::test::quenmarRun({"capture", "-t", "shell-1"}).output;

    app.signal(SIGTERM);
    EXPECT_TRUE(app.waitForExit(30s)) << app.output();
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return hosts().empty(); }, 10s));
}

TEST_F(AppRun, TemporaryStartsAreProfilesOfTheirOwn)
{
    AppProcess first({"--profile", "tmp"}, log("first"));
    AppProcess second({"--profile", "tmp"}, log("second"));
    EXPECT_EQ(first.waitForExit(4s), std::nullopt) << first.output();
    EXPECT_EQ(second.waitForExit(100ms), std::nullopt) << second.output();
    first.signal(SIGTERM);
    second.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(5s), 0) << first.output();
    EXPECT_EQ(second.waitForExit(5s), 0) << second.output();
}

}  // namespace
