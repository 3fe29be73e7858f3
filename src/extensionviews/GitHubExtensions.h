#pragma once

#include "extensionviews/InstallError.h"
#include "extensionviews/RemoteExtension.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>

// The extension catalogue: public GitHub repositories with the topic
// quenmar-extension, found by a search and installed from their tarballs.
// Both operations start on the main thread and finish off it; they keep no
// state between calls, so several may run at once.
namespace quenmar::GitHubExtensions {

// The REST API's base address; https, or http on this machine.
inline constexpr auto catalogAPIKey = "extensions.catalogAPI";
inline constexpr auto defaultCatalogAPI = "https://api.github.com/";
inline constexpr qint64 largestTarball = 26'214'400;
inline constexpr std::chrono::seconds requestLimit{60};
inline constexpr double toolLimit = 60;  // seconds

template <class T>
using Outcome = std::expected<T, InstallError>;
// Installed folder name → "owner/repo" of the repository it came from.
using Origins = QMap<QString, QString>;

struct Installed {
    QString name;
    // An earlier copy from the same repository was replaced. Otherwise the
    // name may still be switched on from an extension deleted by hand, and
    // the caller switches it off so that strange code does not start unasked.
    bool updated = false;
    bool operator==(const Installed&) const = default;
};

// The programs an installation runs.
struct Tools {
    QString tar = QStringLiteral("/usr/bin/tar");
    QString chmod = QStringLiteral("/bin/chmod");
};

// The current profile's "extensions.catalogAPI", else the default.
QString catalogAPI();

// The hits for the user's words, in the service's order. A transport failure
// gives its message, any status but 200 `download`; an answer that does not
// decode gives no hits.
QFuture<Outcome<QList<RemoteExtension>>> search(const QString& query);

// Downloads the hit's tarball and installs it into `extensionsFolder`.
QFuture<Outcome<Installed>> install(const RemoteExtension& hit, const QString& extensionsFolder,
                                    const Origins& origins);

// The steps of `install`.

// The body at `address`, following redirects to https, or to http on this
// machine when `address` is there too; refused beyond `largestTarball`
// bytes, whether declared or counted on arrival.
QFuture<Outcome<QByteArray>> downloadTarball(const QUrl& address);

// Checks, unpacks, protects and places a downloaded tarball. Blocks: for a
// pool thread only.
Outcome<Installed> installTarball(const QByteArray& tarball, const RemoteExtension& hit,
                                  const QString& extensionsFolder, const Origins& origins,
                                  const Tools& tools = {});

// The folder name for the unpacked extension in `unpacked` (its manifest's
// "name", else `repo`, reduced to a safe file name), after taking group and
// other write permission from everything in it.
Outcome<QString> secureExtracted(const QString& unpacked, const QString& repo, const Tools& tools = {});

// Moves `unpacked` into `extensionsFolder` as `name`, replacing only a copy
// recorded as coming from `origin`; the old copy waits under a hidden name
// until the new one is in place. Answers whether a copy was replaced.
Outcome<bool> moveIntoPlace(const QString& unpacked, const QString& extensionsFolder, const QString& name,
                            const QString& origin, const Origins& origins);

}  // namespace quenmar::GitHubExtensions
