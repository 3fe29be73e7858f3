#pragma once

#include "platform/ProcessRunner.h"
#include "sessions/RemoteTmux.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// The names of the tmux sessions running on `host`, in tmux's order, asked
// through `ssh` without ever prompting; none when ssh fails, times out or
// does not start. A host without tmux or without a tmux server answers an
// empty list. The future finishes on a pool thread.
QFuture<std::optional<QStringList>> remoteTmuxSessions(const QString& host, const ProcessEnvironment& environment,
                                                       const QString& ssh = QString::fromLatin1(RemoteTmux::sshPath));

}  // namespace quenmar
