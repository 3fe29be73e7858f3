#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// The shell command Claude Code runs at every hook event: it hands the event
// to the command-line client when the session runs inside the application,
// and ignores it otherwise.
inline constexpr std::string_view hookCommandLine =
    R"([ -n "$QUENMAR_SOCKET" ] && exec "$QUENMAR" hook claude || exit 0)";

inline constexpr std::array<std::string_view, 5> claudeHookEvents{
    "SessionStart", "UserPromptSubmit", "PermissionRequest", "Notification", "Stop"};

// "--settings" and the hook settings document; built once, the same text on every call.
const std::vector<std::string>& hookSettingsArgument();

// The user's Claude settings as command-line options, passed on unchecked.
std::vector<std::string> claudeLaunchOptions(bool allowBypass, const std::string& permissionMode,
                                             const std::string& model, const std::string& effort);

}  // namespace quenmar
