#pragma once

#include "localmodels/LocalModelError.h"
#include "platform/LimitedReply.h"

#include <QByteArray>
#include <QFuture>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <optional>

namespace quenmar {

// A server address as the user typed it: trimmed, trailing "/" dropped,
// "http://" assumed; nothing without a host.
std::optional<QUrl> parseBaseURL(const QString& text);

// `base` with `path` ("api/tags") appended as path components.
QUrl appendPath(const QUrl& base, const QString& path);

// A request with the JSON content type when it carries a body.
QNetworkRequest localRequest(const QUrl& url, std::chrono::milliseconds timeout, bool jsonBody);

// The server's message in an error reply: "error" as a text or as an object
// with a text "message", else the first 200 bytes of the body, trimmed.
QString errorBodyText(const QByteArray& body);

// The object between the first "{" and the last "}" of a model's reply.
std::optional<QJsonObject> extractJSONObject(const QString& text);

// Sends one request and checks its status: a status outside 200–299 fails
// with LocalModelError::http, a missing reply with a TransportFailure, a
// body beyond `limit` bytes (see ReplyLimit) with a DecodingFailure naming
// the limit. The manager must belong to the calling thread; the future
// finishes on it. Cancelling the future aborts the request.
QFuture<LocalResult<QByteArray>> fetchChecked(QNetworkAccessManager& network, const QNetworkRequest& request,
                                              const QByteArray& verb, qint64 limit, const QByteArray& body = {});

// Cancelling `outer` cancels `inner` too: Qt's continuations do not pass a
// cancel back to the future they follow, and a request given up must end.
template <class Outer, class Inner>
void forwardCancel(const QFuture<Outer>& outer, QFuture<Inner> inner)
{
    auto* watcher = new QFutureWatcher<Outer>();
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [inner]() mutable { inner.cancel(); });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(outer);
}

// `request.then(f)`; cancelling the result aborts the request.
template <class F>
auto thenAbortable(QFuture<LocalResult<QByteArray>> request, F f)
{
    auto result = request.then(std::move(f));
    forwardCancel(result, request);
    return result;
}

// "Antwort nicht lesbar: <member>"
DecodingFailure unreadable(const QString& member);

// A request body.
QByteArray compactJSON(const QJsonObject& object);

// The body as a JSON object, or a DecodingFailure.
LocalResult<QJsonObject> jsonObject(const QByteArray& body);

}  // namespace quenmar
