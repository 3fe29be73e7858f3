/*
 * Creates folders that only their owner may enter, and closes existing ones that are open to
 * others.
 */
#include "core/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>

namespace quenmar {

namespace fs = std::filesystem;

std::error_code createPrivateFolders(const fs::path& folder)
{
    std::error_code error;
    // An empty path ends the recursion for relative folders: "a/b" leads to "a", then to "".
    if (folder.empty() || fs::is_directory(folder, error))
        return {};
    const fs::path parent = folder.parent_path();
    if (parent != folder) {
        if (const std::error_code parentError = createPrivateFolders(parent))
            return parentError;
    }
    // EEXIST with a folder in place means another process created it in between, which is as good
    // as our own success.
    if (::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(folder, error)))
        return {};
    return {errno, std::system_category()};
}

bool closePrivateFolder(const fs::path& folder)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 077) == 0)
        return false;
    if (::chmod(folder.c_str(), 0700) != 0)
        return false;
    std::error_code error;
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        struct stat file {};
        // Masking with 0700 keeps the owner's rights and clears the rest: 0644 becomes 0600.
        if (::lstat(it->path().c_str(), &file) == 0 && S_ISREG(file.st_mode) && (file.st_mode & 077) != 0)
            ::chmod(it->path().c_str(), file.st_mode & 0700);
    }
    return true;
}

}  // namespace quenmar
