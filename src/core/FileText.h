#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quenmar {

// The whole content of a file, or nothing when it cannot be opened or read
// (missing, a folder in its place, a process that ended under /proc).
std::optional<std::string> readFileText(const std::filesystem::path& path);

}  // namespace quenmar
