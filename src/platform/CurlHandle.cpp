#include "platform/CurlHandle.h"

#include <mutex>

namespace quenmar {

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
    return easy;
}

}  // namespace quenmar
