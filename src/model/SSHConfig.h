#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quenmar {

// What one reading of an ssh client configuration takes at most. A file
// beyond the size (or not a regular file: a FIFO, /dev/zero) is left out
// whole and logged; includes end at the depth ssh itself allows, and at
// the number of files.
struct SSHConfigLimits {
    static constexpr std::int64_t fileSize = 1 << 20;
    static constexpr int includeDepth = 16;
    static constexpr int files = 256;
};

// The host names the ssh client configuration at `topFile` declares, in the
// order of declaration, each once: the words of its Host lines without
// patterns or negations, following Include lines (relative paths against the
// top file's folder, each file read once). Unreadable files give nothing.
// Reads files: call it on a pool thread.
QStringList loadSSHHosts(const QString& topFile);

// The same, read on the global pool.
QFuture<QStringList> loadSSHHostsLater(const QString& topFile);

}  // namespace quenmar
