#include "core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace quenmar {

namespace {

std::optional<std::string> linkTarget(const std::string& link)
{
    std::string target(4096, '\0');
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

std::optional<int> readHolder(int fd)
{
    std::string text;
    char buffer[64];
    ssize_t n;
    off_t offset = 0;
    while ((n = pread(fd, buffer, sizeof buffer, offset)) > 0 && text.size() < 4096) {
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    int pid = 0;
    const auto [end, error] = std::from_chars(text.data() + first, text.data() + last + 1, pid);
    if (error != std::errc() || end != text.data() + last + 1 || pid <= 0)
        return std::nullopt;
    return pid;
}

}  // namespace

bool InstanceLock::isOwnExecutable(std::string_view target)
{
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted))
        target.remove_suffix(deleted.size());
    const auto slash = target.rfind('/');
    return target.substr(slash == std::string_view::npos ? 0 : slash + 1) == executableName;
}

bool InstanceLock::isRunningInstance(int pid)
{
    if (pid <= 0 || pid == getpid())
        return false;
    const auto target = linkTarget("/proc/" + std::to_string(pid) + "/exe");
    return target && isOwnExecutable(*target);
}

InstanceLock acquireInstanceLock(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path path = dataFolder / InstanceLock::fileName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const std::string content = std::to_string(getpid()) + "\n";
        if (ftruncate(fd, 0) == 0)
            (void)!pwrite(fd, content.data(), content.size(), 0);
        // The descriptor stays open, and so the lock held, until the process ends.
        return {};
    }
    const std::optional<int> holder = readHolder(fd);
    close(fd);
    if (holder && InstanceLock::isRunningInstance(*holder))
        return {.runningInstance = holder};
    return {.runningInstance = std::nullopt, .heldByStranger = true};
}

std::expected<std::optional<int>, std::error_code> findRunningInstance(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path path = dataFolder / InstanceLock::fileName;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    if (fd < 0)
        return std::unexpected(std::error_code(errno, std::system_category()));
    std::optional<int> holder;
    // A shared lock that can be had means nobody holds the exclusive one.
    if (flock(fd, LOCK_SH | LOCK_NB) == 0)
        flock(fd, LOCK_UN);
    else
        holder = readHolder(fd);
    close(fd);
    if (holder && InstanceLock::isRunningInstance(*holder))
        return holder;
    return std::optional<int>();
}

}  // namespace quenmar
