#include "core/DesktopLoader.h"

#include <dlfcn.h>

#include <filesystem>

namespace quenmar {

std::string DesktopLoader::executableFolder()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return path.parent_path().string();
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
    const std::string path = executableFolder() + "/" + library;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::unexpected("Die Bibliothek " + path + " konnte nicht geladen werden: " + dlerror());
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(dlsym(handle, entryName));
    if (!entry)
        return std::unexpected("Die Bibliothek " + path + " enthält keinen Einstiegspunkt " + entryName);
    return entry(argc, argv);
}

}  // namespace quenmar
