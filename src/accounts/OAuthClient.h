#pragma once

#include "accounts/Epochs.h"
#include "accounts/ServiceEndpoints.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <optional>

namespace quenmar {

// What the profile request tells about a token's login. Either part may be
// missing in a successful answer.
struct AccountProfile {
    std::optional<QString> email;
    std::optional<QString> tier;

    bool operator==(const AccountProfile&) const = default;
};

// A prepared token refresh: the request and its JSON body.
struct TokenRequest {
    QNetworkRequest request;
    QByteArray body;
};

// The two OAuth exchanges with the Claude service: the profile of a token,
// and the refresh of a stored login's access token. Keeps no state; the
// callers store what it returns. Tokens are never logged.
class OAuthClient {
public:
    static constexpr std::chrono::milliseconds profileTimeout{15'000};
    static constexpr std::chrono::milliseconds tokenTimeout{30'000};
    // A token expiring sooner than this is refreshed before use.
    static constexpr double refreshMargin = 300;

    explicit OAuthClient(ServiceEndpoints endpoints = ServiceEndpoints::fromSettings());

    // Shorter limits for tests.
    void setTimeouts(std::chrono::milliseconds profile, std::chrono::milliseconds token);

    // Nothing when the exchange failed (no answer, a status other than 200,
    // a body that is no JSON object); nothing is logged.
    QFuture<std::optional<AccountProfile>> fetchAccountProfile(const QString& accessToken) const;

    // Whether "expiresAt" (milliseconds since 1970) lies less than five
    // minutes ahead of `now`; false when it is no number.
    static bool needsTokenRefresh(const QJsonObject& oauth, TimePoint now);
    // Nothing when the object holds no usable refresh token.
    std::optional<TokenRequest> makeRefreshRequest(const QJsonObject& oauth) const;
    // The body of a 200 answer; failures are logged with their cause only.
    QFuture<std::optional<QByteArray>> sendTokenRequest(const TokenRequest& request) const;
    // The object updated from the answer, every other key kept; nothing when
    // the answer is unusable, also when an expiry does not fit 64 bits.
    static std::optional<QJsonObject> applyRefreshReply(const QByteArray& body, const QJsonObject& oauth,
                                                        TimePoint now);

    // A GET request to the API host with the bearer token and the headers
    // the OAuth endpoints expect.
    QNetworkRequest authorizedRequest(const QString& path, const QString& accessToken) const;

    const ServiceEndpoints& endpoints() const { return m_endpoints; }

private:
    ServiceEndpoints m_endpoints;
    std::chrono::milliseconds m_profileTimeout = profileTimeout;
    std::chrono::milliseconds m_tokenTimeout = tokenTimeout;
};

}  // namespace quenmar
