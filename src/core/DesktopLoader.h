#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quenmar {

// Loads a library of ours and runs a mode from it: the desktop application
// (Qt is loaded only here, never in the client) or the extension host (Lua
// and libcurl, loaded only in ext-host mode). The libraries that Quenmar
// loads itself lie beside the executable in the build tree, and in the
// installed library folder (relative to the executable's folder) once
// installed; they are looked up there alone, so a moved install tree works
// and no other copy on the loader's paths is picked up by mistake.
class DesktopLoader {
public:
    static constexpr const char* libraryName = "libquenmar-app.so";
    static constexpr const char* entryName = "quenmarDesktopMain";
    static constexpr const char* extensionHostLibraryName = "libquenmar-exthost.so";
    static constexpr const char* extensionHostEntryName = "quenmarExtHostMain";

    // The installed library folder, relative to the executable's folder.
    static const char* const installedLibraryFolder;
    // The installed folder of the files read at run time (the extension
    // host's prelude), relative to the executable's folder.
    static const char* const installedDataFolder;

    // Returns the event loop's exit status, or a German message when the
    // library or its entry cannot be found.
    static std::expected<int, std::string> run(int argc, char** argv);
    // Runs the extension host, which ends the process itself; returns only
    // with the German message of a library that cannot be loaded.
    static std::expected<int, std::string> runExtensionHost(int argc, char** argv);

    // The folder that holds the running executable.
    static std::string executableFolder();

    // The folders searched for a library of ours, in order, for an
    // executable in `executableFolder`.
    static std::vector<std::filesystem::path> libraryFolders(const std::filesystem::path& executableFolder);

    // The first file named `fileName` in those folders, or a German message
    // that names where it was looked for.
    static std::expected<std::filesystem::path, std::string> findLibrary(std::string_view fileName,
                                                                         const std::filesystem::path& executableFolder);

    // The folders searched for a file read at run time: resources/ beside
    // the executable (the build tree), then the installed data folder.
    static std::vector<std::filesystem::path> resourceFolders(const std::filesystem::path& executableFolder);

    // The first file named `fileName` in those folders, or a German message
    // that names where it was looked for.
    static std::expected<std::filesystem::path, std::string> findResource(
        std::string_view fileName, const std::filesystem::path& executableFolder);

    // Finds `fileName` for the running executable, loads it and returns the
    // address of its symbol `symbol`; the library stays loaded.
    static std::expected<void*, std::string> loadSymbol(std::string_view fileName, const char* symbol);

private:
    static std::expected<int, std::string> runEntry(const char* library, const char* entry, int argc, char** argv);
};

}  // namespace quenmar
