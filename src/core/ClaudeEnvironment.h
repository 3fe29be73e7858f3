#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace quenmar {

// Variables by which Claude Code marks its own child processes; an agent
// started from one of them must not inherit them.
inline constexpr std::array<std::string_view, 10> removedClaudeVariables{
    "CLAUDECODE",
    "CLAUDE_CODE_CHILD_SESSION",
    "CLAUDE_CODE_SESSION_ID",
    "CLAUDE_CODE_ENTRYPOINT",
    "CLAUDE_CODE_SESSION_ATTENDED",
    "CLAUDE_CODE_MESSAGING_SOCKET",
    "CLAUDE_CODE_MESSAGING_TOKEN",
    "CLAUDE_CODE_EXECPATH",
    "CLAUDE_PID",
    "CLAUDE_JOB_DIR",
};

// The environment every agent process receives, made from the login
// environment: without the variables above, with a colour terminal, and
// with an English UTF-8 locale when none is set.
std::map<std::string, std::string> agentEnvironment(std::map<std::string, std::string> loginEnvironment);

}  // namespace quenmar
