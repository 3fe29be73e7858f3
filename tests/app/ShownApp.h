#pragma once

// The built application in a temporary home on a private session bus, and
// on a display of its own for the tests that drive it with xdotool.
#include "AppProcess.h"

#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quenmar::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class AppRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* shell = std::getenv("SHELL"))
            m_savedShell = shell;
        // Run with arguments (the login-environment probe) it is a plain
        // shell; as a session's shell it ignores the hang-up and sleeps.
        writeFile(shell, "#!/bin/sh\n"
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
        writeFile(home.configHome() / "de.ostrel.quenmar" / "de.ostrel.quenmar.json", json);
    }

    // One shell session, shown in the first window.
    void showShellSession(bool askQuit) const
    {
        writeFile(home.dataFolder() / "sessions.json",
                                 R"([{"id":"shell-1","cwd":")" + home.home().string() +
                                     R"(","startedAt":1700000000,"sessionId":"","name":"shell"}])");
        writeSettings(std::string(R"({"workspace.selected":["shell-1"],"helpShown":true,"ask.quit":)") +
                      (askQuit ? "true" : "false") + "}");
    }

    std::optional<int> waitForShell() const
    {
        if (!waitUntil([&] { return fs::exists(shellPid) && fs::file_size(shellPid) > 0; }, 30s))
            return std::nullopt;
        return std::stoi(readFile(shellPid));
    }

    bool waitForSocket() const
    {
        return waitUntil([&] { return fs::exists(home.dataFolder() / "quenmar.sock"); }, 30s);
    }

    fs::path log(const std::string& name) const { return home.root() / (name + ".log"); }

    TempHome home;
    SessionBus bus{home.root()};
    fs::path shell = home.root() / "hupshell";
    fs::path shellPid = home.root() / "shell.pid";

private:
    std::optional<std::string> m_savedShell;
};

// The application on a display of its own; the test drives it as a user
// would, with the pointer and the keyboard.
class ShownApp : public AppRun {
protected:
    void SetUp() override
    {
        AppRun::SetUp();
        m_xvfb.emplace("1920x1200x24");
        ASSERT_FALSE(m_xvfb->name().empty()) << "Xvfb did not start";
        display = m_xvfb->name();
        for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM"}) {
            if (const char* value = std::getenv(name))
                m_saved.emplace_back(name, value);
        }
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    void TearDown() override
    {
        ::unsetenv("DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        for (const auto& [name, value] : m_saved)
            ::setenv(name.c_str(), value.c_str(), 1);
        AppRun::TearDown();
    }

    // Runs an X tool against the test's display; its output.
    std::string x(const std::string& command) const
    {
        const std::string out = (home.root() / "x.out").string();
        const int status = std::system(("(export DISPLAY=" + display + "; " + command + ") > '" + out + "' 2>&1").c_str());
        EXPECT_EQ(status, 0) << command << ": " << readFile(out);
        return readFile(out);
    }

    // The visible main windows of a process (Qt keeps tiny helper windows of
    // the same name).
    std::vector<std::string> windowsOf(int pid) const
    {
        std::istringstream lines(x("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name Quenmar || true"));
        std::vector<std::string> ids;
        for (std::string id; std::getline(lines, id);) {
            const std::string shape = x("xdotool getwindowgeometry --shell " + id);
            const auto at = shape.find("WIDTH=");
            if (at != std::string::npos && std::stoi(shape.substr(at + 6)) > 100 &&
                std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        return ids;
    }

    // A stand-in claude that notes every session it is started for, then
    // waits like an idle session.
    void installClaude() const
    {
        fs::create_directories(home.home() / ".local/bin");
        const fs::path claude = home.home() / ".local/bin/claude";
        writeFile(claude, "#!/bin/sh\n"
                                         "case \"$1\" in\n"
                                         "  --version) echo '9.9.9 (Claude Code)'; exit 0 ;;\n"
                                         "  agents) echo '[]'; exit 0 ;;\n"
                                         "esac\n"
                                         "echo \"$$ $*\" >> '" + starts.string() + "'\n"
                                         "exec sleep 1000\n");
        ::chmod(claude.c_str(), 0700);
    }

    std::vector<std::string> startLines() const
    {
        std::vector<std::string> lines;
        if (!fs::exists(starts))
            return lines;
        std::istringstream text(readFile(starts));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // Which of the sessions each start from line `from` on was for, in the
    // order they were started: the processes write their lines in whatever
    // order they run, so the order is that of their pids.
    std::vector<std::string> startedSessions(std::size_t from) const
    {
        std::vector<std::string> lines = startLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
        std::sort(lines.begin(), lines.end(),
                  [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); });
        std::vector<std::string> names;
        for (const std::string& line : lines) {
            std::string name = "?";
            for (const auto& [session, id] : sessionIds) {
                if (line.find(id) != std::string::npos)
                    name = session;
            }
            names.push_back(name);
        }
        return names;
    }

    std::string display;
    fs::path starts = home.root() / "starts.log";
    const std::vector<std::pair<std::string, std::string>> sessionIds{
        {"c1", "11111111-1111-4111-8111-111111111111"}, {"c2", "22222222-2222-4222-8222-222222222222"},
        {"c3", "33333333-3333-4333-8333-333333333333"}, {"c4", "44444444-4444-4444-8444-444444444444"},
        {"c5", "55555555-5555-4555-8555-555555555555"}};

private:
    std::optional<quenmar::test::VirtualDisplay> m_xvfb;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

}  // namespace quenmar::test
