// The launch options and hook settings every Claude session is started with.
#include "core/ClaudeLaunch.h"
#include "support/ChildRun.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::claudeLaunchOptions;
using Options = std::vector<std::string>;

namespace {

TEST(HookSettings, AreTheFixedDocumentByteForByte)
{
    // One handler is repeated under all five events. The comparison is by bytes, so the
    // alphabetical order of the keys counts too.
    const std::string handler =
        R"({"hooks":[{"command":"[ -n \"$QUENMAR_SOCKET\" ] && exec \"$QUENMAR\" hook claude || exit 0","timeout":5,"type":"command"}],"matcher":""})";
    const std::string expected = R"({"hooks":{"Notification":[)" + handler + R"(],"PermissionRequest":[)" + handler +
                                 R"(],"SessionStart":[)" + handler + R"(],"Stop":[)" + handler +
                                 R"(],"UserPromptSubmit":[)" + handler + "]}}";
    const auto& argument = quenmar::hookSettingsArgument();
    ASSERT_EQ(argument.size(), 2u);
    EXPECT_EQ(argument[0], "--settings");
    EXPECT_EQ(argument[1], expected);
    // Five handlers of 137 bytes plus 102 bytes of event names and brackets. Each handler holds
    // the 65-byte command line, grown to 69 by its four escaped quotes.
    EXPECT_EQ(argument[1].size(), 787u);
    EXPECT_EQ(quenmar::hookCommandLine.size(), 65u);
    // Each call returns the same object, so a caller may keep the reference.
    EXPECT_EQ(&quenmar::hookSettingsArgument(), &argument);
}

TEST(LaunchOptions, ComeInTheirOrderAndOnlyWhenSet)
{
    // An empty string means "not set" and leaves out both the option and its value. The last case
    // shows that a model with a space stays one argument and that the "--x" in it does not become
    // an option.
    struct Case {
        bool bypass;
        std::string mode, model, effort;
        Options expected;
    } cases[] = {
        {false, "", "", "", {}},
        {true, "", "", "", {"--allow-dangerously-skip-permissions"}},
        {false, "plan", "", "high", {"--permission-mode", "plan", "--effort", "high"}},
        {true, "acceptEdits", "opus", "low",
         {"--allow-dangerously-skip-permissions", "--permission-mode", "acceptEdits", "--model", "opus", "--effort",
          "low"}},
        {false, "", "claude-sonnet-4-5 --x", "", {"--model", "claude-sonnet-4-5 --x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(claudeLaunchOptions(c.bypass, c.mode, c.model, c.effort), c.expected)
            << c.bypass << " '" << c.mode << "' '" << c.model << "' '" << c.effort << "'";
}

// The hook command runs the client only inside the application's sessions.
TEST(HookCommandLine, RunsTheClientOnlyWithASocket)
{
    // Arguments for env: "-u" removes a variable the test may itself have inherited, and a bare
    // assignment sets it to empty. The shell's -n test treats both as no socket.
    struct Case {
        std::vector<std::string> socket;
        int status;
    } cases[] = {
        {{"-u", "QUENMAR_SOCKET"}, 0},
        {{"QUENMAR_SOCKET="}, 0},
        // /bin/false stands in for the client, so its status shows it ran.
        {{"QUENMAR_SOCKET=/tmp/quenmar.sock"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{"/usr/bin/env"};
        argv.insert(argv.end(), c.socket.begin(), c.socket.end());
        argv.insert(argv.end(), {"QUENMAR=/bin/false", "/bin/sh", "-c", std::string(quenmar::hookCommandLine)});
        auto result = quenmar::test::runChild(argv, 10s);
        // With a socket, exec replaces the shell by /bin/false, so status 1 comes through and "||
        // exit 0" is never reached.
        EXPECT_EQ(result.exitStatus, c.status) << c.socket.front() << result.output;
    }
}

}  // namespace
