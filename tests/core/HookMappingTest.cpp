// Hook documents as Claude Code writes them, mapped to status requests.
#include "core/HookMapping.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <functional>
#include <optional>

using nlohmann::json;
using quenmar::hookEventToStatus;
using Words = std::optional<std::vector<std::string>>;

namespace {

// The session id that the recorded documents carry, which withId expects back.
const std::string conversation = "5d0c3a1e-7b2f-4e8a-9c6d-1f2e3a4b5c6d";

// Parses the fixture anew on each call, so a test can change its document without affecting the
// others.
json recorded(const std::string& name)
{
    return json::parse(quenmar::test::fixture("claude/hooks/" + name + ".json"));
}

// Passes the document on as text, the form hookEventToStatus takes. The defaults give no process
// id and a home that is not there, so no status file can add a title.
Words map(const json& document, const std::map<std::string, std::string>& environment = {},
          const std::string& home = "/nonexistent")
{
    return hookEventToStatus(document.dump(), environment, home);
}

// Appends the id at the end, because it follows all other words of a request: {"status", "idle"}
// becomes status idle --session-id and the id.
std::vector<std::string> withId(std::vector<std::string> words)
{
    words.push_back("--session-id");
    words.push_back(conversation);
    return words;
}

struct HookCase {
    std::string name;
    std::string fixture;
    // Alters the recorded document before it is mapped. Left empty, the document is used as
    // recorded.
    std::function<void(json&)> change;
    Words expected;
};

void PrintTo(const HookCase& c, std::ostream* out)
{
    *out << c.name;
}

// GoogleTest allows only letters, digits and underscores here, so every other character becomes an
// underscore: "stop with markdown" gives stop_with_markdown. Names within one suite must still
// differ after this. The cast is needed because isalnum is undefined for negative char values.
std::string caseName(const ::testing::TestParamInfo<HookCase>& info)
{
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class HookEvents : public ::testing::TestWithParam<HookCase> {};

TEST_P(HookEvents, MapToTheirStatusRequest)
{
    json document = recorded(GetParam().fixture);
    // Calling an empty std::function would throw.
    if (GetParam().change)
        GetParam().change(document);
    EXPECT_EQ(map(document), GetParam().expected);
}

// Returns a change that adds the key or overwrites it. The value is copied into the closure, but
// the key is kept only as a pointer, so it should be a string literal.
auto set(const char* key, json value)
{
    return [key, value](json& document) { document[key] = value; };
}

auto drop(const char* key)
{
    return [key](json& document) { document.erase(key); };
}

// A first prompt keeps its markdown marks, as "Hallo **Welt**" shows. A stop message loses them,
// see the variants below.
INSTANTIATE_TEST_SUITE_P(
    Recorded, HookEvents,
    ::testing::Values(
        HookCase{"session start", "session-start", {}, withId({"status", "idle"})},
        HookCase{"prompt", "user-prompt-submit", {},
                 withId({"status", "working", "--first-prompt", "Hallo **Welt**"})},
        HookCase{"prompt with an image", "user-prompt-submit-image", {},
                 withId({"status", "working", "--first-prompt", "Danke sehr"})},
        HookCase{"permission request", "permission-request", {},
                 withId({"status", "waiting", "--waiting-for", "Bash"})},
        HookCase{"permission notification", "notification-permission-prompt", {},
                 withId({"status", "waiting", "--waiting-for", "Claude needs your permission"})},
        HookCase{"stop", "stop", {}, withId({"status", "idle", "--message", "Erledigt."})}),
    caseName);

// The mere presence of agent_id silences an event, even when it is null. An unusable detail drops
// only its own option and the state is still reported, as with a prompt that is a number or a
// message of nothing but marks. An unknown event or kind of notification gives no request at all.
// The long prompt has 49 + 4 + 30 = 83 characters and comes out as the 49 letters and the
// ellipsis, 50 characters with no space between them. An empty session id leaves out the whole
// --session-id pair.
INSTANTIATE_TEST_SUITE_P(
    Variants, HookEvents,
    ::testing::Values(
        HookCase{"subagent stop", "stop", set("agent_id", "a1"), std::nullopt},
        HookCase{"subagent with null id", "permission-request", set("agent_id", nullptr), std::nullopt},
        HookCase{"stop with markdown", "stop", set("last_assistant_message", "## Fertig\n\n`make` lief **gut**"),
                 withId({"status", "idle", "--message", "Fertig make lief gut"})},
        HookCase{"stop with only marks", "stop", set("last_assistant_message", "`` ` ``"), withId({"status", "idle"})},
        HookCase{"long prompt", "user-prompt-submit", set("prompt", std::string(49, 'a') + "    " + std::string(30, 'b')),
                 withId({"status", "working", "--first-prompt", std::string(49, 'a') + "…"})},
        HookCase{"command prompt", "user-prompt-submit", set("prompt", "<command-name>/clear</command-name>"),
                 withId({"status", "working"})},
        HookCase{"prompt under its other key", "user-prompt-submit",
                 [](json& d) { d.erase("prompt"); d["user_prompt"] = "Hallo"; },
                 withId({"status", "working", "--first-prompt", "Hallo"})},
        HookCase{"prompt that is no text", "user-prompt-submit", set("prompt", 5), withId({"status", "working"})},
        HookCase{"permission without a tool", "permission-request", drop("tool_name"), withId({"status", "waiting"})},
        HookCase{"idle notification", "notification-permission-prompt", set("notification_type", "idle_prompt"),
                 withId({"status", "idle"})},
        HookCase{"input notification", "notification-permission-prompt",
                 set("notification_type", "agent_needs_input"),
                 withId({"status", "waiting", "--waiting-for", "Claude needs your permission"})},
        HookCase{"dialog notification keeps its marks", "notification-permission-prompt",
                 [](json& d) { d["notification_type"] = "elicitation_dialog"; d["message"] = "Wähle **eins**"; },
                 withId({"status", "waiting", "--waiting-for", "Wähle **eins**"})},
        HookCase{"other notification", "notification-permission-prompt", set("notification_type", "auth_success"),
                 std::nullopt},
        HookCase{"notification without kind", "notification-permission-prompt", drop("notification_type"),
                 std::nullopt},
        HookCase{"other event", "stop", set("hook_event_name", "PreToolUse"), std::nullopt},
        HookCase{"event name no text", "stop", set("hook_event_name", 3), std::nullopt},
        HookCase{"no event name", "stop", drop("hook_event_name"), std::nullopt},
        HookCase{"empty session id", "permission-request", set("session_id", ""),
                 std::vector<std::string>{"status", "waiting", "--waiting-for", "Bash"}}),
    caseName);

TEST(HookDocuments, ThatAreNoObjectMapToNothing)
{
    // Both text that does not parse and valid JSON of another kind, such as a list or a string,
    // must end in nullopt and not in an exception.
    for (const char* document : {"", "nicht json", "[1,2]", "\"SessionStart\"", "{\"hook_event_name\":"})
        EXPECT_EQ(hookEventToStatus(document, {}, "/nonexistent"), std::nullopt) << document;
}

// The title comes from the agent's status file of the Claude process that runs the hook.
class HookTitle : public ::testing::Test {
protected:
    // The folder searched when the hook environment does not set CLAUDE_CONFIG_DIR.
    std::string configDirectory() const { return (home.home() / ".claude").string(); }

    // The file is named after the process, so pid must equal the CLAUDE_PID of the hook for the
    // lookup to find it: 4242 leads to sessions/4242.json.
    void writeStatus(const std::string& folder, const std::string& pid, const json& status)
    {
        quenmar::test::writeFile(std::filesystem::path(folder) / "sessions" / (pid + ".json"), status.dump());
    }

    Words sessionStart(const std::map<std::string, std::string>& environment)
    {
        return map(recorded("session-start"), environment, home.home().string());
    }

    // GoogleTest builds a new fixture for each test, so status files do not carry over from one
    // test to the next.
    quenmar::test::TempHome home;
};

TEST_F(HookTitle, RecordedStatusFileWithDerivedNameGivesNoTitle)
{
    quenmar::test::writeFile(home.home() / ".claude/sessions/7103.json", quenmar::test::fixture("claude/status-file.json"));
    EXPECT_EQ(sessionStart({{"CLAUDE_PID", "7103"}}), withId({"status", "idle"}));
}

TEST_F(HookTitle, NameSourceAndGeneratedNamesDecide)
{
    // The recorded hook ran in /tmp/i5rec/proj, so "proj-3f" is a generated name there.
    struct Case {
        // A braced list of pairs that begin with a string becomes a JSON object. The last row
        // needs json::array to stand for a file whose content is no object.
        json status;
        std::vector<std::string> title;
    } cases[] = {
        {{{"name", "Umbau"}, {"nameSource", "derived"}}, {}},
        {{{"name", "proj-3f"}, {"nameSource", "user"}}, {"--title", "proj-3f"}},
        {{{"name", "proj-3f"}}, {}},
        {{{"name", "proj-3f"}, {"nameSource", 1}}, {}},
        {{{"name", "proj-3F"}}, {"--title", "proj-3F"}},
        {{{"name", "Umbau der Suche"}}, {"--title", "Umbau der Suche"}},
        {{{"name", ""}}, {}},
        {{{"name", 12}}, {}},
        {json::array({"name"}), {}},
    };
    // A source of "derived" drops even a plain name, and "user" keeps even one that looks
    // generated. With the source missing or not a text, the form of the name decides: "proj-3f" is
    // the folder name, a hyphen and two lower-case hex digits and is dropped, while "proj-3F" is
    // kept for its capital letter. Each round overwrites the same file.
    for (const auto& c : cases) {
        writeStatus(configDirectory(), "4242", c.status);
        // The title stands between the state and the session id.
        std::vector<std::string> expected{"status", "idle"};
        expected.insert(expected.end(), c.title.begin(), c.title.end());
        EXPECT_EQ(sessionStart({{"CLAUDE_PID", "4242"}}), withId(expected)) << c.status.dump();
    }
}

TEST_F(HookTitle, StopAndIdleNotificationCarryTheTitleToo)
{
    writeStatus(configDirectory(), "4242", {{"name", "Umbau"}});
    const std::map<std::string, std::string> environment{{"CLAUDE_PID", "4242"}};
    // The title comes before the message, and the order matters because the word lists are
    // compared as a whole.
    EXPECT_EQ(map(recorded("stop"), environment, home.home().string()),
              withId({"status", "idle", "--title", "Umbau", "--message", "Erledigt."}));
    json idle = recorded("notification-permission-prompt");
    // An idle prompt becomes a plain idle request: the notification's own text is not passed on.
    idle["notification_type"] = "idle_prompt";
    EXPECT_EQ(map(idle, environment, home.home().string()), withId({"status", "idle", "--title", "Umbau"}));
}

TEST_F(HookTitle, ConfigDirectoryOfTheHookEnvironmentRedirectsTheLookup)
{
    const std::string other = (home.root() / "anderswo").string();
    // Both folders hold a file for the same process, so the title tells which one was read.
    writeStatus(configDirectory(), "4242", {{"name", "Im Heimordner"}});
    writeStatus(other, "4242", {{"name", "Umgeleitet"}});
    EXPECT_EQ(sessionStart({{"CLAUDE_PID", "4242"}, {"CLAUDE_CONFIG_DIR", other}}),
              withId({"status", "idle", "--title", "Umgeleitet"}));
    // Without the variable the same process id leads back to the folder in the home.
    EXPECT_EQ(sessionStart({{"CLAUDE_PID", "4242"}}), withId({"status", "idle", "--title", "Im Heimordner"}));
}

TEST_F(HookTitle, ProcessIdMustBeDigits)
{
    // A file the value would reach if it were taken as a path.
    quenmar::test::writeFile(home.home() / ".claude/geheim.json", json{{"name", "Falle"}}.dump());
    // A valid file for 4242 exists so that a lenient reading is noticed: a conversion that stopped
    // at the first wrong character would turn "4242x" into 4242 and yield the title "Umbau".
    writeStatus(configDirectory(), "4242", {{"name", "Umbau"}});
    for (const char* pid : {"../geheim", "", "42 42", "-4242", "4242x"})
        EXPECT_EQ(sessionStart({{"CLAUDE_PID", pid}}), withId({"status", "idle"})) << pid;
    // An environment without the variable is treated like an unusable value.
    EXPECT_EQ(sessionStart({}), withId({"status", "idle"}));
}

TEST_F(HookTitle, MissingOrDamagedStatusFileOnlyDropsTheTitle)
{
    // No file exists for this process yet. The next step puts one there whose JSON breaks off in
    // the middle, and in both cases the state must still be reported.
    EXPECT_EQ(sessionStart({{"CLAUDE_PID", "999"}}), withId({"status", "idle"}));
    quenmar::test::writeFile(home.home() / ".claude/sessions/999.json", "{\"name\": \"halb");
    EXPECT_EQ(sessionStart({{"CLAUDE_PID", "999"}}), withId({"status", "idle"}));
}

}  // namespace
