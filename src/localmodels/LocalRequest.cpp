#include "localmodels/LocalRequest.h"

#include "model/NetworkFailure.h"
#include "platform/Localized.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QPromise>

#include <memory>

namespace quenmar {

namespace {

constexpr const char* cancelledProperty = "quenmarCancelled";

}  // namespace

std::optional<QUrl> parseBaseURL(const QString& text)
{
    QString trimmed = text.trimmed();
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return std::nullopt;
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
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(first, last - first + 1).toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

void cancelReply(QNetworkReply& reply)
{
    reply.setProperty(cancelledProperty, true);
    reply.abort();
}

std::optional<int> httpStatus(const QNetworkReply& reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

LocalFailure transportFailure(const QNetworkReply& reply)
{
    if (reply.property(cancelledProperty).toBool())
        return CancelledFailure{};
    TransportFailure failure{reply.error(), reply.url().host(QUrl::FullyEncoded), networkFailureText(reply)};
    // Nobody here cancels without the mark: this is Qt's transfer time-out.
    if (failure.code == QNetworkReply::OperationCanceledError)
        failure.code = QNetworkReply::TimeoutError;
    return failure;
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
                                              const QByteArray& verb, const QByteArray& body)
{
    auto promise = std::make_shared<QPromise<LocalResult<QByteArray>>>();
    QFuture<LocalResult<QByteArray>> future = promise->future();
    promise->start();
    QNetworkReply* reply = network.sendCustomRequest(request, verb, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
        reply->deleteLater();
        const std::optional<int> status = httpStatus(*reply);
        if (status && (*status < 200 || *status > 299))
            promise->addResult(localFailure(LocalModelError::http(*status, errorBodyText(reply->readAll()))));
        else if (reply->error() != QNetworkReply::NoError)
            promise->addResult(localFailure(transportFailure(*reply)));
        else
            promise->addResult(reply->readAll());
        promise->finish();
    });
    auto* watcher = new QFutureWatcher<LocalResult<QByteArray>>(reply);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, reply, [reply] { cancelReply(*reply); });
    watcher->setFuture(future);
    return future;
}

}  // namespace quenmar
