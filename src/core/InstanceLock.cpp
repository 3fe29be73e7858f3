#include "core/InstanceLock.h"

#include "core/SystemErrorText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

// Through the locked file itself, whatever its name points to meanwhile.
void writeHolder(int lockFd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(lockFd);
    const int fd = open(self.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return;
    const std::string content = std::to_string(getpid()) + "\n";
    (void)!write(fd, content.data(), content.size());
    close(fd);
}

// Taking the instance lock and writing the pid into it are two steps. A
// start that found the lock held in between would read an empty file, or
// the pid of the last holder, long dead, and run beside the new holder. So
// both steps happen behind a second lock on the data folder itself, held
// only for that moment, and whoever reads the pid waits for it first.
class PidGate {
public:
    PidGate(const std::filesystem::path& dataFolder, int operation)
        : m_fd(open(dataFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Bounded: a gate that stays shut (a stopped process, a program that
        // locks the folder for its own ends) must not hold the start forever.
        // Without it the lock still works as before.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_fd >= 0 && flock(m_fd, operation | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~PidGate()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    PidGate(const PidGate&) = delete;
    PidGate& operator=(const PidGate&) = delete;

private:
    int m_fd;
};

// Tests widen the moment between taking the lock and writing the pid, where
// a second start used to take the holder for a stranger.
void waitBeforeNamingHolder()
{
    const char* value = std::getenv("QUENMAR_TEST_LOCK_WRITE_DELAY_MS");
    if (!value)
        return;
    if (const int milliseconds = std::atoi(value); milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

InstanceLock refused(std::string reason)
{
    InstanceLock lock;
    lock.error = std::move(reason);
    return lock;
}

std::string lockFailure(const std::filesystem::path& path, std::string_view what, int error)
{
    std::string message = "Die Sperrdatei " + path.string() + " " + std::string(what);
    if (error != 0)
        message += " (" + systemErrorText(error) + ")";
    return message + ". Quenmar startet nicht, damit nicht zwei Instanzen dasselbe Profil benutzen.";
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
    const PidGate gate(dataFolder, LOCK_EX);
    // Non-blocking, so a pipe put in its place cannot hold the start. The
    // lock is held through a descriptor that only reads: one open for
    // writing for the whole run would keep the data folder's file system
    // from being made read-only.
    const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0)
        return refused(lockFailure(path, "lässt sich nicht öffnen", errno));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return refused(lockFailure(path, "ist keine gewöhnliche Datei", 0));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        waitBeforeNamingHolder();
        writeHolder(fd);
        // The descriptor stays open, and so the lock held, until the process ends.
        return {};
    }
    if (errno != EWOULDBLOCK) {
        const int error = errno;
        close(fd);
        return refused(lockFailure(path, "lässt sich nicht sperren", error));
    }
    const std::optional<int> holder = readHolder(fd);
    close(fd);
    if (holder && InstanceLock::isRunningInstance(*holder))
        return {.runningInstance = holder, .heldByStranger = false, .error = std::nullopt};
    return {.runningInstance = std::nullopt, .heldByStranger = true, .error = std::nullopt};
}

std::expected<std::optional<int>, std::error_code> findRunningInstance(const std::filesystem::path& dataFolder)
{
    const std::filesystem::path path = dataFolder / InstanceLock::fileName;
    const PidGate gate(dataFolder, LOCK_SH);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    if (fd < 0)
        return std::unexpected(std::error_code(errno, std::system_category()));
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    }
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
