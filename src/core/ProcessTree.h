#pragma once

#include <vector>

namespace quenmar {

// The ids of the process's children, thread by thread in the order
// /proc lists them; empty on any error (an ended process, another user's).
std::vector<int> childProcessIds(int pid);

// Sends SIGKILL to every descendant of `pid`, deepest first, so no child is
// left behind to be adopted while its parent goes; the process itself is not
// signalled. At most 256 children of each process are reached. Runs on the
// caller's thread and reaps nothing: each parent reaps its own.
void killProcessTree(int pid);

}  // namespace quenmar
