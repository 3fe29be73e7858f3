#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace quenmar {

// Threads for work that waits on another program, kept apart from the
// global pool: the status pass, the statistics and the session list's
// writes need that one, and a keyring prompt nobody answers, a hanging
// remote host or a slow login shell must not take it from them. Made on
// first use and never destroyed, so quitting never waits for them.

// git, ssh, the login shell, claude itself: programs with a time limit.
QThreadPool& programPool();
// The keyring's tool, which may wait on the user's answer to a prompt;
// few threads, the rest wait their turn.
QThreadPool& keyringPool();

// Files the user controls, on whatever mount they lie (the ssh
// configuration and its includes, Pi's settings, the background picture):
// a read that hangs on a stalled network mount must hold neither the
// global pool nor the end of the process. At most `userFileReads` reads
// are under way or waiting at once; a stalled mount holds those and no
// more, and a read asked for beyond them is refused at once.
QThreadPool& userFilePool();
inline constexpr int userFileReads = 8;

// Runs `read` on the user-file pool; false, and `read` dropped, when as
// many reads as allowed are under way.
bool startUserFileRead(std::function<void()> read);
// Reads on that pool not yet ended.
int userFileReadsUnderWay();
// What a refused read tells the user; in German for the command-line
// client, which answers in German.
QString userFilesBusyText();
std::string userFilesBusyGerman();

// `read()` on the user-file pool, its result in the future; nothing when
// the pool is full.
template <class Read>
std::optional<QFuture<std::invoke_result_t<Read&>>> readUserFileLater(Read read)
{
    using Result = std::invoke_result_t<Read&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    if (!startUserFileRead([promise, read = std::move(read)]() mutable {
            promise->addResult(read());
            promise->finish();
        }))
        return std::nullopt;
    return future;
}

// At the end of the process: whether the work on every pool (the global
// one too) has ended within `limit`. Where it has not, the process must
// end without waiting for it. Reads of the user's files are not waited
// for: one still blocked is abandoned, and the answer is false.
bool poolWorkEnded(std::chrono::milliseconds limit);

}  // namespace quenmar
