// Two launches of the built program on one profile.
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

TEST(SecondInstance, ExitsNamingTheRunningOne)
{
    quenmar::test::TempHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string executable = (quenmar::test::binaryFolder() / "quenmar").string();
    const auto profiles = home.dataFolder() / "profiles";

    const auto first = runChild({executable, "--profile", "work"}, 0ms, /*keepRunning=*/true);
    ASSERT_TRUE(holdsLock(profiles / "work/quenmar.lock", first.pid));

    const auto second = runChild({executable, "--profile", "work"}, 10s);
    EXPECT_EQ(second.exitStatus, 1) << second.output;
    EXPECT_NE(second.output.find(std::to_string(first.pid)), std::string::npos) << second.output;

    // Another profile runs beside it.
    const auto other = runChild({executable, "--profile", "home"}, 0ms, /*keepRunning=*/true);
    EXPECT_TRUE(holdsLock(profiles / "home/quenmar.lock", other.pid));
    for (const int pid : {first.pid, other.pid}) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace
