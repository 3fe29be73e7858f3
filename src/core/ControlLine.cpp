/*
 * Moves one message at a time over a connected socket. Both readers share a chunked loop and
 * differ in their limit and in how they report failure. Neither checks that a newline arrived, so
 * a message cut short is handed on for the decoder to reject.
 */
#include "core/ControlLine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quenmar {

namespace {

// Every byte read, up to one chunk past `limit`.
std::string readUpTo(int fd, std::size_t limit)
{
    std::string buffer;
    std::vector<char> chunk(controlChunkSize);
    // At exactly `limit` bytes one more read is tried; otherwise callers could not tell a message
    // that just fits from one that is too long.
    while (buffer.size() <= limit) {
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        buffer.append(chunk.data(), static_cast<std::size_t>(count));
        // Searching the new chunk is enough, because an earlier newline would already have ended
        // the loop.
        if (std::memchr(chunk.data(), '\n', static_cast<std::size_t>(count)))
            break;
    }
    return buffer;
}

}  // namespace

std::optional<std::string> readControlLine(int fd)
{
    std::string buffer = readUpTo(fd, controlLineLimit);
    if (buffer.empty() || buffer.size() > controlLineLimit)
        return std::nullopt;
    return buffer;
}

ControlResult<std::string> readControlReply(int fd)
{
    std::string buffer = readUpTo(fd, controlReplyLimit);
    if (buffer.empty())
        return controlFailure("keine Antwort von Quenmar");
    if (buffer.size() > controlReplyLimit)
        return controlFailure("Antwort von Quenmar zu lang (höchstens " + std::to_string(controlReplyLimit >> 20) +
                              " MiB)");
    return buffer;
}

void writeControlLine(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        // `send` may take only part of the bytes, so the rest goes out in the next round.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace quenmar
