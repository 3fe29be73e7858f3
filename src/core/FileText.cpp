#include "core/FileText.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenmar {

namespace {

// Read directly: the standard streams throw from inside their buffer when a
// read fails, whatever their exception mask says.
std::expected<std::string, FileRefusal> readAll(int fd, std::int64_t limit)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(FileRefusal::unreadable);
        if (n == 0)
            return text;
        if (static_cast<std::int64_t>(text.size()) + n > limit)
            return std::unexpected(FileRefusal::tooLarge);
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The process tests stand a hung network mount in with this: every file
// below the folder named by the variable is opened only once a writer has
// opened the FIFO ".stall" in that folder, which is never, unless the test
// releases it. Unset, it costs one look at the environment.
void waitWhereReadsStall(const std::filesystem::path& path)
{
    static const std::string below = [] {
        const char* folder = std::getenv(stalledFolderVariable);
        return std::string(folder ? folder : "");
    }();
    if (below.empty())
        return;
    const std::string& text = path.native();
    if (text.size() <= below.size() || !text.starts_with(below) || text[below.size()] != '/')
        return;
    const std::string stall = below + "/.stall";
    int fd;
    do
        fd = ::open(stall.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        ::close(fd);
}

}  // namespace

std::expected<int, FileRefusal> openRegularFile(const std::filesystem::path& path)
{
    waitWhereReadsStall(path);
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    // A socket cannot be opened at all; it is no file either.
    if (fd < 0 && errno == ENXIO)
        return std::unexpected(FileRefusal::notRegular);
    if (fd < 0)
        return std::unexpected(errno == ENOENT || errno == ENOTDIR ? FileRefusal::missing : FileRefusal::unreadable);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(FileRefusal::notRegular);
    }
    return fd;
}

std::expected<std::string, FileRefusal> readRegularFile(const std::filesystem::path& path, std::int64_t limit)
{
    const auto fd = openRegularFile(path);
    if (!fd)
        return std::unexpected(fd.error());
    struct stat info {};
    std::expected<std::string, FileRefusal> text = std::unexpected(FileRefusal::tooLarge);
    if (::fstat(*fd, &info) == 0 && info.st_size <= limit)
        text = readAll(*fd, limit);
    ::close(*fd);
    return text;
}

std::optional<std::string> readFileText(const std::filesystem::path& path)
{
    auto text = readRegularFile(path, fileTextLimit);
    if (!text)
        return std::nullopt;
    return std::move(*text);
}

}  // namespace quenmar
