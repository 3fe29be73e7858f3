#pragma once

#include "core/ControlError.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenmar {

// Each connection of the control socket carries one message per direction:
// a single JSON line.
inline constexpr std::size_t controlChunkSize = 65536;
inline constexpr std::size_t controlLineLimit = 1048576;
// Replies may be far longer than requests: a capture with its whole
// scrollback of wide characters runs to several megabytes.
inline constexpr std::size_t controlReplyLimit = 64 << 20;

// Reads one message from a connected socket: chunks until the first chunk
// holding a newline, end of stream, a read error or more than the limit.
// Nothing when no byte came or the limit was passed; otherwise every byte
// read, the newline and whatever followed it in its chunk included. A time
// limit is the caller's, set on the socket.
std::optional<std::string> readControlLine(int fd);

// The same for a reply, up to `controlReplyLimit`. Says which went wrong:
// no reply at all, or one longer than the client takes.
ControlResult<std::string> readControlReply(int fd);

// Writes all of `bytes`; a failed or stalled write ends the attempt silently
// and the peer sees a short message. Never raises SIGPIPE.
void writeControlLine(int fd, std::string_view bytes);

}  // namespace quenmar
