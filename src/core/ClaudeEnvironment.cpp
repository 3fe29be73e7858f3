/*
 * Adjusts a copy of the given environment: removals first, then two forced values and one default.
 */
#include "core/ClaudeEnvironment.h"

namespace quenmar {

std::map<std::string, std::string> agentEnvironment(std::map<std::string, std::string> environment)
{
    for (std::string_view name : removedClaudeVariables)
        environment.erase(std::string(name));
    environment["TERM"] = "xterm-256color";
    environment["COLORTERM"] = "truecolor";
    // try_emplace leaves an existing LANG alone.
    environment.try_emplace("LANG", "en_US.UTF-8");
    return environment;
}

}  // namespace quenmar
