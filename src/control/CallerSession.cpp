/*
 * Finds the terminal session a process belongs to, by its session leader first and then by
 * climbing its parents until a key matches or the climb ends.
 */
#include "control/CallerSession.h"

#include "platform/ProcessInfo.h"

#include <unistd.h>

namespace quenmar {

std::optional<QString> resolveCallerSession(std::int32_t peerPid, const QMap<std::int32_t, QString>& keysByPid)
{
    if (keysByPid.isEmpty() || peerPid <= 0)
        return std::nullopt;
    // getsid() returns -1 on failure, which fails this test and leaves the answer to the climb.
    if (const pid_t session = ::getsid(peerPid); session > 1) {
        const auto found = keysByPid.constFind(session);
        if (found != keysByPid.cend())
            return *found;
    }
    int pid = peerPid;
    for (int step = 0; step < 64; ++step) {
        if (pid <= 1)
            return std::nullopt;
        const auto found = keysByPid.constFind(pid);
        if (found != keysByPid.cend())
            return *found;
        const std::optional<int> parent = parentPid(pid);
        if (!parent)
            return std::nullopt;
        pid = *parent;
    }
    return std::nullopt;
}

}  // namespace quenmar
