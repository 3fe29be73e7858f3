#include "accounts/HttpExchange.h"

#include "model/NetworkFailure.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>

#include <memory>

namespace quenmar {

namespace {

QNetworkAccessManager& manager()
{
    // Never destroyed: it would outlive the application object at exit.
    thread_local auto* instance = new QNetworkAccessManager;
    return *instance;
}

HttpReply readReply(QNetworkReply& reply)
{
    HttpReply result;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        result.transportError = networkFailureText(reply);
        return result;
    }
    result.status = status.toInt();
    result.body = reply.readAll();
    for (const auto& [name, value] : reply.rawHeaderPairs())
        result.headers.insert(name.toLower(), value);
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
    if (scheme != QLatin1StringView("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl HttpExchange::join(const QString& base, const QString& path)
{
    QString text = base;
    while (text.endsWith(u'/'))
        text.chop(1);
    return QUrl(text + path);
}

QFuture<HttpReply> HttpExchange::send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
                                      std::chrono::milliseconds timeout)
{
    if (!safeTarget(request.url())) {
        HttpReply refused;
        refused.transportError = QStringLiteral("Unsicheres Ziel: nur https oder http auf dieser Maschine");
        return QtFuture::makeReadyFuture(refused);
    }
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    auto promise = std::make_shared<QPromise<HttpReply>>();
    QFuture<HttpReply> future = promise->future();
    promise->start();
    QNetworkReply* reply = manager().sendCustomRequest(request, verb, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
        promise->addResult(readReply(*reply));
        promise->finish();
        reply->deleteLater();
    });
    return future;
}

}  // namespace quenmar
