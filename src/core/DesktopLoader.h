#pragma once

#include <expected>
#include <string>

namespace quenmar {

// Loads a library that lies beside the executable and runs a mode from it:
// the desktop application (Qt is loaded only here, never in the client) or
// the extension host (Lua and libcurl, loaded only in ext-host mode).
class DesktopLoader {
public:
    static constexpr const char* libraryName = "libquenmar-app.so";
    static constexpr const char* entryName = "quenmarDesktopMain";
    static constexpr const char* extensionHostLibraryName = "libquenmar-exthost.so";
    static constexpr const char* extensionHostEntryName = "quenmarExtHostMain";

    // Returns the event loop's exit status, or a German message when the
    // library or its entry cannot be found.
    static std::expected<int, std::string> run(int argc, char** argv);
    // Runs the extension host, which ends the process itself; returns only
    // with the German message of a library that cannot be loaded.
    static std::expected<int, std::string> runExtensionHost(int argc, char** argv);

    // The folder that holds the running executable.
    static std::string executableFolder();

private:
    static std::expected<int, std::string> runEntry(const char* library, const char* entry, int argc, char** argv);
};

}  // namespace quenmar
