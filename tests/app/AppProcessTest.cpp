// The built application as a process: its quit road under signals, and one
// instance per profile on a private session bus.
#include "AppProcess.h"

#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quenmar::test::AppProcess;

namespace {

class AppRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* shell = std::getenv("SHELL"))
            m_savedShell = shell;
        // Run with arguments (the login-environment probe) it is a plain
        // shell; as a session's shell it ignores the hang-up and sleeps.
        quenmar::test::writeFile(shell, "#!/bin/sh\n"
                                        "if [ $# -gt 0 ]; then exec /bin/sh \"$@\"; fi\n"
                                        "trap '' HUP\n"
                                        "echo $$ > '" + shellPid.string() + "'\n"
                                        "exec sleep 1000\n");
        ::chmod(shell.c_str(), 0700);
        ::setenv("SHELL", shell.c_str(), 1);
        fs::create_directories(home.dataFolder());
    }

    void TearDown() override
    {
        if (m_savedShell)
            ::setenv("SHELL", m_savedShell->c_str(), 1);
        else
            ::unsetenv("SHELL");
    }

    void writeSettings(const std::string& json) const
    {
        fs::create_directories(home.configHome() / "de.ostrel.quenmar");
        quenmar::test::writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json", json);
    }

    // One shell session, shown in the first window.
    void showShellSession(bool askQuit) const
    {
        quenmar::test::writeFile(home.dataFolder() / "sessions.json",
                                 R"([{"id":"shell-1","cwd":")" + home.home().string() +
                                     R"(","startedAt":1700000000,"sessionId":"","name":"shell"}])");
        writeSettings(std::string(R"({"workspace.selected":["shell-1"],"helpShown":true,"ask.quit":)") +
                      (askQuit ? "true" : "false") + "}");
    }

    std::optional<int> waitForShell() const
    {
        if (!quenmar::test::waitUntil([&] { return fs::exists(shellPid) && fs::file_size(shellPid) > 0; }, 30s))
            return std::nullopt;
        return std::stoi(quenmar::test::readFile(shellPid));
    }

    bool waitForSocket() const
    {
        return quenmar::test::waitUntil([&] { return fs::exists(home.dataFolder() / "quenmar.sock"); }, 30s);
    }

    fs::path log(const std::string& name) const { return home.root() / (name + ".log"); }

    quenmar::test::TempHome home;
    quenmar::test::SessionBus bus{home.root()};
    fs::path shell = home.root() / "hupshell";
    fs::path shellPid = home.root() / "shell.pid";

private:
    std::optional<std::string> m_savedShell;
};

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

TEST_F(AppRun, SignalWithTheConfirmationOnLeavesTheApplicationRunning)
{
    showShellSession(true);
    AppProcess app({}, log("app"));
    const std::optional<int> child = waitForShell();
    ASSERT_TRUE(child) << app.output();
    app.signal(SIGTERM);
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
