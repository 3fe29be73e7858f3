#include "platform/LimitedReply.h"

#include "platform/CurlHandle.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"
#include "platform/TransferEngine.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace quenmar {

namespace {

using Steady = std::chrono::steady_clock;

constexpr int redirectLimit = 10;
// Where a request sets its deadline.
constexpr auto deadlineAttribute = QNetworkRequest::User;

// Where an answer goes: a child of the caller's `home`, so it goes with it.
// The queued call that hands the answer over holds only a pointer to it: Qt
// deletes the calls still queued at exit while it holds its event queue's
// lock, and what such a call owned (a promise, whose end runs the
// continuations, which post events) would wait on that lock for ever.
class Receiver final : public QObject {
public:
    Receiver(QObject& home, std::function<void(LimitedBody)> done) : QObject(&home), done(std::move(done)) {}

    std::function<void(LimitedBody)> done;
};

// One exchange, possibly over several redirects, each hop a transfer of the
// engine.
struct Exchange {
    QUrl origin;
    QList<QByteArray> headerLines;
    std::chrono::milliseconds idle{30'000};
    Steady::time_point deadline;
    qint64 limit = 0;
    bool follow = false;
    TransferCancel cancel;
    QObject* target = nullptr;
    QPointer<Receiver> receiver;

    // Of the hop under way.
    QUrl url;
    QByteArray verb;
    QByteArray body;
    CurlList headers;
    LimitedBody result;
    bool discardBody = false;  // a redirect's own body
    int hops = 0;

    bool redirecting() const
    {
        const int status = result.status.value_or(0);
        return follow && (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
               result.headers.contains("location");
    }
};

size_t onHeader(char* data, size_t, size_t size, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after "100 Continue" too): its own status and headers.
        const QList<QByteArray> words = line.split(' ');
        exchange.result.status = words.value(1).toInt();
        exchange.result.headers.clear();
        return size;
    }
    if (line.isEmpty()) {
        exchange.discardBody = exchange.redirecting();
        const qint64 declared = exchange.result.headers.value("content-length", "-1").toLongLong();
        if (!exchange.discardBody && declared > exchange.limit) {
            exchange.result.overLimit = true;
            return 0;
        }
        return size;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        exchange.result.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    return size;
}

size_t onData(char* data, size_t, size_t size, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    if (exchange.discardBody)
        return size;
    QByteArray& bytes = exchange.result.bytes;
    // Room for all the limit allows, taken once (its pages only as they are
    // written): grown step by step, the buffer would be copied, holding half
    // as much again or more for a moment.
    if (bytes.capacity() == 0)
        bytes.reserve(exchange.limit + 1);
    // One byte beyond the limit is enough to know.
    bytes.append(data, std::min<qsizetype>(static_cast<qsizetype>(size), exchange.limit + 1 - bytes.size()));
    if (bytes.size() <= exchange.limit)
        return size;
    bytes.truncate(exchange.limit);
    exchange.result.overLimit = true;
    return 0;
}

// The handle for the hop to `exchange.url`.
CurlEasy hopHandle(Exchange& exchange)
{
    CurlEasy easy = httpOnlyHandle();
    exchange.headers.reset();
    for (const QByteArray& line : exchange.headerLines)
        exchange.headers.reset(curl_slist_append(exchange.headers.release(), line.constData()));
    exchange.result = {};
    exchange.discardBody = false;
    const QByteArray address = exchange.url.toEncoded();
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, address.constData());
    // Redirects only as judged here.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, exchange.headers.get());
    if (exchange.verb == "GET" && exchange.body.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        if (exchange.verb != "POST")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, exchange.verb.constData());
        if (!exchange.body.isEmpty() || exchange.verb == "POST") {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(exchange.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, exchange.body.constData());
        }
    }
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 64L * 1024);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &exchange);
    return easy;
}

void noteFailure(LimitedBody& result, CURLcode code, const QUrl& url, bool timedOut)
{
    result.error = timedOut ? QNetworkReply::TimeoutError : networkErrorOfCurl(code);
    // curl describes its failures in English only: its number says enough.
    result.errorText = localized("Netzwerkfehler (curl %1)").arg(static_cast<int>(code));
    result.host = url.host(QUrl::FullyEncoded);
}

// Hands the outcome (nothing when the exchange was given up) to the caller's
// thread, where its receiver is let go either way.
void deliver(const std::shared_ptr<Exchange>& exchange, std::optional<LimitedBody> result)
{
    QMetaObject::invokeMethod(
        exchange->target,
        [cancel = exchange->cancel, receiver = exchange->receiver, result = std::move(result)]() mutable {
            if (!receiver)
                return;
            const std::function<void(LimitedBody)> done = std::move(receiver->done);
            delete receiver.data();
            if (result && !*cancel)
                done(std::move(*result));
        },
        Qt::QueuedConnection);
}

void startHop(const std::shared_ptr<Exchange>& exchange);

// After a hop: the answer, a failure, or the next hop.
void hopEnded(const std::shared_ptr<Exchange>& exchange, CURLcode code, TransferCut cut)
{
    if (cut == TransferCut::givenUp || *exchange->cancel)
        return deliver(exchange, std::nullopt);
    LimitedBody& result = exchange->result;
    if (result.overLimit)
        return deliver(exchange, std::move(result));
    if (code != CURLE_OK) {
        noteFailure(result, code, exchange->url, cut != TransferCut::none);
        return deliver(exchange, std::move(result));
    }
    if (!exchange->redirecting())
        return deliver(exchange, std::move(result));
    const QUrl target = exchange->url.resolved(QUrl::fromEncoded(result.headers.value("location")));
    if (!redirectAllowed(exchange->origin, target)) {
        result.refusedRedirect = localized("Weiterleitung nach „%1“ abgelehnt: nur https oder http auf dieser Maschine")
                                     .arg(target.toDisplayString());
        return deliver(exchange, std::move(result));
    }
    if (++exchange->hops == redirectLimit) {
        result.status.reset();
        result.error = QNetworkReply::TooManyRedirectsError;
        result.errorText = localized("Zu viele Weiterleitungen");
        result.host = target.host(QUrl::FullyEncoded);
        return deliver(exchange, std::move(result));
    }
    // As browsers do: a 303, or a 301/302 after a POST, asks again with GET.
    const int status = *result.status;
    if (status == 303 || ((status == 301 || status == 302) && exchange->verb == "POST")) {
        exchange->verb = "GET";
        exchange->body.clear();
    }
    exchange->url = target;
    startHop(exchange);
}

void startHop(const std::shared_ptr<Exchange>& exchange)
{
    TransferEngine::Transfer transfer;
    transfer.easy = hopHandle(*exchange);
    transfer.silence = exchange->idle;
    transfer.deadline = exchange->deadline;
    transfer.givenUp = [cancel = exchange->cancel] { return cancel->load(); };
    transfer.ended = [exchange](CURLcode code, TransferCut cut) { hopEnded(exchange, code, cut); };
    TransferEngine::shared().start(std::move(transfer));
}

}  // namespace

QNetworkReply::NetworkError networkErrorOfCurl(int code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return QNetworkReply::ConnectionRefusedError;
    case CURLE_COULDNT_RESOLVE_HOST:
        return QNetworkReply::HostNotFoundError;
    case CURLE_OPERATION_TIMEDOUT:
        return QNetworkReply::TimeoutError;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QNetworkReply::RemoteHostClosedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

void setTransferDeadline(QNetworkRequest& request, std::chrono::milliseconds deadline)
{
    request.setAttribute(deadlineAttribute, QVariant::fromValue<qint64>(deadline.count()));
}

std::chrono::milliseconds transferDeadline(const QNetworkRequest& request)
{
    const QVariant set = request.attribute(deadlineAttribute);
    if (set.isValid())
        return std::chrono::milliseconds(set.toLongLong());
    return std::max(TransferDeadline::exchange, std::chrono::milliseconds(2 * qint64(request.transferTimeout())));
}

TransferCancel sendLimited(QObject& home, const QNetworkRequest& request, const QByteArray& verb,
                           const QByteArray& body, qint64 limit, std::function<void(LimitedBody)> done)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->origin = request.url();
    exchange->url = request.url();
    exchange->verb = verb;
    exchange->body = body;
    for (const QByteArray& name : request.rawHeaderList())
        exchange->headerLines.append(name + ": " + request.rawHeader(name));
    const QVariant type = request.header(QNetworkRequest::ContentTypeHeader);
    if (type.isValid())
        exchange->headerLines.append("Content-Type: " + type.toByteArray());
    if (request.transferTimeout() > 0)
        exchange->idle = std::chrono::milliseconds(request.transferTimeout());
    exchange->deadline = Steady::now() + transferDeadline(request);
    exchange->limit = limit;
    const QVariant policy = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    exchange->follow = !policy.isValid() || policy.toInt() != QNetworkRequest::ManualRedirectPolicy;
    exchange->cancel = std::make_shared<std::atomic<bool>>(false);
    // The answer is handed over on the main thread, where the receiver is
    // checked before it is used; another thread's `home` takes it itself.
    exchange->target = home.thread() == QCoreApplication::instance()->thread() ? mainThreadContext() : &home;
    exchange->receiver = new Receiver(home, std::move(done));
    startHop(exchange);
    return exchange->cancel;
}

bool onThisMachine(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool redirectAllowed(const QUrl& origin, const QUrl& target)
{
    if (!target.isValid() || target.host().isEmpty())
        return false;
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1StringView("https"))
        return true;
    return scheme == QLatin1StringView("http") && onThisMachine(target) && onThisMachine(origin);
}

QString byteLimitText(qint64 bytes)
{
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return localized("%1 Bytes").arg(bytes);
}

QString overLimitText(qint64 limit)
{
    return localized("Antwort zu groß (über %1)").arg(byteLimitText(limit));
}

}  // namespace quenmar
