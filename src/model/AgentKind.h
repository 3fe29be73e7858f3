#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace quenmar {

// The agent a session runs.
enum class AgentKind { claude, pi };

inline constexpr std::array<std::pair<AgentKind, std::string_view>, 2> agentKindNames{
    {{AgentKind::claude, "claude"}, {AgentKind::pi, "pi"}}};

}  // namespace quenmar
