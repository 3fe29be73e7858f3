#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// One Claude Code agent: its status file <config>/sessions/<pid>.json, or
// one element of the list `claude agents --json --all` prints.
struct Agent {
    std::optional<std::string> shortId;  // "id"
    std::string cwd;
    std::string kind = "background";
    double startedAt = 0;  // milliseconds since 1970
    std::string sessionId;
    std::string name;
    std::optional<std::string> state;
    std::optional<std::string> status;
    std::optional<std::int64_t> pid;
    std::optional<std::string> waitingFor;
    std::optional<double> statusUpdatedAt;  // milliseconds since 1970

    // Every key may be missing or null; one of the wrong type fails the
    // whole object.
    static std::optional<Agent> fromJson(const nlohmann::json& object);

    bool operator==(const Agent&) const = default;
};

// Start time of a process in seconds since 1970, nothing when unknown.
using ProcessStartQuery = std::function<std::optional<double>(std::int64_t pid)>;

std::string agentStatusFilePath(std::int64_t pid, const std::string& configDirectory);

// The status file of process `pid`, unless it is missing, does not decode,
// or was left by an earlier process of the same id (one that started more
// than a second before the running one).
std::optional<Agent> readAgentFile(std::int64_t pid, const std::string& configDirectory,
                                   const ProcessStartQuery& startTime = {});
std::vector<Agent> readAgentFiles(const std::vector<std::int64_t>& pids, const std::string& configDirectory,
                                  const ProcessStartQuery& startTime = {});

// Whether `name` is one the agent gave a conversation in `folder` by itself:
// the folder's last component, "-", two lower-case hexadecimal digits.
bool isGeneratedSessionName(std::string_view name, std::string_view folder);

}  // namespace quenmar
