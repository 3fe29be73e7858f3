#pragma once

#include "platform/ProcessInfo.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quenmar {

// What Claude Code puts into the arguments of the shell that runs a tool command.
inline constexpr QStringView toolCommandMarker = u"/shell-snapshots/snapshot-";

// The argument block of a process (arguments, then environment) as one text:
// every zero byte a space, decoded as UTF-8 with invalid sequences replaced.
std::optional<QString> processArguments(int pid);

// Whether the process is a shell (its executable's name ends in "sh") whose
// argument block holds the tool-command marker.
bool isToolCommandShell(int pid);

// Those of `pids` that have a child shell running a tool command right now.
// Grandchildren are not examined.
QSet<int> findRunningToolShells(const QList<int>& pids);

}  // namespace quenmar
