// Real Claude Code in a pseudo-terminal, with the hook settings the
// application passes it, against the local model server: every hook event it
// raises must map to the status request the application expects.
#include "core/ClaudeLaunch.h"
#include "support/ClaudeOffline.h"
#include "support/ClaudeTerminal.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;
using quenmar::test::ClaudeInTerminal;
using quenmar::test::ClaudeOffline;

namespace {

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
    QUENMAR_REQUIRE_CLAUDE();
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
        ASSERT_TRUE(terminal.type(text));
        terminal.waitUntil([] { return false; }, 300ms);
        ASSERT_TRUE(terminal.type("\r"));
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
    ASSERT_TRUE(terminal.type("1"));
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
