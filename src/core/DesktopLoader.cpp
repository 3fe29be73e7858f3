/*
 * Finds the program's own libraries and data files by their place relative to the running
 * executable, and starts a mode by calling a function inside such a library. A start goes from
 * runEntry() to loadSymbol(), which asks for the executable's folder, searches the candidate
 * folders in order, opens the first match and looks up the entry. Each step hands its failure up
 * as a finished German message, so callers pass it on unchanged. No state is kept between calls.
 */
#include "core/DesktopLoader.h"

#include <dlfcn.h>

// The build names the installed folders relative to the installed
// executable's folder.
#if !defined(QUENMAR_INSTALLED_LIBRARY_FOLDER) || !defined(QUENMAR_INSTALLED_DATA_FOLDER)
#error "QUENMAR_INSTALLED_LIBRARY_FOLDER and QUENMAR_INSTALLED_DATA_FOLDER must be defined"
#endif

namespace quenmar {

namespace {

// The first regular file named `fileName` in `folders`; `kind` names it in
// the German message when there is none.
std::expected<std::filesystem::path, std::string> findFile(const std::string& kind, std::string_view fileName,
                                                           const std::vector<std::filesystem::path>& folders)
{
    std::string searched;
    for (const auto& folder : folders) {
        const auto candidate = folder / fileName;
        std::error_code error;
        // The overload with an error code does not throw, so a missing or unreadable folder merely
        // counts as a miss and the search goes on.
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
        searched += (searched.empty() ? "" : ", ") + folder.string();
    }
    return std::unexpected(kind + " " + std::string(fileName) + " wurde nicht gefunden (gesucht in " + searched +
                           ")");
}

}  // namespace

const char* const DesktopLoader::installedLibraryFolder = QUENMAR_INSTALLED_LIBRARY_FOLDER;
const char* const DesktopLoader::installedDataFolder = QUENMAR_INSTALLED_DATA_FOLDER;

std::string DesktopLoader::executableFolder()
{
    std::error_code error;
    // The kernel's link names the real file, so starting through PATH or a symbolic link still
    // leads to the folder where the libraries lie.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return path.parent_path().string();
}

std::vector<std::filesystem::path> DesktopLoader::libraryFolders(const std::filesystem::path& executableFolder)
{
    // Build tree first, so a fresh build uses its own library. Normalising takes out ".." as text:
    // /opt/q/bin joined with ../lib becomes /opt/q/lib, which also reads better in the error
    // message.
    return {executableFolder, (executableFolder / installedLibraryFolder).lexically_normal()};
}

std::expected<std::filesystem::path, std::string> DesktopLoader::findLibrary(
    std::string_view fileName, const std::filesystem::path& executableFolder)
{
    return findFile("Die Bibliothek", fileName, libraryFolders(executableFolder));
}

std::vector<std::filesystem::path> DesktopLoader::resourceFolders(const std::filesystem::path& executableFolder)
{
    return {executableFolder / "resources", (executableFolder / installedDataFolder).lexically_normal()};
}

std::expected<std::filesystem::path, std::string> DesktopLoader::findResource(
    std::string_view fileName, const std::filesystem::path& executableFolder)
{
    return findFile("Die Datei", fileName, resourceFolders(executableFolder));
}

std::expected<void*, std::string> DesktopLoader::loadSymbol(std::string_view fileName, const char* symbol)
{
    const auto path = findLibrary(fileName, executableFolder());
    if (!path)
        return std::unexpected(path.error());
    // RTLD_NOW resolves the functions at once, so an unresolved one fails here with a message and
    // not in the middle of a run. RTLD_LOCAL keeps the library's symbols from being used by
    // libraries loaded later.
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::unexpected("Die Bibliothek " + path->string() + " konnte nicht geladen werden: " + dlerror());
    void* address = dlsym(handle, symbol);
    if (!address)
        return std::unexpected("Die Bibliothek " + path->string() + " enthält keinen Einstiegspunkt " + symbol);
    // The handle is not closed, since the address points into the library and would dangle.
    return address;
}

std::expected<int, std::string> DesktopLoader::run(int argc, char** argv)
{
    return runEntry(libraryName, entryName, argc, argv);
}

std::expected<int, std::string> DesktopLoader::runExtensionHost(int argc, char** argv)
{
    return runEntry(extensionHostLibraryName, extensionHostEntryName, argc, argv);
}

std::expected<int, std::string> DesktopLoader::runEntry(const char* library, const char* entryName, int argc,
                                                        char** argv)
{
    const auto entry = loadSymbol(library, entryName);
    if (!entry)
        return std::unexpected(entry.error());
    using Entry = int (*)(int, char**);
    // Nothing checks the type: the entry must really be int(int, char**), and have C linkage for
    // dlsym to find it under its plain name.
    return reinterpret_cast<Entry>(*entry)(argc, argv);
}

}  // namespace quenmar
