#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quenmar {

// What one reading of an ssh client configuration takes at most, so that
// the largest configuration costs a few megabytes and well under a second.
// A file beyond the size (or not a regular file: a FIFO, /dev/zero) is left
// out whole; includes end at the depth ssh itself allows. The other limits
// end the reading where they are met, keeping the hosts found so far. Each
// one that cuts is named in the log.
struct SSHConfigLimits {
    static constexpr std::int64_t fileSize = 1 << 20;
    // All files of one reading together.
    static constexpr std::int64_t totalSize = 4 << 20;
    static constexpr int includeDepth = 16;
    static constexpr int files = 256;
    static constexpr int hosts = 10'000;
    // Folder entries the Include patterns of one reading look at together.
    static constexpr int globEntries = 10'000;
    // Path components with "*", "?" or "[" in one Include pattern.
    static constexpr int globLevels = 4;
};

// The host names the ssh client configuration at `topFile` declares, in the
// order of declaration, each once: the words of its Host lines without
// patterns or negations, following Include lines (relative paths against the
// top file's folder, each file read once). Unreadable files give nothing.
// Reads files: call it on a pool thread.
QStringList loadSSHHosts(const QString& topFile);

// The same, read on the pool of the user's files; nothing when that pool
// has as many reads as it takes (see `startUserFileRead`).
std::optional<QFuture<QStringList>> loadSSHHostsLater(const QString& topFile);

}  // namespace quenmar
