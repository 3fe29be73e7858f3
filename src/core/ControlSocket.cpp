/*
 * Builds a Unix socket address from a path, refusing one over the shared limit instead of cutting
 * it short.
 */
#include "core/ControlSocket.h"

#include <sys/socket.h>

#include <cstring>

namespace quenmar {

ControlResult<sockaddr_un> makeSocketAddress(const std::string& path)
{
    if (path.size() > controlSocketPathLimit)
        return controlFailure("Socket-Pfad zu lang: " + path);
    // Zeroed first: memcpy brings no terminator, so the bytes left behind the path supply it.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

}  // namespace quenmar
