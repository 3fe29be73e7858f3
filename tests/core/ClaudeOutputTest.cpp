// What `claude` and the login shell print, read back; the agents' environment.
#include "core/ClaudeEnvironment.h"
#include "core/ClaudeOutput.h"

#include <gtest/gtest.h>

using namespace std::string_literals;
using Environment = std::map<std::string, std::string>;
using Version = std::optional<std::array<int, 3>>;

namespace {

TEST(ClaudeVersion, IsTheFirstDottedTriple)
{
    struct Case {
        std::string output;
        Version version;
    } cases[] = {
        {"2.1.348 (Claude Code)\n", std::array{2, 1, 348}},
        {"claude 3.0.0", std::array{3, 0, 0}},
        {"v1.9.999-beta", std::array{1, 9, 999}},
        {"Version 10.20.30.40", std::array{10, 20, 30}},
        {"node 20.1 und claude 2.1.272 sonst nichts", std::array{2, 1, 272}},
        {"2.1", std::nullopt},
        {"keine Version\n", std::nullopt},
        {"", std::nullopt},
        {"99999999999.1.2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quenmar::parseVersion(c.output), c.version) << c.output;
}

TEST(LoginEnvironment, TakesEveryVariableAfterTheMarker)
{
    const Environment base{{"HOME", "/home/me"}, {"PATH", "/usr/bin"}};
    // The first zero byte is the marker, so the greeting and NAME=falsch before it are ignored.
    // Entries end with a zero byte, which lets MULTI keep its line break. Each is split at its
    // first "=", the later OPTS wins, and names with a leading digit or a hyphen are dropped, as
    // is the entry without "=".
    const std::string output = "Willkommen!\nNAME=falsch\n"s + '\0' + "PATH=/opt/bin:/usr/bin" + '\0' +
                               "OPTS=a=b=c" + '\0' + "MULTI=eins\nzwei" + '\0' + "LEER=" + '\0' +
                               "1ZIFFER=x" + '\0' + "MIT-STRICH=x" + '\0' + "ohne Gleichheitszeichen" + '\0' +
                               "OPTS=zuletzt=gilt" + '\0';
    // HOME comes from the base, because the shell did not name it; PATH is replaced by the shell's
    // value.
    EXPECT_EQ(quenmar::parseLoginEnvironment(output, base), (Environment{{"HOME", "/home/me"},
                                                                         {"PATH", "/opt/bin:/usr/bin"},
                                                                         {"OPTS", "zuletzt=gilt"},
                                                                         {"MULTI", "eins\nzwei"},
                                                                         {"LEER", ""}}));
    // Without a zero byte nothing counts as a variable, not even a line that looks like one.
    EXPECT_EQ(quenmar::parseLoginEnvironment("zsh: not found\nPATH=/x\n", base), base);
    EXPECT_EQ(quenmar::parseLoginEnvironment(""s + '\0', base), base);
}

TEST(AgentList, DecodesTheArrayAfterAnyPreamble)
{
    // Reading starts at the first "[". The entries follow the same fallbacks as a status file: the
    // id stands in for the session id, the session id for the name.
    auto agents = quenmar::decodeAgentList(
        "Hinweis: neue Version verfügbar\n[{\"id\":\"bg1\",\"pid\":4711,\"cwd\":\"/p\",\"kind\":\"background\"},"
        "{\"sessionId\":\"s2\",\"kind\":\"interactive\"}]\n");
    ASSERT_TRUE(agents) << agents.error().message;
    ASSERT_EQ(agents->size(), 2u);
    EXPECT_EQ((*agents)[0].shortId, "bg1");
    EXPECT_EQ((*agents)[0].sessionId, "bg1");
    EXPECT_EQ((*agents)[0].pid, 4711);
    EXPECT_EQ((*agents)[1].name, "s2");

    // Output without any "[" means no agents and is not an error.
    EXPECT_EQ(quenmar::decodeAgentList("Keine Agenten.\n").value(), std::vector<quenmar::Agent>{});
    // One bad entry fails the whole list, so the good "bg1" before it is lost as well. A bracket
    // in ordinary text is taken for the start of the array and fails too.
    for (const char* broken : {"[{\"id\":\"bg1\"},{\"pid\":\"4711\"}]", "[{\"id\":", "[1]", "Liste: [kaputt"}) {
        auto result = quenmar::decodeAgentList(broken);
        ASSERT_FALSE(result) << broken;
        EXPECT_FALSE(result.error().message.empty());
    }
}

TEST(AgentEnvironment, DropsClaudesMarksAndSetsTheTerminal)
{
    Environment login{{"CLAUDECODE", "1"},   {"CLAUDE_PID", "12"},       {"CLAUDE_CODE_SESSION_ID", "s"},
                      {"CLAUDE_JOB_DIR", "/j"}, {"CLAUDE_CONFIG_DIR", "/c"}, {"TERM", "dumb"},
                      {"LANG", "de_DE.UTF-8"}, {"PATH", "/usr/bin"}};
    // CLAUDE_CONFIG_DIR must survive, so the variables cannot be dropped by their prefix. TERM is
    // overwritten whatever the login shell said.
    EXPECT_EQ(quenmar::agentEnvironment(login), (Environment{{"CLAUDE_CONFIG_DIR", "/c"},
                                                             {"TERM", "xterm-256color"},
                                                             {"COLORTERM", "truecolor"},
                                                             {"LANG", "de_DE.UTF-8"},
                                                             {"PATH", "/usr/bin"}}));
    // The default applies only when LANG is absent; an empty LANG is a value and is kept.
    EXPECT_EQ(quenmar::agentEnvironment({})["LANG"], "en_US.UTF-8");
    EXPECT_EQ(quenmar::agentEnvironment({{"LANG", ""}})["LANG"], "");
    // Runs over the library's own list, so a name added there is covered without changing the
    // test.
    for (auto name : quenmar::removedClaudeVariables) {
        Environment marked{{std::string(name), "x"}};
        EXPECT_FALSE(quenmar::agentEnvironment(marked).contains(std::string(name))) << name;
    }
}

}  // namespace
