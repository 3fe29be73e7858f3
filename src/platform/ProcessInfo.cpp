/*
 * Reads what /proc tells about one process, each query opening its entry afresh. Files go through
 * readWhole and symbolic links through readLink, and both turn any failure into an empty optional,
 * which the public functions pass on or combine. Nothing is kept between calls, so two answers
 * about the same pid may describe different moments.
 */
#include "platform/ProcessInfo.h"

#include "core/ProcessTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace quenmar {

namespace {

std::string procPath(int pid, std::string_view entry)
{
    return "/proc/" + std::to_string(pid) + "/" + std::string(entry);
}

// /proc files claim a size of zero, so they are read until end of file.
std::optional<QByteArray> readWhole(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    char buffer[8192];
    for (;;) {
        // A read broken off by a signal is repeated; any other error drops what was gathered, so
        // no caller mistakes a part for the whole.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.append(buffer, n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return content;
}

std::optional<QString> readLink(const std::string& path)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // readlink cuts a long target without saying so. A count of 4096 fills the buffer and may be
    // such a cut, so 4095 bytes is the longest path accepted.
    if (n <= 0 || static_cast<size_t>(n) >= target.size())
        return std::nullopt;
    return QString::fromLocal8Bit(target.data(), n);
}

}  // namespace

QList<int> childPids(int pid)
{
    const std::vector<int> children = childProcessIds(pid);
    return QList<int>(children.begin(), children.end());
}

std::optional<QString> processExecutablePath(int pid)
{
    return pid > 0 ? readLink(procPath(pid, "exe")) : std::nullopt;
}

std::optional<QByteArray> processArgumentBlock(int pid)
{
    if (pid <= 0)
        return std::nullopt;
    auto arguments = readWhole(procPath(pid, "cmdline"));
    // Read apart from the arguments, because the kernel guards it more strictly: one may fail
    // while the other succeeds.
    const auto environment = readWhole(procPath(pid, "environ"));
    if (!arguments && !environment)
        return std::nullopt;
    QByteArray block = arguments.value_or(QByteArray());
    // A process can overwrite its argument area and lose the last zero byte. Without this one,
    // "-v" and "HOME=/" would run together as "-vHOME=/".
    if (!block.isEmpty() && !block.endsWith('\0'))
        block.append('\0');
    block.append(environment.value_or(QByteArray()));
    if (block.isEmpty())
        return std::nullopt;
    return block;
}

std::optional<QString> processWorkingDirectory(int pid)
{
    return pid > 0 ? readLink(procPath(pid, "cwd")) : std::nullopt;
}

std::optional<int> parentPid(int pid)
{
    if (pid <= 0)
        return std::nullopt;
    const auto record = readWhole(procPath(pid, "stat"));
    if (!record)
        return std::nullopt;
    const qsizetype close = record->lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // For "42 (a) b) S 7 42" the rest is " S 7 42", which splits into S, 7, 42; index 1 gives
    // parent 7.
    const QList<QByteArray> fields = record->mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    bool ok = false;
    const int parent = fields.at(1).toInt(&ok);
    return ok ? std::optional(parent) : std::nullopt;
}

}  // namespace quenmar
