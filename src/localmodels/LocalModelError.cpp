/*
 * Turns a failed local-model operation into the line of text the user reads. `wrap` finds out
 * which kind of failure it holds; the module's own errors go on to `errorDescription` and failed
 * transfers to `transportText`. Both share the helpers for an unreachable host and for a time-out,
 * so the wording is the same whichever side noticed the problem.
 */
#include "localmodels/LocalModelError.h"

#include "platform/Localized.h"

namespace quenmar {

namespace {

QString unreachableText(const QString& host)
{
    return localized("nicht erreichbar: %1").arg(host);
}

QString timeoutText()
{
    return localized("keine Antwort in der Zeit");
}

QString transportText(const TransportFailure& failure)
{
    switch (failure.code) {
    case QNetworkReply::TimeoutError:
        return timeoutText();
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return unreachableText(failure.host);
    default:
        return localized("Anfrage fehlgeschlagen: %1").arg(failure.text);
    }
}

}  // namespace

QString LocalModelError::errorDescription() const
{
    switch (kind) {
    case Kind::unreachable:
        return unreachableText(text);
    case Kind::http:
        // With status 404 and no message this gives "HTTP 404", with the message "no model" it
        // gives "HTTP 404: no model". Both strings go into one `arg` call, so a "%1" inside the
        // message is not replaced.
        return text.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : QStringLiteral("HTTP %1: %2").arg(QString::number(status), text);
    case Kind::invalid:
        return text;
    case Kind::timeout:
        return timeoutText();
    }
    return text;
}

QString LocalModelError::wrap(const LocalFailure& failure)
{
    if (const auto* error = std::get_if<LocalModelError>(&failure))
        return error->errorDescription();
    if (const auto* transport = std::get_if<TransportFailure>(&failure))
        return transportText(*transport);
    if (const auto* decoding = std::get_if<DecodingFailure>(&failure))
        return decoding->message;
    if (const auto* system = std::get_if<SystemFailure>(&failure))
        return system->message;
    return localized("abgebrochen");
}

}  // namespace quenmar
