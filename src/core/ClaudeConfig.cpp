/*
 * Picks the configuration folder from the given environment map, not from the running process's
 * own variables.
 */
#include "core/ClaudeConfig.h"

namespace quenmar {

std::string claudeConfigDirectory(const std::map<std::string, std::string>& environment, const std::string& home)
{
    if (auto it = environment.find("CLAUDE_CONFIG_DIR"); it != environment.end())
        return it->second;
    return home + "/.claude";
}

}  // namespace quenmar
