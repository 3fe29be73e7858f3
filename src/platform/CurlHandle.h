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

// curl's one-time set-up, before any thread of ours uses it: it registers
// the TLS library's clean-up for the process's end, which must come after
// the transfer engine has stopped.
void prepareCurl();

// A fresh handle that speaks nothing but HTTP, takes no proxy from the
// environment (the addresses are the user's own or fixed ones), leaves
// signals alone, opens its sockets close-on-exec and never waits for a name
// lookup when it is let go.
CurlEasy httpOnlyHandle();

}  // namespace quenmar
