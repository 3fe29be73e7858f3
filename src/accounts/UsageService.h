#pragma once

#include "accounts/HttpExchange.h"
#include "accounts/OAuthClient.h"
#include "accounts/Usage.h"
#include "core/Clock.h"
#include "platform/ClaudeLoginFile.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// Measures the active Claude login's usage limits on a fixed interval, backs
// off per account when the service answers 429, and reports each measurement.
// The same request serves the account service with an inactive login's token.
// Lives on the main thread; every wait reads the injected clock.
class UsageService : public QObject {
public:
    // The outcome of one usage request.
    struct Result {
        enum class Kind { ok, rateLimited, failed };
        Kind kind = Kind::failed;
        Usage usage;                         // with `ok`
        std::optional<double> retryAfter;    // with `rateLimited`: seconds, when given and usable

        static Result ok(Usage usage) { return {Kind::ok, std::move(usage), std::nullopt}; }
        static Result rateLimited(std::optional<double> seconds) { return {Kind::rateLimited, {}, seconds}; }
        static Result failed() { return {}; }
    };

    static constexpr std::chrono::milliseconds requestTimeout{15'000};
    static constexpr double longestBackoff = 7200;
    static constexpr double longestFailureDelay = 900;

    UsageService(const Clock& clock, ClaudeLoginFile loginFile, OAuthClient client = OAuthClient(),
                 QObject* parent = nullptr);

    Usage usage = Usage::empty;
    std::function<void(const Usage&)> onChange;
    std::function<void(const Usage&)> onMeasured;
    std::optional<TimePoint> measuredAt;
    std::optional<TimePoint> seededAt;
    // The id of the active account; wired to the account service.
    std::function<std::optional<QString>()> accountId;
    // Per account key: no request before this moment.
    QHash<QString, TimePoint> backoff;

    // Takes cached figures while nothing has been measured yet.
    void seed(const Usage& figures, TimePoint at);
    // (Re)starts the polling loop; a seeded service first waits until one
    // interval after its figures were taken.
    void start(double intervalSeconds);
    void stop();
    // One measurement now, unless the active account's back-off runs.
    QFuture<void> measureNow();
    // One measurement; the seconds until the next.
    QFuture<double> measure(double previousDelay, double interval);
    // Without a token, the one in Claude Code's login file.
    QFuture<Result> fetchUsage(const std::optional<QString>& token);
    // The access token of Claude Code's login; the secret is never logged.
    QFuture<std::optional<QString>> readKeychainToken();

    // The figures of a 200 answer; an unreadable body gives `Usage::empty`.
    static Usage parseUsage(const QByteArray& body);
    // A Retry-After value in seconds: a plain finite decimal number ≥ 0.
    static std::optional<double> parseRetryAfter(const QByteArray& value);

    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    const OAuthClient& client() const { return m_client; }

private:
    QString accountKey(const std::optional<QString>& id) const { return id.value_or(QString()); }
    void loop(quint64 generation, double delay, double interval);
    void store(const Usage& figures);
    Result interpret(const HttpReply& reply);

    const Clock& m_clock;
    ClaudeLoginFile m_loginFile;
    OAuthClient m_client;
    std::chrono::milliseconds m_timeout = requestTimeout;
    quint64 m_generation = 0;
};

}  // namespace quenmar
