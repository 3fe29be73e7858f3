#include "platform/CurlHandle.h"

#include <sys/socket.h>

#include <mutex>

namespace quenmar {

namespace {

// curl's own sockets would be inherited by every child the application
// starts (a session's shell), for as long as the connection lives.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address)
{
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace

void prepareCurl()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlEasy httpOnlyHandle()
{
    prepareCurl();
    CurlEasy easy(curl_easy_init());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    // A lookup that hangs (a stalled resolver) would hold the engine's
    // thread when a transfer ends before it.
    curl_easy_setopt(easy.get(), CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_OPENSOCKETFUNCTION, openSocket);
    return easy;
}

}  // namespace quenmar
