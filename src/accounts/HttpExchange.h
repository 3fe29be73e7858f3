#pragma once

#include "platform/LimitedReply.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace quenmar {

// The outcome of one HTTP exchange with the Claude service.
struct HttpReply {
    // Set when no HTTP response came (refused, timed out, unsafe target).
    std::optional<QString> transportError;
    int status = -1;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;  // names in lower case

    bool ok() const { return !transportError && status == 200; }
};

// Sends requests and hands their answers to the calling thread (the main
// thread in practice). The requests carry tokens, so they go only to
// https:, or to http: on a loopback address; any other target fails like a
// transport error without a connection. Redirects are not followed, so a
// token never travels on to another host. A body beyond `limit` bytes (see
// ReplyLimit) is cut off and fails like a transport error too.
class HttpExchange {
public:
    static QFuture<HttpReply> send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
                                   std::chrono::milliseconds timeout, qint64 limit);

    // Whether a request carrying a secret may go to `url`.
    static bool safeTarget(const QUrl& url);

    // `base` (scheme, host, port, maybe a path) followed by `path`.
    static QUrl join(const QString& base, const QString& path);
};

}  // namespace quenmar
