#pragma once

#include <curl/curl.h>

#include <memory>

namespace quenmar {

struct CurlEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// curl's one-time set-up, on the thread that starts a transfer: done on the
// transfer's own detached thread it could still run while the process ends,
// after the TLS library's clean-up.
void prepareCurl();

// A fresh handle that speaks nothing but HTTP, takes no proxy from the
// environment (the addresses are the user's own or fixed ones) and leaves
// signals alone.
CurlEasy httpOnlyHandle();

}  // namespace quenmar
