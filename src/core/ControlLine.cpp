#include "core/ControlLine.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quenmar {

std::optional<std::string> readControlLine(int fd)
{
    std::string buffer;
    std::vector<char> chunk(controlChunkSize);
    while (buffer.size() <= controlLineLimit) {
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        buffer.append(chunk.data(), static_cast<std::size_t>(count));
        if (std::memchr(chunk.data(), '\n', static_cast<std::size_t>(count)))
            break;
    }
    if (buffer.empty() || buffer.size() > controlLineLimit)
        return std::nullopt;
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
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace quenmar
