/*
 * Sends one request and delivers its answer as an HttpReply through a future. send checks the
 * target, then starts the transfer with a callback, in which readReply sorts the outcome into
 * either a transport error or a status with body and headers. Failures are ordinary results of the
 * future, so callers look at transportError before the status.
 */
#include "accounts/HttpExchange.h"

#include "model/NetworkFailure.h"

#include <QPromise>

#include <memory>

namespace quenmar {

namespace {

// A QObject belongs to the thread that creates it, so each calling thread gets its own on first
// use.
QObject& home()
{
    // Never destroyed: it would outlive the application object at exit.
    thread_local auto* instance = new QObject;
    return *instance;
}

HttpReply readReply(LimitedBody read, qint64 limit)
{
    HttpReply result;
    // An answer cut off (silent, past its deadline, the connection lost) is
    // no answer: its start would read as a whole one.
    if (!read.status || (read.error != QNetworkReply::NoError && !read.overLimit)) {
        result.transportError = networkFailureText(read);
        return result;
    }
    // The check above lets an over-limit answer through even with a network error, so that the
    // limit is named as the cause.
    if (read.overLimit) {
        result.transportError = overLimitText(limit);
        return result;
    }
    // Every status is kept as an answer, 404 as well as 200; ok() tells them apart.
    result.status = *read.status;
    result.body = std::move(read.bytes);
    result.headers = std::move(read.headers);
    return result;
}

}  // namespace

bool HttpExchange::safeTarget(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1StringView("http") && onThisMachine(url);
}

QUrl HttpExchange::join(const QString& base, const QString& path)
{
    QString text = base;
    // A base ending in `/api//` and the path `/x` give `/api/x`. No slash is added, so `path` must
    // bring its own.
    while (text.endsWith(u'/'))
        text.chop(1);
    return QUrl(text + path);
}

QFuture<HttpReply> HttpExchange::send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
                                      std::chrono::milliseconds timeout, qint64 limit)
{
    if (!safeTarget(request.url())) {
        HttpReply refused;
        refused.transportError = QStringLiteral("Unsicheres Ziel: nur https oder http auf dieser Maschine");
        return QtFuture::makeReadyFuture(refused);
    }
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // QPromise can only be moved; shared ownership keeps the callback copyable and the promise
    // alive after send returns.
    auto promise = std::make_shared<QPromise<HttpReply>>();
    QFuture<HttpReply> future = promise->future();
    promise->start();
    sendLimited(home(), request, verb, body, limit, [promise, limit](LimitedBody read) {
        promise->addResult(readReply(std::move(read), limit));
        promise->finish();
    });
    return future;
}

}  // namespace quenmar
