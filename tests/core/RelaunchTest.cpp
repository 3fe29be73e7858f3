/*
 * Starts real shells and reads what they leave in files below a temporary home. The relaunch tests
 * put a small script in the program's place; the file it writes proves both that it was started
 * and with which arguments. The test has to reap the children that spawnDetached returns, which
 * the reaped helper does within a time limit.
 */
#include "core/Relaunch.h"

#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;
using quenmar::relaunchScript;
using quenmar::spawnDetached;
using quenmar::test::readFile;
using quenmar::test::runChild;
using quenmar::test::TempHome;
using quenmar::test::writeFile;
using namespace std::chrono_literals;

namespace {

// Waits a bounded time for a child of ours to end.
bool reaped(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // With WNOHANG the call returns 0 while the child still runs, so the loop can give up at
        // the limit.
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        usleep(5000);
    }
    return false;
}

std::string readFileOrEmpty(const fs::path& path)
{
    return fs::exists(path) ? readFile(path) : std::string();
}

class RelaunchTest : public ::testing::Test {
protected:
    // A stand-in for the executable, at a path a shell would split and
    // misquote, that records the arguments it was started with.
    fs::path program() const
    {
        const fs::path path = m_home.root() / "it's a \"dir\" $(x)" / "re launch";
        // With no arguments the redirection still creates an empty file, so a start without
        // arguments differs from no start.
        writeFile(path, "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" + output().string() + "'\n");
        chmod(path.c_str(), 0755);
        return path;
    }
    fs::path output() const { return m_home.root() / "arguments.txt"; }
    TempHome m_home;
};

TEST_F(RelaunchTest, WaitsForTheOldProcessThenStartsTheSameProfile)
{
    const auto old = runChild({"/bin/sleep", "30"}, 0ms, true);
    const auto shell = spawnDetached(relaunchScript(old.pid, program(), "work"));
    ASSERT_TRUE(shell.has_value());

    EXPECT_FALSE(reaped(*shell, 300ms)) << "the shell waits while the old process lives";
    EXPECT_FALSE(fs::exists(output()));

    kill(old.pid, SIGKILL);
    // A killed child keeps its pid as a zombie until this wait, so the old process is fully gone
    // only afterwards.
    waitpid(old.pid, nullptr, 0);
    ASSERT_TRUE(reaped(*shell, 5s));
    EXPECT_EQ(readFile(output()), "--profile\nwork\n");
}

TEST_F(RelaunchTest, DefaultProfileGetsNoArguments)
{
    // Linux hands out no pid this large, so the old process counts as ended and the shell need not
    // wait.
    const auto argv = relaunchScript(999999999, program(), std::nullopt);
    EXPECT_EQ(std::count(argv.begin(), argv.end(), "--profile"), 0);
    EXPECT_EQ(argv[2].find(program().string()), std::string::npos) << "the path is no part of the script text";
    const auto shell = spawnDetached(argv);
    ASSERT_TRUE(shell.has_value());
    ASSERT_TRUE(reaped(*shell, 5s));
    EXPECT_EQ(readFile(output()), "");
}

TEST_F(RelaunchTest, TemporaryInstanceStartsOnTheTmpProfileAndIsNotOurChild)
{
    quenmar::openTemporaryInstance(program().string());
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The file exists before the script has written to it, so the loop waits for the last line
    // rather than for the file.
    while (std::chrono::steady_clock::now() < deadline && readFileOrEmpty(output()).find("tmp\n") == std::string::npos)
        usleep(5000);
    EXPECT_EQ(readFile(output()), "--profile\ntmp\n");
    const std::string self = std::to_string(getpid());
    EXPECT_EQ(readFile("/proc/" + self + "/task/" + self + "/children"), "") << "no child of ours is left";
}

TEST_F(RelaunchTest, DetachedChildStartsWithQuietInputAndDefaultSignals)
{
    // An ignored signal stays ignored across exec, so the child would inherit this if
    // spawnDetached did not reset it.
    signal(SIGUSR1, SIG_IGN);
    const fs::path report = m_home.root() / "report.txt";
    const auto child = spawnDetached(
        {"/bin/sh", "-c", "{ grep -E '^(SigIgn|SigBlk)' /proc/self/status; readlink /proc/self/fd/0; cut -d' ' -f6 /proc/$$/stat; } > \"$1\"",
         "probe", report.string()});
    signal(SIGUSR1, SIG_DFL);
    ASSERT_TRUE(child.has_value());
    ASSERT_TRUE(reaped(*child, 5s));
    const std::string text = readFile(report);
    EXPECT_NE(text.find("/dev/null"), std::string::npos) << text;
    const auto mask = [&](const std::string& name) {
        const auto at = text.find(name + ":\t");
        // A missing line gives a mask with all bits set, so the checks below fail instead of
        // passing by accident. Signal n is bit n - 1.
        return at == std::string::npos ? ~0ull : std::stoull(text.substr(at + name.size() + 2, 16), nullptr, 16);
    };
    EXPECT_EQ(mask("SigIgn") & (1ull << (SIGUSR1 - 1)), 0u) << text;
    EXPECT_EQ(mask("SigBlk"), 0u) << text;
    // The last line is field 6 of the shell's stat, its session id. The search starts before the
    // final newline, and a session id equal to the pid means the child leads its own session.
    EXPECT_EQ(std::stoi(text.substr(text.rfind('\n', text.size() - 2) + 1)), *child) << "a session of its own";
}

}  // namespace
