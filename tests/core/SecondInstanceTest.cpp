// Two launches of the built program on one profile.
#include "LockHolderProcess.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/RawSocket.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>


#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

using namespace std::chrono_literals;
using quenmar::test::runChild;

namespace {

// Waits a bounded time for the lock file to name `pid`.
bool holdsLock(const std::filesystem::path& lock, int pid)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(lock) && quenmar::test::readFile(lock) == std::to_string(pid) + "\n")
            return true;
        usleep(10000);
    }
    return false;
}

bool waitFor(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        usleep(20000);
    }
    return false;
}

// One raw request on the control socket; the reply line, or empty.
std::string askSocket(const std::filesystem::path& socket)
{
    const int fd = quenmar::test::connectUnixSocket(socket);
    std::string reply;
    if (fd >= 0) {
        const std::string request = R"({"argv":["status","idle"],"cwd":"/"})" "\n";
        (void)!::write(fd, request.data(), request.size());
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
            reply.append(buffer, static_cast<std::size_t>(count));
    }
    if (fd >= 0)
        ::close(fd);
    return reply;
}

ino_t inodeOf(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void end(int pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(SecondInstance, ExitsNamingTheRunningOne)
{
    quenmar::test::TempHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string executable = (quenmar::test::binaryFolder() / "quenmar").string();
    const auto profiles = home.dataFolder() / "profiles";

    const auto first = runChild({executable, "--profile", "work"}, 0ms, /*keepRunning=*/true);
    ASSERT_TRUE(holdsLock(profiles / "work/quenmar.lock", first.pid));

    const auto second = runChild({executable, "--profile", "work"}, 10s);
    // Nothing failed: the running instance was only named (no session bus here).
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_NE(second.output.find(std::to_string(first.pid)), std::string::npos) << second.output;

    // Another profile runs beside it.
    const auto other = runChild({executable, "--profile", "home"}, 0ms, /*keepRunning=*/true);
    EXPECT_TRUE(holdsLock(profiles / "home/quenmar.lock", other.pid));
    for (const int pid : {first.pid, other.pid}) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// An update or a second build elsewhere is the same program: it must not
// take over the running one's socket.
TEST(SecondInstance, ACopyInAnotherFolderLeavesTheSocketToTheFirst)
{
    quenmar::test::TempHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto built = quenmar::test::binaryFolder();
    const auto copy = home.root() / "kopie";
    std::filesystem::create_directories(copy);
    for (const char* name : {"quenmar", "libquenmar-app.so"})
        std::filesystem::copy_file(built / name, copy / name);
    const auto profile = home.dataFolder() / "profiles/work";
    const auto socket = profile / "quenmar.sock";

    const auto first = runChild({(built / "quenmar").string(), "--profile", "work"}, 0ms, /*keepRunning=*/true);
    ASSERT_TRUE(holdsLock(profile / "quenmar.lock", first.pid));
    ASSERT_TRUE(waitFor([&] { return !askSocket(socket).empty(); }));
    const ino_t listening = inodeOf(socket);

    const auto second = runChild({(copy / "quenmar").string(), "--profile", "work"}, 10s);
    // Nothing failed: the running instance was only named (no session bus here).
    EXPECT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_NE(second.output.find(std::to_string(first.pid)), std::string::npos) << second.output;
    EXPECT_EQ(inodeOf(socket), listening);
    EXPECT_TRUE(askSocket(socket).starts_with(R"({"status":)"));
    end(first.pid);
}

// A lock held by another program is noted and the launch goes on: the
// program's own pid in the file, or the pid of an instance that died and
// left its lock to a program it started.
TEST(SecondInstance, AStrangerHoldingTheLockIsLoggedAndPassed)
{
    quenmar::test::TempHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const auto profile = home.dataFolder() / "profiles/work";
    std::filesystem::create_directories(profile);
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    for (const bool inherited : {false, true}) {
        quenmar::test::LockHolderProcess stranger(home.root() / "programme/fremd", profile);
        ASSERT_EQ(stranger.answer(), "frei");
        if (inherited)
            quenmar::test::writeFile(profile / "quenmar.lock", std::to_string(dead) + "\n");

        const auto started = runChild({(quenmar::test::binaryFolder() / "quenmar").string(), "--profile", "work"},
                                      4s, /*keepRunning=*/true);
        EXPECT_FALSE(started.exitStatus) << started.output;
        EXPECT_NE(started.output.find("quenmar.lock von Fremdprozess oder toter pid gehalten, starte trotzdem"),
                  std::string::npos)
            << started.output;
        EXPECT_TRUE(waitFor([&] { return !askSocket(profile / "quenmar.sock").empty(); }));
        if (!started.exitStatus)
            end(started.pid);
    }
}

}  // namespace
