/*
 * Builds command-line arguments for starting Claude Code: a fixed pair carrying hook settings as
 * JSON, and a list made from the user's choices.
 */
#include "core/ClaudeLaunch.h"

#include <nlohmann/json.hpp>

namespace quenmar {

namespace {

std::string hookSettingsDocument()
{
    using json = nlohmann::json;
    const json handler = {{"type", "command"}, {"command", std::string(hookCommandLine)}, {"timeout", 5}};
    json events = json::object();
    // Each event maps to an array with one matcher object holding the shared handler. json::array
    // is spelled out because nlohmann may read nested braces as an object.
    for (std::string_view event : claudeHookEvents)
        events[std::string(event)] = json::array({json{{"matcher", ""}, {"hooks", json::array({handler})}}});
    // nlohmann's objects keep their keys sorted, and a compact dump writes
    // "/" unescaped: the document is the same text on every platform.
    return json{{"hooks", events}}.dump();
}

}  // namespace

const std::vector<std::string>& hookSettingsArgument()
{
    // A local static is initialised once even with several threads, so the returned reference
    // stays valid.
    static const std::vector<std::string> argument{"--settings", hookSettingsDocument()};
    return argument;
}

std::vector<std::string> claudeLaunchOptions(bool allowBypass, const std::string& permissionMode,
                                             const std::string& model, const std::string& effort)
{
    std::vector<std::string> options;
    if (allowBypass)
        options.push_back("--allow-dangerously-skip-permissions");
    for (const auto& [option, value] : {std::pair{"--permission-mode", &permissionMode},
                                        std::pair{"--model", &model}, std::pair{"--effort", &effort}}) {
        // An empty value leaves its option out: only model "x" gives {"--model", "x"}. Option and
        // value are separate entries, so spaces need no quoting.
        if (!value->empty()) {
            options.push_back(option);
            options.push_back(*value);
        }
    }
    return options;
}

}  // namespace quenmar
