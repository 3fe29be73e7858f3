#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenmar::SystemProbe {

// One core's tick counters since boot.
struct Ticks {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    bool operator==(const Ticks&) const = default;
};

inline constexpr int maximumCores = 512;

// One sample of every core, at most 512, or nothing when unreadable.
std::optional<std::vector<Ticks>> ticks(const std::string& procRoot = "/proc");
// Each core's load between two samples, from 0 to 1; 0 where the counters
// did not move forward.
std::vector<double> cpuLoads(const std::vector<Ticks>& previous, const std::vector<Ticks>& current);
// "cores" and their mean "total".
nlohmann::json cpuResult(const std::vector<double>& loads);
// "total", "used", "free" and "fraction" of physical memory, or nothing.
std::optional<nlohmann::json> memory(const std::string& procRoot = "/proc");
// "total", "free", "used", "fraction" and "name" of the volume holding
// `path` (a leading "~" is the home folder), or nothing.
std::optional<nlohmann::json> disk(const std::string& path);

}  // namespace quenmar::SystemProbe
