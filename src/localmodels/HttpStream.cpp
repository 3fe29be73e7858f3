#include "localmodels/HttpStream.h"

#include "model/NetworkFailure.h"
#include "platform/CurlHandle.h"
#include "platform/LimitedReply.h"
#include "platform/Localized.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace quenmar {

namespace {

constexpr qsizetype errorBodyLimit = 64 * 1024;

struct Transfer {
    StreamHandlers handlers;
    CURL* easy = nullptr;
    std::optional<int> status;
    QByteArray errorBody;
    bool refused = false;  // the data handler stopped it

    bool succeeded() const { return status && *status >= 200 && *status <= 299; }
};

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
        transfer.errorBody.append(data, std::min<qsizetype>(room, static_cast<qsizetype>(size)));
        return size;
    }
    if (transfer.handlers.data(QByteArrayView(data, static_cast<qsizetype>(size))))
        return size;
    transfer.refused = true;
    return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->handlers.stopped() ? 1 : 0;
}

TransportFailure transportFailure(CURLcode code, const QUrl& url)
{
    const QNetworkReply::NetworkError error = networkErrorOfCurl(code);
    // curl describes the rare ones in English only: its number says enough.
    return {error, url.host(QUrl::FullyEncoded),
            networkFailureText(error, url.host(), localized("Netzwerkfehler (curl %1)").arg(static_cast<int>(code)))};
}

void run(const QUrl& url, const QByteArray& body, std::chrono::seconds idle, Transfer& transfer)
{
    CurlEasy easy = httpOnlyHandle();
    CurlList headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    transfer.easy = easy.get();
    const QByteArray address = url.toEncoded();
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, address.constData());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.constData());
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 64L * 1024);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(idle.count()));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(idle.count()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(e);
    readStatus(transfer);
    if (transfer.refused || transfer.handlers.stopped())
        return;
    StreamEnd end;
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
    prepareCurl();
    // Detached: a download outlives its caller's wait, and the handlers hold
    // what they need; a given-up transfer ends at curl's next progress call.
    std::thread([url, jsonBody, idle, handlers = std::move(handlers)]() mutable {
        Transfer transfer;
        transfer.handlers = std::move(handlers);
        run(url, jsonBody, idle, transfer);
    }).detach();
}

}  // namespace quenmar
