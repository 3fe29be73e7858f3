/*
 * Looks one level below each given process for a shell running a tool command, reading live
 * process information, so an answer holds only for the moment of the call.
 */
#include "sessions/ProcessProbes.h"

#include <QFileInfo>

#include <algorithm>

namespace quenmar {

std::optional<QString> processArguments(int pid)
{
    std::optional<QByteArray> block = processArgumentBlock(pid);
    if (!block)
        return std::nullopt;
    block->replace('\0', ' ');
    return QString::fromUtf8(*block);
}

bool isToolCommandShell(int pid)
{
    // The name is tested first, so argument blocks are read only for executables such as bash or
    // zsh.
    const std::optional<QString> executable = processExecutablePath(pid);
    if (!executable || !QFileInfo(*executable).fileName().endsWith(u"sh"))
        return false;
    const std::optional<QString> arguments = processArguments(pid);
    return arguments && arguments->contains(toolCommandMarker);
}

QSet<int> findRunningToolShells(const QList<int>& pids)
{
    QSet<int> found;
    for (const int pid : pids) {
        const QList<int> children = childPids(pid);
        if (std::ranges::any_of(children, isToolCommandShell))
            found.insert(pid);
    }
    return found;
}

}  // namespace quenmar
