#pragma once

#include <expected>
#include <string>

namespace quenmar {

// Loads the application library that lies beside the executable and runs the
// desktop application from it. Qt is loaded only here, never in the client.
class DesktopLoader {
public:
    static constexpr const char* libraryName = "libquenmar-app.so";
    static constexpr const char* entryName = "quenmarDesktopMain";

    // Returns the event loop's exit status, or a German message when the
    // library or its entry cannot be found.
    static std::expected<int, std::string> run(int argc, char** argv);

    // The folder that holds the running executable.
    static std::string executableFolder();
};

}  // namespace quenmar
