#pragma once

#include "core/ControlError.h"

#include <sys/un.h>

#include <string>

namespace quenmar {

// The longest socket path both ends accept, in bytes. Linux would take 107,
// but a path that works here must work on every platform the socket file may
// be shared with, whose address record is smaller.
inline constexpr std::size_t controlSocketPathLimit = 103;

// The address of the control socket at `path`; "Socket-Pfad zu lang: …" when
// the path does not fit. The whole record is passed to bind and connect.
ControlResult<sockaddr_un> makeSocketAddress(const std::string& path);

}  // namespace quenmar
