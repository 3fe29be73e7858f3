#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// What one Claude Code hook event means for its session: nothing, or the
// words of a `status` request ("status", a status word, option pairs, and
// "--session-id" last). `environment` is the hook's own, `home` the user's
// home folder. Never fails; reads at most the agent's status file.
std::optional<std::vector<std::string>> hookEventToStatus(std::string_view document,
                                                          const std::map<std::string, std::string>& environment,
                                                          const std::string& home);

// Why the hook's document is not looked at, in German, or nothing: it nests
// deeper than any hook event does (see `hookEventToStatus`).
std::optional<std::string> hookDocumentRefusal(std::string_view document);

// "--title" and the name in the status file of the Claude process running the
// hook (CLAUDE_PID), unless the agent made that name up itself; else nothing.
std::vector<std::string> hookTitleArguments(const std::map<std::string, std::string>& environment,
                                            const std::string& cwd, const std::string& home);

}  // namespace quenmar
