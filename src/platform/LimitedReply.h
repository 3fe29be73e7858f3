#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

// The most an answer of each kind may hold. A peer that sends more is cut
// off there: nothing it says can take the application's memory.
namespace ReplyLimit {
// One JSON object: a status, a token, a profile, a manifest.
inline constexpr qint64 object = 1 << 20;
// A list (models, search hits) or a model's answer.
inline constexpr qint64 list = 4 << 20;
// A web page.
inline constexpr qint64 page = 8 << 20;
}  // namespace ReplyLimit

// What an HTTP exchange read under a limit brought.
struct LimitedBody {
    // Absent when no HTTP answer came; `error` and `errorText` say why.
    std::optional<int> status;
    QByteArray bytes;  // never more than the limit
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    bool overLimit = false;  // more came or was announced; the transfer ended there
    // The German reason when a redirect was refused.
    std::optional<QString> refusedRedirect;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;  // for the failures without words of their own
    QString host;       // of the address that failed, percent-encoded
};

// Set to give a transfer up; it ends at its next look, without `done`.
using TransferCancel = std::shared_ptr<std::atomic<bool>>;

// How long a whole exchange may take, redirects included, however steadily
// the peer sends: the transfer time-out bounds only a pause, so a peer that
// sends a byte now and then would hold the exchange for ever. Set where a
// kind of request needs its own; without one an exchange has two minutes,
// or twice its transfer time-out where that is longer.
namespace TransferDeadline {
inline constexpr std::chrono::milliseconds exchange{120'000};
// An archive of up to some tens of MiB over a slow line.
inline constexpr std::chrono::milliseconds download{600'000};
}  // namespace TransferDeadline

void setTransferDeadline(QNetworkRequest& request, std::chrono::milliseconds deadline);
std::chrono::milliseconds transferDeadline(const QNetworkRequest& request);

// Sends `request` (its address, raw headers, content type, transfer time-out
// taken as the longest pause without a byte, deadline, and redirect policy)
// on the shared transfer engine and reads the answer as it arrives, never
// holding more than `limit` bytes of it: a body announced or counted beyond
// the limit ends the transfer at once. A pause or a deadline that ends it is
// a `TimeoutError`. Redirects, unless the request asks for manual ones,
// are followed only where `redirectAllowed` lets them go. `done` is called
// once, on the thread of `home`, unless `home` is gone or the transfer was
// given up first; until then a child of `home` keeps it, so it goes with
// `home` and never outlives the application in a queued call.
TransferCancel sendLimited(QObject& home, const QNetworkRequest& request, const QByteArray& verb,
                           const QByteArray& body, qint64 limit, std::function<void(LimitedBody)> done);

// Whether `url` names this machine: "localhost" or a loopback address.
bool onThisMachine(const QUrl& url);

// Whether a request that began at `origin` may follow a redirect to
// `target`: to https anywhere, to http only on this machine and only when
// the request began on it. Nothing else: a remote answer never leads to
// plain http, nor to a service on this machine.
bool redirectAllowed(const QUrl& origin, const QUrl& target);

// The error Qt would report for a libcurl result code, for the texts shown.
QNetworkReply::NetworkError networkErrorOfCurl(int code);

// "Antwort zu groß (über 4 MiB)"
QString overLimitText(qint64 limit);

// "4 MiB", "64 KiB", "300 Bytes"
QString byteLimitText(qint64 bytes);

}  // namespace quenmar
