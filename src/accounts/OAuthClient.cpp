/*
 * Prepares and sends the profile and token requests and interprets their answers. A refresh runs
 * in steps the caller connects: needsTokenRefresh decides, makeRefreshRequest builds the request
 * from the stored object, sendTokenRequest returns the raw body, and applyRefreshReply merges that
 * body into the object. Profile and token requests use separate base addresses and timeouts.
 * Failures come back as an empty optional, so the caller's stored login stays as it is until it
 * saves a merged object.
 */
#include "accounts/OAuthClient.h"

#include "accounts/HttpExchange.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <utility>

namespace quenmar {

namespace {

const QByteArray userAgent = "Quenmar";

std::optional<QJsonObject> parseObject(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> stringAt(const QJsonValue& value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// The nested account object is searched first, "email" before "email_address". The top-level
// "email" is the fallback, also when the account object exists but holds neither as a string.
std::optional<QString> profileEmail(const QJsonObject& profile)
{
    const QJsonValue account = profile.value(QStringLiteral("account"));
    if (account.isObject()) {
        const QJsonObject inner = account.toObject();
        for (const auto* key : {"email", "email_address"}) {
            if (auto email = stringAt(inner.value(QLatin1StringView(key))))
                return email;
        }
    }
    return stringAt(profile.value(QStringLiteral("email")));
}

std::optional<QString> profileTier(const QJsonObject& profile)
{
    const QJsonValue organization = profile.value(QStringLiteral("organization"));
    if (!organization.isObject())
        return std::nullopt;
    return stringAt(organization.toObject().value(QStringLiteral("rate_limit_tier")));
}

// (now + seconds) in whole milliseconds since 1970; nothing when the count
// is not finite or does not fit 64 bits.
std::optional<qint64> expiryMilliseconds(TimePoint now, double seconds)
{
    // Truncation drops any part of a millisecond: a `now` of 1000.5 seconds plus 3600 gives
    // 4600500.
    const double milliseconds = std::trunc((epochs::toUnixSeconds(now) + seconds) * 1000);
    // 2^63 is exactly representable; every double below it converts safely.
    if (!std::isfinite(milliseconds) || milliseconds >= 9223372036854775808.0 ||
        milliseconds < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(milliseconds);
}

// Turns the space-separated scope of an answer into the array form of the stored object;
// joinedScopes goes the other way. Repeated or outer spaces leave no empty entries.
QJsonArray splitScopes(const QString& scope)
{
    QJsonArray scopes;
    for (const QString& piece : scope.split(u' ', Qt::SkipEmptyParts))
        scopes.append(piece);
    return scopes;
}

// One entry that is no string discards the whole list, so a request never carries just part of the
// stored scopes. An empty array gives nothing rather than an empty text.
std::optional<QString> joinedScopes(const QJsonValue& value)
{
    if (!value.isArray() || value.toArray().isEmpty())
        return std::nullopt;
    QStringList scopes;
    for (const QJsonValue& scope : value.toArray()) {
        if (!scope.isString())
            return std::nullopt;
        scopes.append(scope.toString());
    }
    return scopes.join(u' ');
}

}  // namespace

OAuthClient::OAuthClient(ServiceEndpoints endpoints) : m_endpoints(std::move(endpoints)) {}

void OAuthClient::setTimeouts(std::chrono::milliseconds profile, std::chrono::milliseconds token)
{
    m_profileTimeout = profile;
    m_tokenTimeout = token;
}

QNetworkRequest OAuthClient::authorizedRequest(const QString& path, const QString& accessToken) const
{
    QNetworkRequest request(HttpExchange::join(m_endpoints.apiBase, path));
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setRawHeader("anthropic-beta", "oauth-2025-04-20");
    request.setRawHeader("User-Agent", userAgent);
    return request;
}

// The future yields an empty optional on failure instead of throwing. A profile lacking both email
// and tier is still a result, so callers can tell an incomplete answer from a failed exchange.
QFuture<std::optional<AccountProfile>> OAuthClient::fetchAccountProfile(const QString& accessToken) const
{
    QNetworkRequest request = authorizedRequest(QStringLiteral("/api/oauth/profile"), accessToken);
    // For a refused target the future is already finished, and the continuation then runs before
    // this method returns.
    return HttpExchange::send(std::move(request), "GET", {}, m_profileTimeout, ReplyLimit::object)
        .then([](const HttpReply& reply) -> std::optional<AccountProfile> {
            if (!reply.ok())
                return std::nullopt;
            const auto profile = parseObject(reply.body);
            if (!profile)
                return std::nullopt;
            return AccountProfile{profileEmail(*profile), profileTier(*profile)};
        });
}

bool OAuthClient::needsTokenRefresh(const QJsonObject& oauth, TimePoint now)
{
    const QJsonValue expiresAt = oauth.value(QStringLiteral("expiresAt"));
    if (!expiresAt.isDouble())
        return false;
    // The difference is in seconds. With an expiry of 1000000 milliseconds, a `now` of 700 seconds
    // leaves exactly 300 and needs no refresh, while 701 leaves 299 and does. An expiry already
    // past gives a negative difference and so also asks for one.
    return expiresAt.toDouble() / 1000 - epochs::toUnixSeconds(now) < refreshMargin;
}

// Only builds the request and sends nothing. The stored object uses camel-case keys such as
// "refreshToken", the request body snake-case ones such as "refresh_token"; applyRefreshReply
// translates back.
std::optional<TokenRequest> OAuthClient::makeRefreshRequest(const QJsonObject& oauth) const
{
    const QJsonValue refreshToken = oauth.value(QStringLiteral("refreshToken"));
    if (!refreshToken.isString() || refreshToken.toString().isEmpty())
        return std::nullopt;
    QJsonObject body{{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                     {QStringLiteral("refresh_token"), refreshToken},
                     {QStringLiteral("client_id"), m_endpoints.clientId}};
    // Without usable stored scopes the key is left out entirely, not sent empty.
    if (auto scope = joinedScopes(oauth.value(QStringLiteral("scopes"))))
        body.insert(QStringLiteral("scope"), *scope);
    QNetworkRequest request(HttpExchange::join(m_endpoints.tokenBase, QStringLiteral("/v1/oauth/token")));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("User-Agent", userAgent);
    return TokenRequest{std::move(request), QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

QFuture<std::optional<QByteArray>> OAuthClient::sendTokenRequest(const TokenRequest& request) const
{
    // The request is passed as a copy, so the caller's TokenRequest stays intact.
    return HttpExchange::send(request.request, "POST", request.body, m_tokenTimeout, ReplyLimit::object)
        .then([](const HttpReply& reply) -> std::optional<QByteArray> {
            // Checked before the status, which is still -1 when no answer came.
            if (reply.transportError) {
                qCCritical(lcAccounts, "token refresh: %s", qUtf8Printable(*reply.transportError));
                return std::nullopt;
            }
            if (reply.status != 200) {
                qCCritical(lcAccounts, "token refresh: HTTP %d", reply.status);
                return std::nullopt;
            }
            return reply.body;
        });
}

// Checks everything that can make the answer unusable before building the result, so no
// half-updated login is ever returned. `oauth` itself is not changed; the caller has to store the
// returned object.
std::optional<QJsonObject> OAuthClient::applyRefreshReply(const QByteArray& body, const QJsonObject& oauth,
                                                          TimePoint now)
{
    const auto reply = parseObject(body);
    if (!reply)
        return std::nullopt;
    const QJsonValue accessToken = reply->value(QStringLiteral("access_token"));
    const QJsonValue expiresIn = reply->value(QStringLiteral("expires_in"));
    if (!accessToken.isString() || accessToken.toString().isEmpty() || !expiresIn.isDouble())
        return std::nullopt;
    // The answer gives a lifetime in seconds, the stored form a moment in milliseconds. With `now`
    // at 1000 seconds and a lifetime of 3600, "expiresAt" becomes 4600000, the unit
    // needsTokenRefresh divides by 1000.
    const auto expiresAt = expiryMilliseconds(now, expiresIn.toDouble());
    if (!expiresAt)
        return std::nullopt;
    std::optional<qint64> refreshExpiresAt;
    const QJsonValue refreshExpiresIn = reply->value(QStringLiteral("refresh_token_expires_in"));
    // This expiry is optional: if it is absent or no number, the stored one stays. A number that
    // cannot be converted rejects the whole answer.
    if (refreshExpiresIn.isDouble()) {
        refreshExpiresAt = expiryMilliseconds(now, refreshExpiresIn.toDouble());
        if (!refreshExpiresAt)
            return std::nullopt;
    }

    // Starting from a copy of the stored object is what preserves the keys not named below.
    QJsonObject updated = oauth;
    updated.insert(QStringLiteral("accessToken"), accessToken);
    updated.insert(QStringLiteral("expiresAt"), *expiresAt);
    const QJsonValue refreshToken = reply->value(QStringLiteral("refresh_token"));
    // An answer need not bring a new refresh token. The old one is then kept, since the next
    // refresh depends on it; an empty text must not replace it either.
    if (refreshToken.isString() && !refreshToken.toString().isEmpty())
        updated.insert(QStringLiteral("refreshToken"), refreshToken);
    if (refreshExpiresAt)
        updated.insert(QStringLiteral("refreshTokenExpiresAt"), *refreshExpiresAt);
    const QJsonValue scope = reply->value(QStringLiteral("scope"));
    // An empty scope text stores an empty array, which joinedScopes treats as nothing, so the next
    // refresh request carries no scope.
    if (scope.isString())
        updated.insert(QStringLiteral("scopes"), splitScopes(scope.toString()));
    return updated;
}

}  // namespace quenmar
