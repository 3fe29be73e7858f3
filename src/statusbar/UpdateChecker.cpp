/*
 * Fetches a release manifest, checks it field by field and announces it when its version is above
 * the running one. In the loop opened by start, check sends the request, decodeManifest validates
 * the body and take updates the notice; the wait for the next round begins once the check has
 * finished. m_generation ties each loop to the start that made it, and m_running lets calls made
 * during a request share it.
 */
#include "statusbar/UpdateChecker.h"

#include "platform/ClockTimer.h"
#include "accounts/HttpExchange.h"
#include "model/Settings.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"
#include "sessions/ClaudeCLI.h"
#include "ui/ProductWeb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrl>

namespace quenmar {

namespace {

void logFailure(const QString& description)
{
    qCCritical(lcUpdate).noquote() << QStringLiteral("update check: %1").arg(description);
}

Result<QString> requiredText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    // A missing key is undefined, while a JSON null is a value and fails the text check below.
    if (value.isUndefined())
        return failure(std::string("Schlüssel „") + key + "“ fehlt");
    if (!value.isString())
        return failure(std::string("Schlüssel „") + key + "“ ist kein Text");
    return value.toString();
}

Result<QStringList> requiredNotes(const QJsonObject& object)
{
    const QJsonValue value = object.value(QLatin1StringView("notes"));
    if (value.isUndefined())
        return failure("Schlüssel „notes“ fehlt");
    if (!value.isArray())
        return failure("Schlüssel „notes“ ist keine Liste");
    QStringList notes;
    for (const QJsonValue& note : value.toArray()) {
        if (!note.isString())
            return failure("Schlüssel „notes“ enthält etwas anderes als Text");
        notes.append(note.toString());
    }
    // An empty list passes; a missing key, another type or an element that isn't text fails.
    return notes;
}

bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1StringView("https") && !url.host().isEmpty();
}

}  // namespace

UpdateChecker::UpdateChecker(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

Result<UpdateManifest> UpdateChecker::decodeManifest(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return failure("Manifest ist kein JSON: " + error.errorString().toStdString());
    if (!document.isObject())
        return failure("Manifest ist kein JSON-Objekt");
    const QJsonObject object = document.object();
    const auto version = requiredText(object, "version");
    if (!version)
        return std::unexpected(version.error());
    const auto url = requiredText(object, "url");
    if (!url)
        return std::unexpected(url.error());
    const auto sha256 = requiredText(object, "sha256");
    if (!sha256)
        return std::unexpected(sha256.error());
    const auto notes = requiredNotes(object);
    if (!notes)
        return std::unexpected(notes.error());
    if (!isWebAddress(*url))
        return failure("Manifest-Adresse ist keine https-Adresse: " + url->left(200).toStdString());
    return UpdateManifest{*version, *url, *sha256, *notes};
}

bool UpdateChecker::isNewer(const QString& remote, const QString& current)
{
    const auto remoteVersion = parseVersion(remote);
    const auto currentVersion = parseVersion(current);
    return remoteVersion && currentVersion && *remoteVersion > *currentVersion;
}

void UpdateChecker::start(double interval)
{
    // A new number retires the previous loop: if loop 1 is asleep when this makes the number 2, it
    // wakes, sees the mismatch and ends.
    loop(++m_generation, interval);
}

// A request already under way isn't cancelled; its answer still reaches take, but the loop sends
// no more.
void UpdateChecker::stop() { ++m_generation; }

void UpdateChecker::loop(quint64 generation, double interval)
{
    if (generation != m_generation)
        return;
    check().then(mainThreadContext(), whileAlive(this, [this, generation, interval] {
        // stop or start may have been called while the request ran, so the number is tested again
        // before the wait.
        if (generation != m_generation)
            return;
        ClockTimer::sleep(m_clock, std::chrono::duration<double>(interval), this)
            .then(mainThreadContext(), whileAlive(this, [=, this] { loop(generation, interval); }));
    }));
}

QFuture<void> UpdateChecker::check()
{
    // The loop goes on while checks are switched off, as the ready future leads straight to the
    // next wait. Switching them on takes effect at the next round without a new start.
    if (!Settings::checkForUpdates())
        return QtFuture::makeReadyFuture();
    // A default-constructed QFuture counts as finished, so the first call gets past this.
    if (!m_running.isFinished())
        return m_running;
    QNetworkRequest request{QUrl(ProductWeb::updateManifestURL())};
    // Bound to the checker: the answer is dropped when it is gone.
    m_running = HttpExchange::send(request, "GET", {}, requestTimeout, ReplyLimit::object).then(mainThreadContext(), whileAlive(this, [this](const HttpReply& reply) {
        if (reply.transportError) {
            logFailure(*reply.transportError);
            return;
        }
        auto manifest = decodeManifest(reply.body);
        if (!manifest) {
            logFailure(QString::fromStdString(manifest.error().message));
            return;
        }
        take(*manifest);
    }));
    return m_running;
}

void UpdateChecker::take(const UpdateManifest& manifest)
{
    std::optional<UpdateManifest> candidate;
    if (isNewer(manifest.version, Settings::appVersion()))
        candidate = manifest;
    // Whole manifests are compared, so changed notes for the same version are announced too. A
    // manifest that is no longer newer gives an empty candidate and withdraws the notice.
    if (candidate == available)
        return;
    available = candidate;
    if (onChange)
        onChange(available);
}

}  // namespace quenmar
