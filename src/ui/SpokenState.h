#pragma once

#include "model/SessionStatus.h"

#include <QString>

namespace quenmar {

// The words assistive technology speaks for a session, in the interface
// language.
QString spokenStatus(SessionStatus status);

// The state of a tile: attached (a terminal is held for it), ended (its
// process has exited), and whether its shell still runs a command.
QString spokenTileState(bool attached, bool ended, bool hasRunningShell, SessionStatus status);

}  // namespace quenmar
