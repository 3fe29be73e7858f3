#pragma once

#include <QThreadPool>

#include <chrono>

namespace quenmar {

// Threads for work that waits on another program, kept apart from the
// global pool: the status pass, the statistics and the reading of files
// need that one, and a keyring prompt nobody answers, a hanging remote
// host or a slow login shell must not take it from them. Made on first use
// and never destroyed, so quitting never waits for them.

// git, ssh, the login shell, claude itself: programs with a time limit.
QThreadPool& programPool();
// The keyring's tool, which may wait on the user's answer to a prompt;
// few threads, the rest wait their turn.
QThreadPool& keyringPool();
// Files the user chose, on whatever mount they lie (a picture on a network
// share that stalls): a read that hangs there must not hold the global
// pool, which the application object waits for at its end.
QThreadPool& userFilePool();

// At the end of the process: whether the work on every pool (the global
// one too) has ended within `limit`. Where it has not, the process must
// end without waiting for it.
bool poolWorkEnded(std::chrono::milliseconds limit);

}  // namespace quenmar
