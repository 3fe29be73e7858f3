/*
 * Searches a GitHub-style catalogue for extension repositories and installs a chosen one from its
 * tarball. search sends the query and decodes the hits; install chains the download to
 * installTarball on another thread. installTarball checks the archive, unpacks it into a temporary
 * folder, has secureExtracted choose the folder name and strip write permission, and lets
 * moveIntoPlace swap the result into the extensions folder. Steps report through Outcome, and a
 * failed one ends the installation with its InstallError.
 */
#include "extensionviews/GitHubExtensions.h"

#include "accounts/HttpExchange.h"
#include "extensionviews/ArchiveCheck.h"
#include "extensionviews/FolderMove.h"
#include "extensions/ExtensionDiscovery.h"
#include "model/NetworkFailure.h"
#include "model/SettingsDefaults.h"
#include "platform/Localized.h"
#include "platform/ProcessRunner.h"
#include "platform/RegularFile.h"
#include "platform/LocalizedSystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QPromise>
#include <QUuid>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace quenmar::GitHubExtensions {

namespace {

const QString topic = QStringLiteral("topic:quenmar-extension");
const QString manifestFile = QStringLiteral("quenmar.json");

std::unexpected<InstallError> fail(InstallError::Kind kind)
{
    return std::unexpected(InstallError{kind, {}});
}

std::unexpected<InstallError> failWith(const QString& message)
{
    return std::unexpected(InstallError{InstallError::Kind::system, message});
}

// Reads errno, so it has to be called directly after the system call that failed.
QString systemReason()
{
    return localizedSystemError(errno);
}

void setCatalogHeaders(QNetworkRequest& request)
{
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setRawHeader("User-Agent", "Quenmar");
}

// Owner and repository names end up as path segments of an address and as
// an origin text; the service never sends these, so a hit that does is no
// hit.
bool usableSegment(const QString& name)
{
    return !name.isEmpty() && name != u'.' && name != QStringLiteral("..") && !name.contains(u'/');
}

// The page is opened with the desktop's opener, which would also start
// other schemes' handlers.
bool usablePage(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1StringView("https") || scheme == QLatin1StringView("http")) &&
           !url.host().isEmpty();
}

// Encodes a slash or blank as well, so the name stays a single segment: "a b" becomes "a%20b".
QString pathSegment(const QString& name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// The topic term is put in front of the user's words, so an empty query lists the whole topic.
// Runs of blanks collapse: "dark  theme" gives q=topic%3Aquenmar-extension%20dark%20theme,
// followed by the sort order and page size.
QUrl searchAddress(const QString& base, const QString& query)
{
    QStringList terms{topic};
    terms += query.split(u' ', Qt::SkipEmptyParts);
    QUrl address = HttpExchange::join(base, QStringLiteral("/search/repositories"));
    // Percent-encoded by hand: a plain "+" in a word would reach the service as a blank.
    address.setQuery(QStringLiteral("q=") + pathSegment(terms.join(u' ')) + QStringLiteral("&sort=stars&per_page=20"),
                     QUrl::StrictMode);
    return address;
}

// Owner "ann" and repository "clock" give /repos/ann/clock/tarball below the base. The names are
// checked again here because install accepts any RemoteExtension, not just one that
// decodeSearchAnswer let through.
std::optional<QUrl> tarballAddress(const QString& base, const RemoteExtension& hit)
{
    if (!usableSegment(hit.owner) || !usableSegment(hit.repo))
        return std::nullopt;
    return HttpExchange::join(base, QStringLiteral("/repos/") + pathSegment(hit.owner) + u'/' +
                                        pathSegment(hit.repo) + QStringLiteral("/tarball"));
}

// JSON numbers arrive as doubles, which hold whole numbers exactly up to about 9.007e15; the limit
// stays below that, so the cast is exact. 12 passes, while 12.5 and 1e16 give nothing.
std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// One item of the answer; nothing when a required key is missing or of
// another kind, which voids the whole answer.
std::optional<RemoteExtension> decodeItem(const QJsonValue& value)
{
    const QJsonObject item = value.toObject();
    const QJsonValue name = item.value(QLatin1StringView("name"));
    const QJsonValue page = item.value(QLatin1StringView("html_url"));
    const QJsonValue description = item.value(QLatin1StringView("description"));
    const QJsonValue login = item.value(QLatin1StringView("owner")).toObject().value(QLatin1StringView("login"));
    const auto stars = integer(item.value(QLatin1StringView("stargazers_count")));
    // A repository may have no description: null or a missing key is accepted and becomes an empty
    // text, while a number or object voids the item.
    const bool describedOrNot = description.isString() || description.isNull() || description.isUndefined();
    if (!value.isObject() || !name.isString() || !page.isString() || !login.isString() || !stars || !describedOrNot)
        return std::nullopt;
    return RemoteExtension{login.toString(), name.toString(), description.toString(), *stars,
                           QUrl(page.toString(), QUrl::StrictMode)};
}

// A body that is not JSON or has no "items" array gives an empty list, not an error. A malformed
// item empties the whole list, whereas a well-formed one with an unusable page or name is dropped
// alone.
QList<RemoteExtension> decodeSearchAnswer(const QByteArray& body)
{
    const QJsonValue items = QJsonDocument::fromJson(body).object().value(QLatin1StringView("items"));
    if (!items.isArray())
        return {};
    QList<RemoteExtension> hits;
    for (const QJsonValue& value : items.toArray()) {
        auto hit = decodeItem(value);
        if (!hit)
            return {};
        if (usablePage(hit->htmlURL) && usableSegment(hit->owner) && usableSegment(hit->repo))
            hits.append(std::move(*hit));
    }
    return hits;
}

// One sender per thread, because a QObject belongs to the thread that created it and a download
// has to start from its own.
QObject& downloads()
{
    // Never destroyed: it would outlive the application object at exit.
    thread_local auto* instance = new QObject;
    return *instance;
}

// A download's outcome: the body only with status 200, whole and within
// `largestTarball`.
Outcome<QByteArray> tarballOutcome(LimitedBody read)
{
    // The order decides which reason is reported. A refused redirect comes first, whatever status
    // came with it, and a missing status means that no answer arrived.
    if (read.refusedRedirect)
        return failWith(*read.refusedRedirect);
    if (!read.status)
        return failWith(networkFailureText(read));
    // Tested before the size, so an oversized error page counts as a failed download and not as a
    // too large extension.
    if (*read.status != 200)
        return fail(InstallError::Kind::download);
    if (read.overLimit)
        return fail(InstallError::Kind::tooLarge);
    // A body cut off before its declared end is no tarball.
    if (read.error != QNetworkReply::NoError)
        return failWith(networkFailureText(read));
    return std::move(read.bytes);
}

QString unsafeTarget()
{
    return localized("Unsicheres Ziel: nur https oder http auf dieser Maschine");
}

// An error in the result is separate from the tool's exit status; callers that care about the
// status have to check it themselves.
Result<ProcessResult> runTool(const QString& executable, const QStringList& arguments)
{
    return runProcessWithTimeout(
        ProcessRequest{executable, arguments, std::nullopt, std::nullopt, toolLimit, StderrMode::merge, {}});
}

// The manifest's "name" when it is a non-empty text, else `repo`. The
// archive is the publisher's: its manifest may be a link to a device or a
// FIFO as well as a file.
QString chosenName(const QString& manifestPath, const QString& repo)
{
    const auto bytes = readRegularFile(manifestPath, manifestSizeLimit);
    // An unreadable manifest does not stop the installation here; the repository's name is used,
    // just as for one that is not JSON or has no usable "name".
    if (!bytes)
        return repo;
    const QJsonValue name = QJsonDocument::fromJson(*bytes).object().value(QLatin1StringView("name"));
    return name.isString() && !name.toString().isEmpty() ? name.toString() : repo;
}

// Keeps ASCII letters, digits, dot, underscore and hyphen, then drops leading dots: "..My Clock/2"
// becomes "MyClock2". The result is thus never "..", a path or a hidden name, but it may be empty,
// which secureExtracted refuses.
QString safeFolderName(const QString& name)
{
    QString safe;
    for (const QChar c : name) {
        const char16_t code = c.unicode();
        const bool asciiAlnum = (code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
                                (code >= u'0' && code <= u'9');
        if (asciiAlnum || code == u'.' || code == u'_' || code == u'-')
            safe += c;
    }
    while (safe.startsWith(u'.'))
        safe.remove(0, 1);
    return safe;
}

// The folder of one installation, removed on every way out.
struct TemporaryFolder {
    explicit TemporaryFolder(QString folder) : path(std::move(folder)) {}
    // A copy would delete the folder in its destructor while the original still works in it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    QString path;
    ~TemporaryFolder() { removeFolderTree(path); }
};

// mkdir fails on an existing path, so success means that the folder is new and was made by this
// call.
Outcome<QString> makeFolder(const QString& path, mode_t mode)
{
    if (::mkdir(QFile::encodeName(path).constData(), mode) != 0)
        return std::unexpected(fileError("„%1“ ließ sich nicht anlegen: %2", path, systemReason()));
    return path;
}

Outcome<void> writeArchive(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // NewOnly refuses an existing file. The flush forces buffered bytes out here, so a full disk
    // is reported now and not lost when the file closes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return std::unexpected(fileError("„%1“ ließ sich nicht schreiben: %2", path, localizedSystemError(file.errorString())));
    return {};
}

// Dropping the first path component removes the single folder that wraps such a tarball:
// "wrap/quenmar.json" lands as quenmar.json directly in `folder`, where secureExtracted looks for
// it.
Outcome<void> unpack(const QString& archive, const QString& folder, const Tools& tools)
{
    // As root, tar would otherwise keep the archive's owners and
    // set-user-id bits, and the owner check would refuse the extension.
    const auto result = runTool(tools.tar, {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), folder,
                                            QStringLiteral("--strip-components"), QStringLiteral("1"),
                                            QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions")});
    // A tool that could not be run to its end reports its own message; one that ran and exited
    // with another status than 0 counts as a failed extraction.
    if (!result)
        return failWith(QString::fromStdString(result.error().message));
    if (result->status != 0)
        return fail(InstallError::Kind::extract);
    return {};
}

// lstat does not follow links, so a dangling link still counts as occupying the name.
bool existsOrLinks(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

}  // namespace

// The stored setting wins only when it is a text with more than blanks in it; otherwise the
// default applies. It is read at each call, so a change takes effect with the next search or
// installation.
QString catalogAPI()
{
    const QVariant stored = quenmarSettingsDefaults().value(QString::fromLatin1(catalogAPIKey));
    if (stored.typeId() == QMetaType::QString && !stored.toString().trimmed().isEmpty())
        return stored.toString().trimmed();
    return QString::fromLatin1(defaultCatalogAPI);
}

QFuture<Outcome<QList<RemoteExtension>>> search(const QString& query)
{
    QNetworkRequest request(searchAddress(catalogAPI(), query));
    setCatalogHeaders(request);
    return HttpExchange::send(request, "GET", {}, requestLimit, ReplyLimit::list)
        .then([](const HttpReply& reply) -> Outcome<QList<RemoteExtension>> {
            // A transport failure is checked first, since without an answer the status says
            // nothing and the more precise message would be lost.
            if (reply.transportError)
                return failWith(*reply.transportError);
            if (reply.status != 200)
                return fail(InstallError::Kind::download);
            return decodeSearchAnswer(reply.body);
        });
}

QFuture<Outcome<QByteArray>> downloadTarball(const QUrl& address)
{
    // Refused before a request is made; the caller still gets a finished future and needs no
    // second error path.
    if (!HttpExchange::safeTarget(address))
        return QtFuture::makeReadyFuture<Outcome<QByteArray>>(failWith(unsafeTarget()));
    QNetworkRequest request(address);
    setCatalogHeaders(request);
    // Qt's transfer timeout counts time without progress, so a slow but steady download never
    // trips it. The deadline set next is a separate setting.
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(requestLimit).count()));
    setTransferDeadline(request, TransferDeadline::download);
    // QPromise cannot be copied and has to live until the callback runs, long after this function
    // returned, hence the shared pointer. The result must be added before finish, or the future
    // would end without one.
    auto promise = std::make_shared<QPromise<Outcome<QByteArray>>>();
    promise->start();
    QFuture<Outcome<QByteArray>> future = promise->future();
    sendLimited(downloads(), request, "GET", {}, largestTarball, [promise](LimitedBody read) {
        promise->addResult(tarballOutcome(std::move(read)));
        promise->finish();
    });
    return future;
}

QFuture<Outcome<Installed>> install(const RemoteExtension& hit, const QString& extensionsFolder,
                                    const Origins& origins)
{
    const auto address = tarballAddress(catalogAPI(), hit);
    if (!address)
        return QtFuture::makeReadyFuture<Outcome<Installed>>(fail(InstallError::Kind::download));
    // Checking and unpacking block, so they run on another thread than the one delivering the
    // download. The lambda holds copies, so `origins` is the state at the time of the call; later
    // changes are not seen.
    return downloadTarball(*address).then(
        QtFuture::Launch::Async, [hit, extensionsFolder, origins](const Outcome<QByteArray>& tarball) -> Outcome<Installed> {
            if (!tarball)
                return std::unexpected(tarball.error());
            return installTarball(*tarball, hit, extensionsFolder, origins);
        });
}

Outcome<Installed> installTarball(const QByteArray& tarball, const RemoteExtension& hit,
                                  const QString& extensionsFolder, const Origins& origins, const Tools& tools)
{
    // tar's own listing cannot be read back safely (names may hold line
    // ends), so the members are read here before anything is unpacked.
    if (auto checked = checkArchive(tarball); !checked)
        return std::unexpected(checked.error());
    // The random name keeps parallel installations apart, and mode 0700 keeps other users out
    // while the archive is unpacked.
    const QString root = QDir::tempPath() + QStringLiteral("/quenmar-install-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (auto made = makeFolder(root, 0700); !made)
        return std::unexpected(made.error());
    // Created only after makeFolder succeeded, so a folder that was there before is never deleted.
    // From here on, each return clears the archive and whatever was unpacked.
    const TemporaryFolder temporary{root};
    // The files get a subfolder of their own, so the archive beside it does not move into the
    // extensions folder with them.
    const QString unpacked = root + QStringLiteral("/x");
    const QString archive = root + QStringLiteral("/src.tar.gz");
    if (auto made = makeFolder(unpacked, 0755); !made)
        return std::unexpected(made.error());
    if (auto written = writeArchive(archive, tarball); !written)
        return std::unexpected(written.error());
    if (auto unpackedOk = unpack(archive, unpacked, tools); !unpackedOk)
        return std::unexpected(unpackedOk.error());
    const auto name = secureExtracted(unpacked, hit.repo, tools);
    if (!name)
        return std::unexpected(name.error());
    const auto replaced = moveIntoPlace(unpacked, extensionsFolder, *name, hit.id(), origins);
    if (!replaced)
        return std::unexpected(replaced.error());
    return Installed{*name, *replaced};
}

// Returns the folder name to install under. Without a manifest the archive is no extension and
// ends as Kind::empty. The same happens when no character of the chosen name survives; the
// repository's name is not tried a second time.
Outcome<QString> secureExtracted(const QString& unpacked, const QString& repo, const Tools& tools)
{
    const QString manifest = unpacked + u'/' + manifestFile;
    if (!QFileInfo::exists(manifest))
        return fail(InstallError::Kind::empty);
    const QString name = safeFolderName(chosenName(manifest, repo));
    if (name.isEmpty())
        return fail(InstallError::Kind::empty);
    // Whatever chmod cannot change is found by the owner check at discovery.
    if (auto result = runTool(tools.chmod, {QStringLiteral("-R"), QStringLiteral("go-w"), unpacked}); !result)
        return failWith(QString::fromStdString(result.error().message));
    return name;
}

// Works in steps that keep the old copy until the new one stands: unpacked to staged, target to
// kept, staged to target, then kept is deleted. A copy between file systems falls into the first
// step, so the target is not touched during the slow part. Returns whether an earlier copy was
// replaced.
Outcome<bool> moveIntoPlace(const QString& unpacked, const QString& extensionsFolder, const QString& name,
                            const QString& origin, const Origins& origins)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(extensionsFolder).toStdString(), error);
    if (error)
        return std::unexpected(
            fileError("„%1“ ließ sich nicht anlegen: %2", extensionsFolder, localizedSystemError(error)));
    const QString target = extensionsFolder + u'/' + name;
    const bool replacing = existsOrLinks(target);
    // An existing folder is replaced only if it is recorded as coming from the same origin. With
    // "clock" installed from ann/clock, bob/clock ends as occupied and leaves the folder alone.
    if (replacing && origins.value(name) != origin)
        return std::unexpected(InstallError{InstallError::Kind::occupied, name});

    // Hidden names, which discovery skips, until the new copy is in place.
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString staged = extensionsFolder + QStringLiteral("/.quenmar-new-") + mark;
    const QString kept = extensionsFolder + QStringLiteral("/.quenmar-old-") + mark;
    if (auto moved = moveFolder(unpacked, staged); !moved)
        return std::unexpected(moved.error());
    if (replacing) {
        // If the old copy cannot be set aside it is still in place, so only the staged copy needs
        // clearing.
        if (auto aside = moveFolder(target, kept); !aside) {
            removeFolderTree(staged);
            return std::unexpected(aside.error());
        }
    }
    // On failure the old copy goes back to its name, so a failed update leaves the previous
    // version installed. The outcome of that move is dropped because the caller needs the first
    // error.
    if (auto placed = moveFolder(staged, target); !placed) {
        if (replacing)
            (void)moveFolder(kept, target);
        removeFolderTree(staged);
        return std::unexpected(placed.error());
    }
    // Deleted last, once nothing can call for the old copy any more. Anything that cannot be
    // removed stays under a hidden name, which discovery skips.
    if (replacing)
        removeFolderTree(kept);
    return replacing;
}

}  // namespace quenmar::GitHubExtensions
