/*
 * Turns JSON agent records into Agent values, either from an object already parsed or from status
 * files picked by process id. The readers text, number and integer fetch one key each through
 * present and throw WrongType, which fromJson catches, so one bad value empties the whole result.
 * readAgentFiles calls readAgentFile for each id and skips the ids that give nothing.
 * isGeneratedSessionName stands apart and compares strings only.
 */
#include "core/Agent.h"

#include "core/FileText.h"

#include "core/ProcessStartTime.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>

namespace quenmar {

namespace {

using json = nlohmann::json;

// A key's value: absent when missing or null, a failure when of another kind.
struct WrongType {};

const json* present(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<std::string> text(const json& object, const char* key)
{
    const json* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw WrongType{};
    return value->get<std::string>();
}

std::optional<double> number(const json& object, const char* key)
{
    const json* value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw WrongType{};
    return value->get<double>();
}

std::optional<std::int64_t> integer(const json& object, const char* key)
{
    const json* value = present(object, key);
    if (!value)
        return std::nullopt;
    // Unsigned values are tested first because nlohmann counts them as integers too, and one above
    // INT64_MAX would turn negative in the cast.
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(INT64_MAX))
            throw WrongType{};
        return static_cast<std::int64_t>(n);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    // A float passes only when whole: 12.0 gives 12, 12.5 throws. The bounds lie just inside the
    // int64 range (about 9.223e18), since casting a double beyond it is undefined.
    if (value->is_number_float()) {
        double n = value->get<double>();
        if (std::trunc(n) == n && n >= -9.2e18 && n <= 9.2e18)
            return static_cast<std::int64_t>(n);
    }
    throw WrongType{};
}


}  // namespace

std::optional<Agent> Agent::fromJson(const json& object)
{
    if (!object.is_object())
        return std::nullopt;
    try {
        Agent agent;
        // shortId comes before sessionId and name because both fall back on it: {"id":"ab"} alone
        // gives "ab" for all three. An empty string that is present stays, as value_or replaces
        // only absent values.
        agent.shortId = text(object, "id");
        agent.cwd = text(object, "cwd").value_or("");
        agent.kind = text(object, "kind").value_or("background");
        agent.startedAt = number(object, "startedAt").value_or(0);
        agent.sessionId = text(object, "sessionId").value_or(agent.shortId.value_or(""));
        agent.name = text(object, "name").value_or(agent.shortId.value_or(agent.sessionId));
        agent.state = text(object, "state");
        agent.status = text(object, "status");
        agent.pid = integer(object, "pid");
        agent.waitingFor = text(object, "waitingFor");
        agent.statusUpdatedAt = number(object, "statusUpdatedAt");
        return agent;
    } catch (const WrongType&) {
        return std::nullopt;
    }
}

std::string agentStatusFilePath(std::int64_t pid, const std::string& configDirectory)
{
    return configDirectory + "/sessions/" + std::to_string(pid) + ".json";
}

std::optional<Agent> readAgentFile(std::int64_t pid, const std::string& configDirectory,
                                   const ProcessStartQuery& startTime)
{
    // Ids come from file names too; one no process can have has no file of its own.
    if (pid <= 0 || pid > INT32_MAX)
        return std::nullopt;
    auto content = readFileText(agentStatusFilePath(pid, configDirectory));
    if (!content)
        return std::nullopt;
    // With exceptions off, a syntax error yields a discarded value; that is no object, so fromJson
    // returns nothing.
    auto agent = Agent::fromJson(json::parse(*content, nullptr, false));
    if (!agent)
        return std::nullopt;
    auto startedAt = startTime ? startTime(pid) : processStartTime(pid);
    // Seconds against milliseconds: for a process started at 1000.0, a record of 998500 is dropped
    // (999.0 > 998.5) and one of 999200 is kept. An unknown start time keeps the record.
    if (startedAt && *startedAt - 1.0 > agent->startedAt / 1000)
        return std::nullopt;
    return agent;
}

std::vector<Agent> readAgentFiles(const std::vector<std::int64_t>& pids, const std::string& configDirectory,
                                  const ProcessStartQuery& startTime)
{
    std::vector<Agent> agents;
    for (std::int64_t pid : pids) {
        if (auto agent = readAgentFile(pid, configDirectory, startTime))
            agents.push_back(std::move(*agent));
    }
    return agents;
}

bool isGeneratedSessionName(std::string_view name, std::string_view folder)
{
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.remove_suffix(1);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole folder counts.
    // "/home/u/demo/" yields "demo", which "demo-3f" matches: 4 + 3 characters, dash at index 4.
    std::string_view component = folder == "/" ? folder : folder.substr(folder.rfind('/') + 1);
    if (component.empty() || !name.starts_with(component) || name.size() != component.size() + 3 ||
        name[component.size()] != '-')
        return false;
    auto isHexDigit = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    return isHexDigit(name[name.size() - 2]) && isHexDigit(name[name.size() - 1]);
}

}  // namespace quenmar
