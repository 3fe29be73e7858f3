/*
 * Performs one HTTP request described by a JSON object and answers with a JSON object, blocking
 * the calling thread until the transfer ends. performHttpRequest checks the URL, fills a curl
 * handle and runs it. While it runs, curl calls back into the small functions above, which share
 * one Response: they gather the body and headers and note when they stopped the transfer
 * themselves. A failed transfer becomes a result built by httpFailure. initializeHttp has to run
 * before the first request.
 */
#include "HttpRequest.h"

#include "HostOperations.h"

#include <curl/curl.h>

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quenmar {

namespace {

using json = nlohmann::json;

constexpr double defaultTimeout = 30;
// The whole request ends after this many times its silence limit, however
// steadily the peer sends: one that sends a byte now and then would hold
// its place among the host's few for ever.
constexpr double deadlineFactor = 4;
constexpr const char* badUrl = "URL muss http oder https sein";


// The URL in curl's normalised form when it parses and its scheme is http
// or https in any case; nothing otherwise.
std::optional<std::string> checkedUrl(const json& request)
{
    const auto url = request.find("url");
    if (url == request.end() || !url->is_string())
        return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    // With no flags set, curl refuses a URL that has no scheme instead of guessing one, so
    // "host/path" gives nothing.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url->get_ref<const std::string&>().c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* part = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK)
        return std::nullopt;
    std::string scheme(part);
    curl_free(part);
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    if (curl_url_get(parsed.get(), CURLUPART_URL, &part, 0) != CURLUE_OK)
        return std::nullopt;
    std::string normalised(part);
    curl_free(part);
    return normalised;
}

// Every header value must be a string, or none is sent.
curl_slist* headerList(const json& request)
{
    const auto headers = request.find("headers");
    if (headers == request.end() || !headers->is_object())
        return nullptr;
    // The values are checked before the list is begun, so a bad one leaves no half-built list to
    // free. The caller owns the returned list.
    for (const auto& [name, value] : headers->items()) {
        if (!value.is_string())
            return nullptr;
    }
    curl_slist* list = nullptr;
    for (const auto& [name, value] : headers->items()) {
        const std::string& text = value.get_ref<const std::string&>();
        // curl drops a header given as "Name:"; "Name;" sends it empty.
        const std::string line = text.empty() ? name + ";" : name + ": " + text;
        list = curl_slist_append(list, line.c_str());
    }
    return list;
}

// Shared by the curl callbacks and performHttpRequest for one request. The two flags keep the
// reason when a callback ends the transfer, because curl's own result code would not tell it.
struct Response {
    std::string body;
    std::map<std::string, std::string> headers;
    // Counts across the whole redirect chain: a new status line clears the headers but not this
    // sum.
    std::size_t headerBytes = 0;
    bool tooLong = false;
    std::chrono::steady_clock::time_point deadline;
    bool pastDeadline = false;
};

// Returning less than was given makes curl end the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    auto* response = static_cast<Response*>(user);
    // Tested before appending, so the body never outgrows the limit: a total of exactly 16777216
    // bytes still passes, one more ends the transfer.
    if (response->body.size() + size * count > hostOperationByteLimit) {
        response->tooLong = true;
        return 0;
    }
    response->body.append(data, size * count);
    return size * count;
}

std::string trimmed(std::string text)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::ranges::find_if(text, notSpace));
    // A text of nothing but spaces is already empty here, and the second erase then removes
    // nothing.
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    return text;
}

// Called once per header line of every response on the way; only the last
// response's headers remain.
size_t collectHeader(char* data, size_t size, size_t count, void* user)
{
    auto* response = static_cast<Response*>(user);
    response->headerBytes += size * count;
    if (response->headerBytes > hostOperationByteLimit) {
        response->tooLong = true;
        return 0;
    }
    const std::string line(data, size * count);
    if (line.starts_with("HTTP/")) {
        response->headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        // Only the first colon splits, so "X-A: b:c" gives "X-A" and "b:c"; trimming also takes
        // off the line's CR LF. The blank line that closes the headers has no colon and is passed
        // over. A repeated name keeps both values: "a" and then "b" become "a, b".
        const std::string name = trimmed(line.substr(0, colon));
        const std::string value = trimmed(line.substr(colon + 1));
        auto [it, inserted] = response->headers.emplace(name, value);
        if (!inserted)
            it->second += ", " + value;
    }
    return size * count;
}

double timeoutOf(const json& request)
{
    const auto timeout = request.find("timeout");
    if (timeout == request.end() || !timeout->is_number())
        return defaultTimeout;
    const double seconds = timeout->get<double>();
    // Zero, negative and non-finite limits fall back to 30 seconds, so the callers' arithmetic
    // starts from a positive finite number.
    return seconds > 0 && std::isfinite(seconds) ? seconds : defaultTimeout;
}

// A program the host runs meanwhile must not inherit the connection.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address)
{
    // The flag is set as the socket is made; setting it afterwards would leave a moment in which
    // another thread could start a program. A failure returns -1, which curl takes as a bad
    // socket.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Asked by curl whenever data moves and about once a second besides.
int checkDeadline(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* response = static_cast<Response*>(user);
    // A nonzero return makes curl abort; the flag lets performHttpRequest answer with deadlineText
    // instead of curl's general message.
    response->pastDeadline = std::chrono::steady_clock::now() >= response->deadline;
    return response->pastDeadline ? 1 : 0;
}

std::string deadlineText(double seconds)
{
    char number[32];
    // "%g" drops needless zeros: the default limit of 30 s gives a deadline of 120 s and prints as
    // "120".
    std::snprintf(number, sizeof number, "%g", seconds);
    return std::string("Zeitüberschreitung: keine vollständige Antwort in ") + number + " s";
}

}  // namespace

json httpFailure(const std::string& error)
{
    return {{"status", 0}, {"headers", json::object()}, {"body", ""}, {"error", error}};
}

void initializeHttp()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

json performHttpRequest(const json& request)
{
    const auto url = checkedUrl(request);
    if (!url)
        return httpFailure(badUrl);
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle)
        return httpFailure(curl_easy_strerror(CURLE_FAILED_INIT));
    CURL* curl = handle.get();
    Response response;
    char errorText[CURL_ERROR_SIZE] = {};
    const double timeout = timeoutOf(request);

    curl_easy_setopt(curl, CURLOPT_URL, url->c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // checkedUrl has seen only the first URL; a redirect's target is chosen by the server and
    // needs its own restriction.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    // Keeps curl from using signals for its timeouts, which would affect the whole process when
    // requests run on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(timeout * 1000, 1e9)));
    // The limit is on silence, not on the whole transfer: under one byte a
    // second for that long ends it.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up because the option takes whole seconds and 0 would switch the check off: 0.5
    // becomes 1.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::min(std::ceil(timeout), 1e9)));
    const double deadline = timeout * deadlineFactor;
    // The cap keeps the conversion in range: 1e9 seconds are 1e18 nanoseconds, which still fit a
    // signed 64-bit count.
    response.deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(std::min(deadline, 1e9)));
    // Progress reporting is off by default, and checkDeadline would then never be called.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkDeadline);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &response);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response);

    std::string body;
    if (const auto given = request.find("body"); given != request.end() && given->is_string()) {
        body = given->get<std::string>();
        // The explicit size lets the body contain zero bytes. curl does not copy the data given by
        // CURLOPT_POSTFIELDS, so `body` has to live until the transfer is over.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    }
    std::string method;
    if (const auto given = request.find("method"); given != request.end() && given->is_string()) {
        method = given->get<std::string>();
        // This replaces only the verb in the request line; a body set above still makes curl send
        // the request as it would a POST. HEAD also needs CURLOPT_NOBODY, or curl would wait for a
        // body that does not come.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "HEAD")
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(headerList(request), curl_slist_free_all);
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(curl);
    // The flags come before the result code: a transfer ended by a callback also fails in curl,
    // with a less telling error.
    if (response.tooLong)
        return httpFailure("Antwort über " + std::to_string(hostOperationByteLimit >> 20) + " MiB: abgebrochen");
    if (response.pastDeadline)
        return httpFailure(deadlineText(deadline));
    if (code != CURLE_OK)
        return httpFailure(errorText[0] ? errorText : curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    json headerObject = json::object();
    for (const auto& [name, value] : response.headers)
        headerObject[name] = value;
    return {{"status", status}, {"headers", headerObject}, {"body", std::move(response.body)}};
}

}  // namespace quenmar
