#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quenmar {

// One "http" host operation, performed on the calling thread with libcurl:
// http and https only (redirects included, followed), certificates checked,
// "timeout" seconds (default 30) as the limit for connecting and for
// silence on the connection, and four times that for the whole request. Returns the result's members: "status",
// "headers", "body" and, on failure, "error"; a status of 400 or more is
// still a response, not a failure.
nlohmann::json performHttpRequest(const nlohmann::json& request);

// The result of a request that failed with `error`: status 0, no headers, no
// body.
nlohmann::json httpFailure(const std::string& error);

// Once per process, before any thread uses libcurl.
void initializeHttp();

}  // namespace quenmar
