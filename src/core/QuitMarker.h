#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

namespace quenmar {

// "quit.marker" in the data folder: the moment of the last normal quit, as
// seconds since 1970. While it is younger than ten minutes the command-line
// client does not start the application by itself.
struct QuitMarker {
    static constexpr std::string_view fileName = "quit.marker";
    static constexpr std::chrono::seconds recentFor{600};
};

bool quitMarkerIsRecent(const std::filesystem::path& dataFolder, std::chrono::system_clock::time_point now);
void removeQuitMarker(const std::filesystem::path& dataFolder);
// Writes the marker atomically; a failure is ignored.
void writeQuitMarker(const std::filesystem::path& dataFolder, std::chrono::system_clock::time_point now);

}  // namespace quenmar
