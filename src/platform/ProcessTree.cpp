/*
 * Ends the descendants of a process with SIGKILL, deepest first, and leaves the process itself to
 * the caller.
 */
#include "platform/ProcessTree.h"

#include "platform/ProcessInfo.h"

#include <signal.h>

namespace quenmar {

namespace {
constexpr qsizetype maximumChildren = 256;
}

void killProcessTree(int pid)
{
    const QList<int> children = childPids(pid);
    // The recursion comes before the kill because a dead child's own children are reparented and
    // no longer found under it.
    for (const int child : children.first(std::min(children.size(), maximumChildren))) {
        killProcessTree(child);
        ::kill(child, SIGKILL);
    }
}

}  // namespace quenmar
