#include "localmodels/HttpStream.h"

#include "model/NetworkFailure.h"
#include "platform/Localized.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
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

// curl's outcomes in the terms the texts for the user are chosen by.
TransportFailure transportFailure(CURLcode code, const QUrl& url)
{
    TransportFailure failure{QNetworkReply::UnknownNetworkError, url.host(QUrl::FullyEncoded), {}};
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        failure.code = QNetworkReply::ConnectionRefusedError;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        failure.code = QNetworkReply::HostNotFoundError;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        failure.code = QNetworkReply::TimeoutError;
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        failure.code = QNetworkReply::RemoteHostClosedError;
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        failure.code = QNetworkReply::SslHandshakeFailedError;
        break;
    default:
        break;
    }
    // curl describes the rare ones in English only: its number says enough.
    failure.text = networkFailureText(failure.code, url.host(),
                                      localized("Netzwerkfehler (curl %1)").arg(static_cast<int>(code)));
    return failure;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void run(const QUrl& url, const QByteArray& body, std::chrono::seconds idle, Transfer& transfer)
{
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Content-Type: application/json"));
    transfer.easy = easy.get();
    const QByteArray address = url.toEncoded();
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, address.constData());
    // The address is the user's: nothing but HTTP, and no proxy from the
    // environment (Qt's requests, which the other calls use, take none either).
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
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
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Detached: a download outlives its caller's wait, and the handlers hold
    // what they need; a given-up transfer ends at curl's next progress call.
    std::thread([url, jsonBody, idle, handlers = std::move(handlers)]() mutable {
        Transfer transfer;
        transfer.handlers = std::move(handlers);
        run(url, jsonBody, idle, transfer);
    }).detach();
}

}  // namespace quenmar
