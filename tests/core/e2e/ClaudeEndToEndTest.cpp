// Real Claude Code in a pseudo-terminal, with the hook settings the
// application passes it, against the local model server: every hook event it
// raises must map to the status request the application expects.
#include "core/ClaudeLaunch.h"
#include "support/ClaudeOffline.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;
using quenmar::test::ClaudeOffline;

namespace {

// `claude` in its own pseudo-terminal; the terminal's output is drained
// while the test waits, so the program never blocks on a full terminal.
class ClaudeInTerminal {
public:
    ClaudeInTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                     const std::filesystem::path& folder)
    {
        std::vector<std::string> entries;
        for (const auto& [name, value] : environment)
            entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments = argv;
        std::vector<char*> args;
        for (auto& argument : arguments)
            args.push_back(argument.data());
        args.push_back(nullptr);

        winsize size{40, 120, 0, 0};
        m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int signal = 1; signal < NSIG; ++signal)
                ::signal(signal, SIG_DFL);
            if (::chdir(folder.c_str()) != 0)
                ::_exit(126);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    }

    ~ClaudeInTerminal()
    {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGHUP);
            ::kill(m_pid, SIGHUP);
            // Bounded: a program that ignores the hang-up is killed.
            for (int i = 0; i < 50 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(100ms);
            if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
                ::kill(-m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    void type(const std::string& text)
    {
        ASSERT_EQ(::write(m_master, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Drains the terminal until `done` holds or `limit` has passed.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            drain(50ms);
        }
        return true;
    }

    // What the program drew, for failure messages.
    std::string screenText() const { return m_output.size() > 4000 ? m_output.substr(m_output.size() - 4000) : m_output; }

private:
    void drain(std::chrono::milliseconds wait)
    {
        pollfd ready{m_master, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
            return;
        char buffer[8192];
        ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got > 0)
            m_output.append(buffer, static_cast<std::size_t>(got));
        else
            std::this_thread::sleep_for(wait);
    }

    int m_master = -1;
    pid_t m_pid = -1;
    std::string m_output;
};

struct HookLine {
    std::string event;
    json words;
};

std::vector<HookLine> readHookLog(const std::filesystem::path& path)
{
    std::vector<HookLine> lines;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return lines;
    std::string content = quenmar::test::readFile(path);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            break;
        json line = json::parse(content.substr(start, end - start), nullptr, false);
        if (line.is_object())
            lines.push_back({line.value("event", ""), line["words"]});
        start = end + 1;
    }
    return lines;
}

TEST(ClaudeEndToEnd, EveryHookEventMapsToItsStatusRequest)
{
    if (ClaudeOffline::executable().empty()) {
        if (std::getenv("CI"))
            FAIL() << "Claude Code is not installed; tools/setup installs it";
        GTEST_SKIP() << "Claude Code is not installed; run tools/setup";
    }
    quenmar::test::TempHome home;
    ClaudeOffline claude(home.root());
    const auto log = home.root() / "hooks.log";
    const std::string conversation = "0b7c5d2e-4f1a-4c3b-9d8e-6a5f4e3d2c1b";

    auto environment = claude.environment();
    environment["QUENMAR"] = (quenmar::test::binaryFolder() / "quenmar-hook-probe").string();
    environment["QUENMAR_SOCKET"] = (home.root() / "quenmar.sock").string();
    environment["QUENMAR_HOOK_LOG"] = log.string();
    std::vector<std::string> argv{ClaudeOffline::executable().string(), "--session-id", conversation,
                                  "--permission-mode", "default"};
    for (const auto& word : quenmar::hookSettingsArgument())
        argv.push_back(word);
    ClaudeInTerminal terminal(argv, environment, claude.projectDirectory());

    auto count = [&](const std::string& event) {
        int n = 0;
        for (const auto& line : readHookLog(log))
            n += line.event == event ? 1 : 0;
        return n;
    };
    auto seen = [&](const std::string& event, int n = 1) { return [&, event, n] { return count(event) >= n; }; };
    // Typed text and its Enter go separately, as a person types: text and
    // line end in one write would arrive as a paste.
    auto submit = [&](const std::string& text) {
        terminal.type(text);
        terminal.waitUntil([] { return false; }, 300ms);
        terminal.type("\r");
    };

    ASSERT_TRUE(terminal.waitUntil(seen("SessionStart"), 30s)) << terminal.screenText();
    // The input line is ready once the footer with its hint is drawn.
    ASSERT_TRUE(terminal.waitUntil([&] { return terminal.screenText().find("shortcuts") != std::string::npos; }, 20s))
        << terminal.screenText();

    submit("Hallo   Welt");
    ASSERT_TRUE(terminal.waitUntil(seen("Stop"), 20s)) << terminal.screenText();

    const std::string command = "touch datei.txt";
    submit("RUN: " + command);
    ASSERT_TRUE(terminal.waitUntil(seen("PermissionRequest"), 20s)) << terminal.screenText();
    // Claude Code sends the permission notification a few seconds after it asks.
    ASSERT_TRUE(terminal.waitUntil(seen("Notification"), 20s)) << terminal.screenText();
    terminal.type("1");
    ASSERT_TRUE(terminal.waitUntil(seen("Stop", 2), 20s)) << terminal.screenText();
    EXPECT_TRUE(std::filesystem::exists(claude.projectDirectory() / "datei.txt"));

    // The name Claude Code derives from the folder is no title; the answer
    // arrives without its markdown.
    const json expected = json::array({
        json{{"event", "SessionStart"}, {"words", {"status", "idle", "--session-id", conversation}}},
        json{{"event", "UserPromptSubmit"},
             {"words", {"status", "working", "--first-prompt", "Hallo Welt", "--session-id", conversation}}},
        json{{"event", "Stop"}, {"words", {"status", "idle", "--message", "Erledigt.", "--session-id", conversation}}},
        json{{"event", "UserPromptSubmit"},
             {"words", {"status", "working", "--first-prompt", "RUN: " + command, "--session-id", conversation}}},
        json{{"event", "PermissionRequest"},
             {"words", {"status", "waiting", "--waiting-for", "Bash", "--session-id", conversation}}},
        json{{"event", "Notification"},
             {"words",
              {"status", "waiting", "--waiting-for", "Claude needs your permission", "--session-id", conversation}}},
        json{{"event", "Stop"}, {"words", {"status", "idle", "--message", "Erledigt.", "--session-id", conversation}}},
    });
    json actual = json::array();
    for (const auto& line : readHookLog(log))
        actual.push_back(json{{"event", line.event}, {"words", line.words}});
    EXPECT_EQ(actual.dump(1), expected.dump(1));
}

}  // namespace
