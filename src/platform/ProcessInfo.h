#pragma once

// processStartTime, which the client needs too, lives in the core.
#include "core/ProcessStartTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// What Linux tells about a running process through /proc. None of these
// report an error: a process that has ended, that belongs to another user or
// whose information cannot be read has no children, no path, no arguments.

// The ids of the process's children, thread by thread in the order the
// system lists them; empty on any error.
QList<int> childPids(int pid);

// The path of the process's executable, or nothing.
std::optional<QString> processExecutablePath(int pid);

// The process's arguments followed by its environment, each string ended by
// a zero byte, or nothing when neither can be read. The environment of
// another user's process is left out.
std::optional<QByteArray> processArgumentBlock(int pid);

// The current folder of the process, or nothing.
std::optional<QString> processWorkingDirectory(int pid);

// The parent's process id: the field after the state in /proc/<pid>/stat,
// read after the last ")" because the command name may hold blanks and
// brackets. Nothing when the record cannot be read.
std::optional<int> parentPid(int pid);

}  // namespace quenmar
