#pragma once

#include <QNetworkReply>
#include <QString>

#include <expected>
#include <variant>

namespace quenmar {

// A request that got no HTTP reply. Qt reports its own transfer time-out as a
// cancel; the clients tell the two apart and file a time-out as TimeoutError.
struct TransportFailure {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString host;  // of the failing address, percent-encoded
    QString text;  // what went wrong, for the user (networkFailureText)

    bool operator==(const TransportFailure&) const = default;
};

// A reply that arrived but does not have the expected shape; the message
// names the member and is already German.
struct DecodingFailure {
    QString message;
    bool operator==(const DecodingFailure&) const = default;
};

// The system refused something (starting a program); German lead included.
struct SystemFailure {
    QString message;
    bool operator==(const SystemFailure&) const = default;
};

// The caller gave the request up.
struct CancelledFailure {
    bool operator==(const CancelledFailure&) const = default;
};

struct LocalModelError;
// Everything a local-model operation can fail with.
using LocalFailure = std::variant<LocalModelError, TransportFailure, DecodingFailure, SystemFailure, CancelledFailure>;

template <class T>
using LocalResult = std::expected<T, LocalFailure>;

// The failures the local-model code raises itself.
struct LocalModelError {
    enum class Kind { unreachable, http, invalid, timeout };

    Kind kind = Kind::invalid;
    int status = 0;  // http only
    QString text;    // the host (unreachable) or the message (http, invalid)

    static LocalModelError unreachable(const QString& host) { return {Kind::unreachable, 0, host}; }
    static LocalModelError http(int status, const QString& message) { return {Kind::http, status, message}; }
    static LocalModelError invalid(const QString& message) { return {Kind::invalid, 0, message}; }
    static LocalModelError timeout() { return {Kind::timeout, 0, {}}; }

    QString errorDescription() const;

    // The one text shown for any failure of a local-model operation.
    static QString wrap(const LocalFailure& failure);

    bool operator==(const LocalModelError&) const = default;
};

inline std::unexpected<LocalFailure> localFailure(LocalFailure failure)
{
    return std::unexpected(std::move(failure));
}

}  // namespace quenmar
