#pragma once

#include <map>
#include <string>

namespace quenmar {

// Claude Code's configuration folder for a process with `environment`:
// CLAUDE_CONFIG_DIR as it stands (also when empty), else <home>/.claude.
std::string claudeConfigDirectory(const std::map<std::string, std::string>& environment, const std::string& home);

}  // namespace quenmar
