#pragma once

namespace quenmar {

// Sends SIGKILL to every descendant of `pid`, deepest first, so no child is
// left behind to be adopted while its parent goes; the process itself is not
// signalled. At most 256 children of each process are reached. Runs on the
// caller's thread and reaps nothing: each parent reaps its own.
void killProcessTree(int pid);

}  // namespace quenmar
