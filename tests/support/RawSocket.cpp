/*
 * Opens Unix stream sockets with plain system calls and hands the raw descriptor to the caller,
 * who has to close it. Both functions build the address the same way and leave through `fail` when
 * connect, bind or listen fails, so errno still names that failure beside the -1.
 */
#include "support/RawSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quenmar::test {

namespace {

sockaddr_un addressOf(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies one byte less than the field holds, so the zero from the initialisation still ends a
    // path that fills it.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Closes `fd` without losing the errno of the failure that led here.
int fail(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

}  // namespace

int connectUnixSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(fd);
    return fd;
}

int bindUnixSocket(const std::string& path, int backlog)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(fd);
    // bind alone creates the socket file; without listen a connect to it is refused.
    if (backlog >= 0 && ::listen(fd, backlog) != 0)
        return fail(fd);
    return fd;
}

}  // namespace quenmar::test
