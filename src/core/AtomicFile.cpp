/*
 * Writes a file by way of a temporary neighbour and a rename, reporting the first error met. Each
 * step runs only if those before it succeeded, and errno is saved right after a failure, before
 * cleanup calls can overwrite it.
 */
#include "core/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quenmar {

namespace {

std::error_code lastError()
{
    return {errno, std::system_category()};
}

bool writeAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        // write may take only part of the content; the loop drops what was taken and goes on with
        // the rest.
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        if (written == 0) {
            // A write of zero bytes sets no errno, so one is supplied for lastError to report.
            errno = EIO;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

// A folder that cannot be synced still holds a whole file.
void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

std::expected<void, std::error_code> writeFileAtomically(const std::filesystem::path& path,
                                                          std::string_view content, mode_t mode)
{
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string temporary = (folder / ("." + path.filename().string() + ".new-XXXXXX")).string();
    // The same folder means the same file system, which rename needs. mkostemp creates the file as
    // 0600, so fchmod is needed only for another mode.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(lastError());
    bool ok = (mode == 0600 || ::fchmod(fd, mode) == 0) && writeAll(fd, content) && ::fsync(fd) == 0;
    std::error_code error = ok ? std::error_code() : lastError();
    // close reports what a network file system could not write back.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = lastError();
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = lastError();
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return std::unexpected(error);
    }
    syncFolder(folder);
    return {};
}

}  // namespace quenmar
