/*
 * Sends a JSON body by POST through the shared transfer engine and passes the reply on piece by
 * piece. `readStream` sets up the curl handle and a Transfer that the engine's callbacks share.
 * `onHeader` and `onData` record the status and sort the body into handler data or a kept error
 * text, and `ended` turns the outcome into one StreamEnd, or into silence if the caller stopped
 * it.
 */
#include "localmodels/HttpStream.h"

#include "model/NetworkFailure.h"
#include "platform/CurlHandle.h"
#include "platform/LimitedReply.h"
#include "platform/Localized.h"
#include "platform/TransferEngine.h"

#include <algorithm>
#include <memory>

namespace quenmar {

namespace {

constexpr qsizetype errorBodyLimit = 64 * 1024;

struct Transfer {
    StreamHandlers handlers;
    CURL* easy = nullptr;  // while the transfer runs
    // curl does not copy the header list, so it has to live as long as the request.
    CurlList headers;
    std::optional<int> status;
    QByteArray errorBody;
    bool refused = false;  // the data handler stopped it

    bool succeeded() const { return status && *status >= 200 && *status <= 299; }
};

// curl reports 0 while no answer has come; `status` is then left as it was.
void readStatus(Transfer& transfer)
{
    long code = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
    if (code > 0)
        transfer.status = static_cast<int>(code);
}

size_t onData(char* data, size_t, size_t size, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (!transfer.status)
        readStatus(transfer);
    if (!transfer.succeeded()) {
        const qsizetype room = errorBodyLimit - transfer.errorBody.size();
        // Bytes beyond the limit are dropped but reported as taken, so the transfer runs to its
        // end instead of failing with a write error.
        transfer.errorBody.append(data, std::min<qsizetype>(room, static_cast<qsizetype>(size)));
        return size;
    }
    if (transfer.handlers.data(QByteArrayView(data, static_cast<qsizetype>(size))))
        return size;
    // Returning 0 makes curl abort with a write error; the flag lets `ended` tell this from a real
    // failure.
    transfer.refused = true;
    return 0;
}

// The status is read at the end of each answer's headers, while the handle
// still exists: an answer without a body never reaches `onData`.
size_t onHeader(char* data, size_t, size_t size, void* user)
{
    if (QByteArrayView(data, static_cast<qsizetype>(size)).trimmed().isEmpty())
        readStatus(*static_cast<Transfer*>(user));
    return size;
}

TransportFailure transportFailure(CURLcode code, const QUrl& url)
{
    const QNetworkReply::NetworkError error = networkErrorOfCurl(code);
    // curl describes the rare ones in English only: its number says enough.
    return {error, url.host(QUrl::FullyEncoded),
            networkFailureText(error, url.host(), localized("Netzwerkfehler (curl %1)").arg(static_cast<int>(code)))};
}

void ended(Transfer& transfer, const QUrl& url, CURLcode code, TransferCut cut)
{
    transfer.easy = nullptr;
    if (transfer.refused || cut == TransferCut::givenUp || transfer.handlers.stopped())
        return;
    StreamEnd end;
    // An HTTP error goes before curl's code: a 404 whose body breaks off is still reported as 404,
    // while a broken 200 becomes a transport failure without a status.
    if (transfer.status && !transfer.succeeded()) {
        end.status = transfer.status;
        end.errorBody = std::move(transfer.errorBody);
    } else if (code != CURLE_OK) {
        end.transport = transportFailure(code, url);
    } else {
        end.status = transfer.status;
    }
    transfer.handlers.end(std::move(end));
}

}  // namespace

void readStream(const QUrl& url, const QByteArray& jsonBody, std::chrono::seconds idle, StreamHandlers handlers)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->handlers = std::move(handlers);
    CurlEasy easy = httpOnlyHandle();
    transfer->headers.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
    transfer->easy = easy.get();
    const QByteArray address = url.toEncoded();
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, address.constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, transfer->headers.get());
    // Set before the copy, since curl otherwise measures the body as a C string and would stop at
    // a zero byte.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(jsonBody.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, jsonBody.constData());
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 64L * 1024);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, transfer.get());

    // No deadline: a model of many gigabytes takes hours to come, and its
    // progress lines keep coming all the while.
    TransferEngine::Transfer job;
    job.easy = std::move(easy);
    job.silence = idle;
    job.givenUp = [transfer] { return transfer->handlers.stopped(); };
    // Both callbacks share ownership of the Transfer, which keeps the raw pointers given to curl
    // valid after this function returns.
    job.ended = [transfer, url](CURLcode code, TransferCut cut) { ended(*transfer, url, code, cut); };
    TransferEngine::shared().start(std::move(job));
}

}  // namespace quenmar
