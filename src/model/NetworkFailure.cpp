/*
 * Chooses the text for a failed request from its error code. The overloads for a reply and for a
 * limited read only extract code, host and fallback, and the third one decides.
 */
#include "model/NetworkFailure.h"

#include "platform/Localized.h"

#include <QUrl>

namespace quenmar {

QString networkFailureText(const QNetworkReply& reply)
{
    return networkFailureText(reply.error(), reply.url().host(), reply.errorString());
}

QString networkFailureText(const LimitedBody& read)
{
    // The host is turned from its ASCII form into readable Unicode, so "xn--mnchen-3ya.de" is
    // shown as "münchen.de".
    return networkFailureText(read.error, QUrl::fromAce(read.host.toLatin1()), read.errorText);
}

QString networkFailureText(QNetworkReply::NetworkError code, const QString& host, const QString& fallback)
{
    switch (code) {
    case QNetworkReply::HostNotFoundError:
        return localized("Host %1 nicht gefunden").arg(host);
    case QNetworkReply::ConnectionRefusedError:
        return localized("%1 lehnt die Verbindung ab").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return localized("%1 hat die Verbindung beendet").arg(host);
    case QNetworkReply::TimeoutError:
    // Qt's transfer timeout aborts the request and reports it as cancelled, so this code shares
    // the timeout text.
    case QNetworkReply::OperationCanceledError:
        return localized("%1 antwortet nicht in der Zeit").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return localized("Sichere Verbindung zu %1 fehlgeschlagen (TLS)").arg(host);
    // The host is left out from here on, because the trouble lies before it is reached.
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return localized("Kein Netzwerk");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return localized("Proxy nicht erreichbar");
    default:
        return fallback;
    }
}

}  // namespace quenmar
