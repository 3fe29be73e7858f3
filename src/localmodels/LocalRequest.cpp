/*
 * Talks to a local model server over HTTP and turns each reply into either a value or a typed
 * failure. A typed address goes through parseBaseURL, appendPath adds the endpoint, localRequest
 * sets the timeout, and fetchChecked sends the result and yields the raw body. Callers pass that
 * body to jsonObject, while fetchChecked itself uses errorBodyText for replies with a failing
 * status. Nothing is kept between calls; a running transfer lives in its promise and its cancel
 * flag.
 */
#include "localmodels/LocalRequest.h"

#include "model/NetworkFailure.h"
#include "platform/Localized.h"

#include <QJsonDocument>
#include <QPromise>

#include <memory>

namespace quenmar {

std::optional<QUrl> parseBaseURL(const QString& text)
{
    QString trimmed = text.trimmed();
    // Slashes go before the emptiness test, so "///" counts as no address at all.
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Without a scheme, "localhost:11434" would be parsed with "localhost" as the scheme and no
    // host.
    if (!trimmed.contains(QLatin1StringView("://")))
        trimmed.prepend(QLatin1StringView("http://"));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QUrl appendPath(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString joined = base.path();
    // An empty base path becomes "/api/tags" and "/x" becomes "/x/api/tags"; `path` must come
    // without a leading slash.
    if (!joined.endsWith(u'/'))
        joined += u'/';
    url.setPath(joined + path);
    return url;
}

QNetworkRequest localRequest(const QUrl& url, std::chrono::milliseconds timeout, bool jsonBody)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return request;
}

QString errorBodyText(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonValue error = document.object().value(QLatin1StringView("error"));
        if (error.isString())
            return error.toString();
        const QJsonValue message = error.toObject().value(QLatin1StringView("message"));
        if (error.isObject() && message.isString())
            return message.toString();
    }
    return QString::fromUtf8(body.left(200)).trimmed();
}

std::optional<QJsonObject> extractJSONObject(const QString& text)
{
    const qsizetype first = text.indexOf(u'{');
    const qsizetype last = text.lastIndexOf(u'}');
    if (first < 0 || last <= first)
        return std::nullopt;
    // For `ok {"a":1}!` the braces sit at 3 and 9, so 7 characters are parsed. Text with two
    // separate objects spans both, fails to parse and gives nothing.
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(first, last - first + 1).toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

DecodingFailure unreadable(const QString& member)
{
    return {localized("Antwort nicht lesbar: %1").arg(member)};
}

QByteArray compactJSON(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

LocalResult<QJsonObject> jsonObject(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return localFailure(unreadable(QStringLiteral("JSON")));
    return document.object();
}

QFuture<LocalResult<QByteArray>> fetchChecked(QNetworkAccessManager& network, const QNetworkRequest& request,
                                              const QByteArray& verb, qint64 limit, const QByteArray& body)
{
    // QPromise can only be moved, yet both the reply callback and the cancel handler need it,
    // hence the shared pointer.
    auto promise = std::make_shared<QPromise<LocalResult<QByteArray>>>();
    QFuture<LocalResult<QByteArray>> future = promise->future();
    promise->start();
    const TransferCancel cancel =
        sendLimited(network, request, verb, body, limit, [promise, limit](LimitedBody read) {
            const std::optional<int> status = read.status;
            // The order decides which failure is reported: an error status wins over an oversized
            // body, so the server's message is not hidden by the limit.
            if (read.refusedRedirect)
                promise->addResult(localFailure(LocalModelError::invalid(*read.refusedRedirect)));
            else if (status && (*status < 200 || *status > 299))
                promise->addResult(localFailure(LocalModelError::http(*status, errorBodyText(read.bytes))));
            else if (read.overLimit)
                promise->addResult(localFailure(DecodingFailure{overLimitText(limit)}));
            else if (read.error != QNetworkReply::NoError)
                promise->addResult(localFailure(TransportFailure{read.error, read.host, networkFailureText(read)}));
            else
                promise->addResult(std::move(read.bytes));
            // After a cancel has finished the promise, adding a result and finishing again have no
            // effect.
            promise->finish();
        });
    auto* watcher = new QFutureWatcher<LocalResult<QByteArray>>(&network);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [cancel, promise] {
        *cancel = true;
        // Ends as cancelled at once; the transfer stops on its own thread.
        promise->finish();
    });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    // Set after both connections, so that no signal of the future is missed.
    watcher->setFuture(future);
    return future;
}

}  // namespace quenmar
