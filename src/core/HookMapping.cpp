/*
 * Turns the JSON document of one hook event into the words of a status request. hookEventToStatus
 * checks the nesting depth of the raw text, parses it, picks a status word from the event name and
 * adds option pairs taken from the same document. Where the status becomes idle,
 * hookTitleArguments adds a title from the session file of the process in CLAUDE_PID. Input that
 * does not fit ends in nullopt, or in an empty title list that leaves the rest of the request
 * intact.
 */
#include "core/HookMapping.h"

#include "core/FileText.h"

#include "core/Agent.h"
#include "core/ClaudeConfig.h"
#include "core/Transcript.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <iterator>

namespace quenmar {

namespace {

using json = nlohmann::json;

constexpr std::size_t firstPromptLimit = 50;
constexpr std::array<std::string_view, 3> waitingNotificationTypes{"permission_prompt", "agent_needs_input",
                                                                   "elicitation_dialog"};

// The pointer leads into `object` itself, so it holds only while that document lives unchanged.
// The type is checked first because get_ref throws on a value that is not a string.
const std::string* stringAt(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return nullptr;
    return &it->get_ref<const std::string&>();
}

// The option and its value when the value is a non-empty text.
void addOption(std::vector<std::string>& words, const char* option, const json& object, const char* key)
{
    const std::string* value = stringAt(object, key);
    if (value && !value->empty()) {
        words.push_back(option);
        words.push_back(*value);
    }
}

void append(std::vector<std::string>& words, std::vector<std::string> more)
{
    words.insert(words.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Every level of a parsed document costs memory; a tool's input nests a
// few levels, so a document far deeper than that is no hook event.
constexpr int nestingLimit = 256;

// Works on the raw text, so a document that is too deep is turned away before any tree is built
// for it. A depth equal to the limit passes: with 256, the 257th bracket open at once returns
// true.
bool nestsDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // An escaped character is skipped, so the quote in \" does not end the string and a
            // bracket after it still counts as text. A backslash at the very end only moves the
            // index past the size, which ends the loop.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Ten digits are enough for the largest int, 2147483647. The empty text needs its own test, since
// all_of is true for an empty range.
bool isProcessId(std::string_view text)
{
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> hookDocumentRefusal(std::string_view document)
{
    if (nestsDeeperThan(document, nestingLimit))
        return "Hook-Eingabe tiefer als " + std::to_string(nestingLimit) + " Ebenen verschachtelt, nichts gemeldet";
    return std::nullopt;
}

std::vector<std::string> hookTitleArguments(const std::map<std::string, std::string>& environment,
                                            const std::string& cwd, const std::string& home)
{
    auto pid = environment.find("CLAUDE_PID");
    // The value becomes part of a path: digits only.
    if (pid == environment.end() || !isProcessId(pid->second))
        return {};
    const std::optional<std::string> content =
        readFileText(claudeConfigDirectory(environment, home) + "/sessions/" + pid->second + ".json");
    if (!content)
        return {};
    // With exceptions switched off, broken JSON gives a discarded value, which is no object and so
    // leaves by the next test.
    json status = json::parse(*content, nullptr, false);
    if (!status.is_object())
        return {};
    const std::string* name = stringAt(status, "name");
    if (!name || name->empty())
        return {};
    // A textual "nameSource" decides alone: "derived" drops the name, and any other text keeps it
    // even if it looks generated. Only without such a text is the name itself compared with the
    // working folder.
    if (auto source = status.find("nameSource"); source != status.end() && source->is_string()) {
        if (source->get_ref<const std::string&>() == "derived")
            return {};
    } else if (isGeneratedSessionName(*name, cwd)) {
        return {};
    }
    return {"--title", *name};
}

std::optional<std::vector<std::string>> hookEventToStatus(std::string_view document,
                                                          const std::map<std::string, std::string>& environment,
                                                          const std::string& home)
{
    // Must come before the parse, which would otherwise build the whole deep tree.
    if (hookDocumentRefusal(document))
        return std::nullopt;
    json hook = json::parse(document, nullptr, false);
    // The mere presence of "agent_id" is enough to drop the event, whatever its value.
    if (!hook.is_object() || hook.contains("agent_id"))
        return std::nullopt;
    const std::string* event = stringAt(hook, "hook_event_name");
    if (!event)
        return std::nullopt;
    const std::string* cwdValue = stringAt(hook, "cwd");
    const std::string cwd = cwdValue ? *cwdValue : std::string();

    // A PermissionRequest with tool_name "Bash" and session_id "s1" ends as: status, waiting,
    // --waiting-for, Bash, --session-id, s1.
    std::vector<std::string> words{"status"};
    if (*event == "SessionStart") {
        words.push_back("idle");
        append(words, hookTitleArguments(environment, cwd, home));
    } else if (*event == "UserPromptSubmit") {
        words.push_back("working");
        auto prompt = hook.find("prompt");
        // "user_prompt" is consulted only when "prompt" is missing; a "prompt" that is no text
        // does not fall back to it.
        if (prompt == hook.end())
            prompt = hook.find("user_prompt");
        if (prompt != hook.end() && prompt->is_string()) {
            if (auto cleaned = Transcript::cleanPrompt(prompt->get_ref<const std::string&>(), firstPromptLimit)) {
                words.push_back("--first-prompt");
                words.push_back(*cleaned);
            }
        }
    } else if (*event == "PermissionRequest") {
        words.push_back("waiting");
        addOption(words, "--waiting-for", hook, "tool_name");
    } else if (*event == "Notification") {
        const std::string* kind = stringAt(hook, "notification_type");
        if (!kind)
            return std::nullopt;
        if (*kind == "idle_prompt") {
            words.push_back("idle");
            append(words, hookTitleArguments(environment, cwd, home));
        } else if (std::find(waitingNotificationTypes.begin(), waitingNotificationTypes.end(), *kind) !=
                   waitingNotificationTypes.end()) {
            words.push_back("waiting");
            addOption(words, "--waiting-for", hook, "message");
        } else {
            // An unknown kind yields no request at all, rather than one without a status word.
            return std::nullopt;
        }
    } else if (*event == "Stop") {
        words.push_back("idle");
        append(words, hookTitleArguments(environment, cwd, home));
        if (const std::string* answer = stringAt(hook, "last_assistant_message")) {
            if (auto flat = Transcript::flattenMarkdown(*answer)) {
                words.push_back("--message");
                words.push_back(*flat);
            }
        }
    } else {
        return std::nullopt;
    }
    // Comes after the branches so that the pair stands last for every event. A missing or empty id
    // drops the pair, not the request.
    addOption(words, "--session-id", hook, "session_id");
    return words;
}

}  // namespace quenmar
