#pragma once

#include <string>

namespace quenmar::test {

// A Unix stream socket connected to `path`, for tests that play a peer by
// hand; -1 when the connection fails (errno says why).
int connectUnixSocket(const std::string& path);

// A socket bound at `path`; listening with the given backlog unless it is
// negative, which leaves the file behind as a crashed server would. The
// socket is returned open (or -1).
int bindUnixSocket(const std::string& path, int backlog);

}  // namespace quenmar::test
