/*
 * Polls the usage endpoint and keeps the latest figures. Each round of the loop measures, receives
 * the seconds until the next attempt and sleeps that long; a generation number tells pending steps
 * whether their loop is still the current one. A measurement checks the account's back-off,
 * fetches with the login file's token, interprets the reply and stores the figures, which triggers
 * the callbacks. Continuations run on the main thread and are tied to the service's lifetime, so
 * the shared state needs no lock.
 */
#include "accounts/UsageService.h"

#include "platform/ClockTimer.h"
#include "accounts/CredentialsJson.h"
#include "accounts/HttpExchange.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace quenmar {

namespace {

// Negative when `to` lies before `from`.
double secondsBetween(TimePoint from, TimePoint to) { return std::chrono::duration<double>(to - from).count(); }

// A JSON number rounded half away from zero; anything else, or a number
// beyond 64 bits, is missing.
std::optional<qint64> percentOf(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double rounded = std::round(value.toDouble());
    // The bounds are not symmetric: 2^63 itself no longer fits a qint64, while -2^63 does. The
    // test must precede the cast, which is undefined for values out of range.
    if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

// An internet date-time (RFC 3339), with or without fractional seconds.
std::optional<TimePoint> dateOf(const QJsonValue& value)
{
    // Demands an explicit zone, as Qt would read a time without one as local time.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // The pattern only checks digits; a month 13 gets this far and fails here.
    if (!date.isValid())
        return std::nullopt;
    return epochs::fromUnixMilliseconds(static_cast<double>(date.toMSecsSinceEpoch()));
}

QString modelName(const QJsonObject& entry)
{
    // `toObject` gives an empty object for any other type, so the chain can run to its end before
    // the types are checked. Anything but a text at the bottom gives an empty name.
    const QJsonValue scope = entry.value(QStringLiteral("scope"));
    const QJsonValue model = scope.toObject().value(QStringLiteral("model"));
    const QJsonValue name = model.toObject().value(QStringLiteral("display_name"));
    return scope.isObject() && model.isObject() && name.isString() ? name.toString() : QString();
}

void readLimits(const QJsonArray& limits, Usage& usage)
{
    // Checked in a pass of its own, so one entry of the wrong type discards the list before any
    // figure is written.
    for (const QJsonValue& value : limits) {
        if (!value.isObject())
            return;
    }
    for (const QJsonValue& value : limits) {
        const QJsonObject entry = value.toObject();
        const QString kind = entry.value(QStringLiteral("kind")).toString();
        const auto percent = percentOf(entry.value(QStringLiteral("percent")));
        if (kind == QLatin1StringView("session")) {
            usage.session = percent;
            usage.sessionResets = dateOf(entry.value(QStringLiteral("resets_at")));
        } else if (kind == QLatin1StringView("weekly_all")) {
            usage.weekly = percent;
            usage.weeklyResets = dateOf(entry.value(QStringLiteral("resets_at")));
        } else if (kind == QLatin1StringView("weekly_scoped")) {
            // The first scoped entry serves as a stopgap, and one whose model name contains
            // "fable" replaces it. With "Opus" at 40 and "Fable" at 12 the result is 12 in either
            // order.
            if (!usage.fable || modelName(entry).toLower().contains(QLatin1StringView("fable")))
                usage.fable = percent;
        }
    }
}

void readOlderForm(const QJsonObject& reply, Usage& usage)
{
    const QJsonValue fiveHour = reply.value(QStringLiteral("five_hour"));
    // Fills gaps only: a percentage found in `limits` stays. Where it is missing, percentage and
    // reset time are taken together, so they describe the same window.
    if (!usage.session && fiveHour.isObject()) {
        usage.session = percentOf(fiveHour.toObject().value(QStringLiteral("utilization")));
        usage.sessionResets = dateOf(fiveHour.toObject().value(QStringLiteral("resets_at")));
    }
    const QJsonValue sevenDay = reply.value(QStringLiteral("seven_day"));
    if (!usage.weekly && sevenDay.isObject()) {
        usage.weekly = percentOf(sevenDay.toObject().value(QStringLiteral("utilization")));
        usage.weeklyResets = dateOf(sevenDay.toObject().value(QStringLiteral("resets_at")));
    }
    const QJsonValue opus = reply.value(QStringLiteral("seven_day_opus"));
    if (!usage.fable && opus.isObject())
        usage.fable = percentOf(opus.toObject().value(QStringLiteral("utilization")));
}

}  // namespace

UsageService::UsageService(const Clock& clock, ClaudeLoginFile loginFile, OAuthClient client, QObject* parent)
    : QObject(parent), m_clock(clock), m_loginFile(std::move(loginFile)), m_client(std::move(client))
{
}

// Belongs before `start`, which derives its first wait from `seededAt`. The figures keep their
// original time, and no callback runs.
void UsageService::seed(const Usage& figures, TimePoint at)
{
    if (usage != Usage::empty)
        return;
    usage = figures;
    seededAt = at;
    measuredAt = at;
}

void UsageService::start(double interval)
{
    // A new number makes the steps of an earlier loop outdated, so a restart does not leave two
    // loops running.
    const quint64 generation = ++m_generation;
    double wait = 0;
    // With an interval of 300 and figures taken 120 seconds ago, the first request waits 180
    // seconds.
    if (seededAt)
        wait = interval - secondsBetween(*seededAt, m_clock.now());
    ClockTimer::sleep(m_clock, std::chrono::duration<double>(wait), this).then(mainThreadContext(), whileAlive(this, [this, generation, interval] {
        loop(generation, interval, interval);
    }));
}

// Cancels neither timer nor request; the loop's pending step finds the number changed and ends. A
// measurement already under way still stores its result.
void UsageService::stop() { ++m_generation; }

void UsageService::loop(quint64 generation, double delay, double interval)
{
    if (generation != m_generation)
        return;
    // The returned delay is both the next sleep and the next round's `previousDelay`, which is how
    // repeated failures stretch the wait: from 300 to 600, then 900, where it stays. The number is
    // checked again after the reply because the loop may have been stopped meanwhile.
    measure(delay, interval).then(mainThreadContext(), whileAlive(this, [this, generation, interval](double next) {
        if (generation != m_generation)
            return;
        ClockTimer::sleep(m_clock, std::chrono::duration<double>(next), this).then(mainThreadContext(), whileAlive(this, [=, this] {
            loop(generation, next, interval);
        }));
    }));
}

QFuture<void> UsageService::measureNow()
{
    // The delay is dropped, so the loop's schedule is untouched. The arguments matter after a 429
    // without a usable Retry-After: the back-off is then 600 seconds.
    return measure(300, 300).then([](double) {});
}

QFuture<double> UsageService::measure(double previousDelay, double interval)
{
    const std::optional<QString> before = accountId ? accountId() : std::nullopt;
    const QString key = accountKey(before);
    const auto blocked = backoff.constFind(key);
    // During a back-off nothing is sent, and the caller gets the time left as its delay. An
    // expired entry does no harm and goes with the next success.
    if (blocked != backoff.constEnd() && *blocked > m_clock.now())
        return QtFuture::makeReadyFuture(secondsBetween(m_clock.now(), *blocked));

    return fetchUsage(std::nullopt).then(mainThreadContext(), whileAlive(this, [this, before, key, previousDelay, interval](const Result& result) {
        const std::optional<QString> after = accountId ? accountId() : std::nullopt;
        // The account changed while the request ran, so the reply cannot be credited to either: no
        // figures are stored and no back-off is set.
        if (after != before)
            return interval;
        switch (result.kind) {
        case Result::Kind::ok:
            backoff.remove(key);
            store(result.usage);
            return interval;
        case Result::Kind::rateLimited: {
            const double proposed = result.retryAfter.value_or(std::min(2 * previousDelay, longestFailureDelay));
            // At least the interval, at most two hours: a Retry-After of 30 becomes 300 with a
            // 300-second interval, one of 10000 becomes 7200.
            const double delay = std::min(std::max(proposed, interval), longestBackoff);
            // Stored under this account's key alone, so another account can be measured at once.
            backoff.insert(key, m_clock.now() + std::chrono::duration_cast<TimePoint::duration>(
                                                    std::chrono::duration<double>(delay)));
            qCCritical(lcUsage, "usage: 429, nächster Versuch in %lld s", static_cast<long long>(delay));
            return delay;
        }
        case Result::Kind::failed:
            break;
        }
        return std::min(2 * previousDelay, longestFailureDelay);
    }));
}

void UsageService::store(const Usage& figures)
{
    // Compared before `usage` is overwritten. The state is complete before the callbacks run, so
    // they can read it; `onMeasured` comes first and also reports unchanged figures.
    const bool changed = figures != usage;
    usage = figures;
    measuredAt = m_clock.now();
    if (onMeasured)
        onMeasured(figures);
    if (changed && onChange)
        onChange(figures);
}

QFuture<UsageService::Result> UsageService::fetchUsage(const std::optional<QString>& token)
{
    auto send = [this](const QString& bearer) {
        QNetworkRequest request = m_client.authorizedRequest(QStringLiteral("/api/oauth/usage"), bearer);
        return HttpExchange::send(std::move(request), "GET", {}, m_timeout, ReplyLimit::object).then(mainThreadContext(), whileAlive(this, [this](const HttpReply& reply) {
            return interpret(reply);
        }));
    };
    if (token)
        return send(*token);
    // Without a token no request goes out, and the result counts as a failure. The continuation
    // itself returns a future, hence the `unwrap`.
    return readKeychainToken()
        .then(mainThreadContext(), whileAlive(this, [send](const std::optional<QString>& found) {
                  return found ? send(*found) : QtFuture::makeReadyFuture(Result::failed());
              }))
        .unwrap();
}

UsageService::Result UsageService::interpret(const HttpReply& reply)
{
    if (reply.transportError) {
        qCCritical(lcUsage, "usage: %s", qUtf8Printable(*reply.transportError));
        return Result::failed();
    }
    // Must come before the general status check, which would turn it into a plain failure and lose
    // the waiting time.
    if (reply.status == 429)
        return Result::rateLimited(parseRetryAfter(reply.headers.value("retry-after")));
    if (reply.status != 200) {
        qCCritical(lcUsage, "usage: HTTP %d", reply.status);
        return Result::failed();
    }
    const Usage figures = parseUsage(reply.body);
    // In the log, -1 stands for a missing percentage.
    qCInfo(lcUsage, "usage: 5h %lld 7d %lld fable %lld", static_cast<long long>(figures.session.value_or(-1)),
           static_cast<long long>(figures.weekly.value_or(-1)), static_cast<long long>(figures.fable.value_or(-1)));
    return Result::ok(figures);
}

QFuture<std::optional<QString>> UsageService::readKeychainToken()
{
    return m_loginFile.read().then(mainThreadContext(), whileAlive(this, [](const std::optional<QString>& text) -> std::optional<QString> {
        if (!text) {
            qCCritical(lcUsage, "usage: .credentials.json nicht lesbar");
            return std::nullopt;
        }
        const auto oauth = oauthObject(*text);
        const QJsonValue token = oauth ? oauth->value(QStringLiteral("accessToken")) : QJsonValue();
        // An empty token is treated like a missing one, so no request carries an empty bearer.
        if (!token.isString() || token.toString().isEmpty()) {
            qCCritical(lcUsage, "usage: .credentials.json ohne accessToken");
            return std::nullopt;
        }
        return token.toString();
    }));
}

Usage UsageService::parseUsage(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return Usage::empty;
    const QJsonObject reply = document.object();
    Usage usage;
    const QJsonValue limits = reply.value(QStringLiteral("limits"));
    if (limits.isArray())
        readLimits(limits.toArray(), usage);
    // Has to run second, because it looks at what `limits` left open.
    readOlderForm(reply, usage);
    return usage;
}

std::optional<double> UsageService::parseRetryAfter(const QByteArray& value)
{
    const char* first = value.constData();
    const char* last = first + value.size();
    double seconds = 0;
    const auto [end, error] = std::from_chars(first, last, seconds);
    // The whole value must be a number: "120" gives 120, while "120 s" or an HTTP date gives
    // nothing, and `measure` then doubles the previous delay instead. `from_chars` also accepts
    // "inf" and "nan", which the finite check removes.
    if (value.isEmpty() || error != std::errc() || end != last || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    return seconds;
}

}  // namespace quenmar
