/*
 * Lists the extension folders, reads each manifest and works out whether something keeps the
 * extension from running. Discovery passes each manifest to the validation and stores the result
 * beside it as the problem; a manifest refused for its size or kind becomes the problem itself and
 * skips validation. The validation returns at its first failure. Its ownership check covers the
 * Lua files found by the same walk that the manager uses to notice changes.
 */
#include "extensions/ExtensionDiscovery.h"

#include "model/TextCompare.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <expected>
#include <filesystem>

namespace quenmar {

namespace {

const QString manifestFile = QStringLiteral("quenmar.json");

bool composedLess(const QString& a, const QString& b)
{
    // UTF-16 order differs from scalar order above the surrogates, so the
    // comparison runs on code points.
    return std::ranges::lexicographical_compare(canonicalText(a).toUcs4(), canonicalText(b).toUcs4());
}

// The folder is the user's and watched while the application runs: the
// manifest may be anything by the time it is read.
std::expected<std::optional<ExtensionManifest>, DeferredText> readManifest(const QString& dir)
{
    const QString path = dir + u'/' + manifestFile;
    const auto bytes = readRegularFile(path, manifestSizeLimit);
    if (bytes)
        return ExtensionManifest::decode(*bytes);
    // Both cases become an empty manifest, which the validation reports with one common text; the
    // other refusals are logged and keep a text of their own.
    if (bytes.error() == FileRefusal::missing || bytes.error() == FileRefusal::unreadable)
        return std::nullopt;
    qCWarning(lcExtensions).noquote()
        << localized("%1 übergangen: %2").arg(path, refusalText(bytes.error(), manifestSizeLimit));
    // The limit of 1 << 20 bytes, shifted right by 20, gives the 1 shown in the text.
    if (bytes.error() == FileRefusal::tooLarge)
        return std::unexpected(DeferredText::translated(QT_TR_NOOP("quenmar.json ist größer als %1 MiB"),
                                                        {QString::number(manifestSizeLimit >> 20)}));
    return std::unexpected(DeferredText::translated(QT_TR_NOOP("quenmar.json ist keine gewöhnliche Datei")));
}

// Whether the path belongs to this user and nobody else may write it.
bool ownedAndPrivate(const QString& path)
{
    struct stat status;
    // stat follows symbolic links, so a link is judged by its target; a path that cannot be
    // examined counts as not private.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Mode 0644 passes, 0664 fails on the group's write bit.
    return status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void collectLuaFiles(const std::filesystem::path& folder, QStringList& out)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.'))
            continue;
        if (entry.path().extension() == ".lua")
            out.append(QFile::decodeName(entry.path().c_str()));
        // Linked folders are not entered, so a link to a parent cannot make the recursion endless.
        // A linked .lua file is still listed above.
        if (entry.is_directory(error) && !entry.is_symlink(error))
            collectLuaFiles(entry.path(), out);
    }
}

}  // namespace

QList<FoundExtension> discoverExtensions(const QString& folder)
{
    QDir listing(folder);
    QStringList names = listing.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::NoSort);
    names.removeIf([](const QString& name) { return name.startsWith(u'.'); });
    std::ranges::sort(names, composedLess);

    QList<FoundExtension> found;
    for (const QString& name : names) {
        const QString dir = QDir::cleanPath(folder + u'/' + name);
        // The test follows links, so a link to a folder counts as a folder; plain files drop out
        // here.
        if (!QFileInfo(dir).isDir())
            continue;
        auto manifest = readManifest(dir);
        if (!manifest) {
            found.append(FoundExtension{name, dir, std::nullopt, manifest.error()});
            continue;
        }
        // Runs before the manifest is moved into the list entry on the next line.
        auto problem = validateExtension(name, dir, *manifest);
        found.append(FoundExtension{name, dir, std::move(*manifest), std::move(problem)});
    }
    return found;
}

std::optional<DeferredText> validateExtension(const QString& name, const QString& dir,
                                         const std::optional<ExtensionManifest>& manifest)
{
    if (!manifest)
        return DeferredText::translated(QT_TR_NOOP("quenmar.json fehlt oder ist kaputt"));
    if (!sameText(manifest->name, name))
        return DeferredText::translated(QT_TR_NOOP("Name im Manifest („%1“) passt nicht zum Ordnernamen"), {manifest->name});
    if (manifest->apiVersion > supportedExtensionApi)
        return DeferredText::translated(QT_TR_NOOP("Braucht neueres Quenmar (API %1, unterstützt: %2)"),
                                        {QString::number(manifest->apiVersion), QString::number(supportedExtensionApi)});
    const QFileInfo entry(dir + QStringLiteral("/init.lua"));
    // A dangling link passes here, because it is a link though it does not exist; it then fails
    // the ownership check, where stat finds no target.
    if (!entry.exists() && !entry.isSymLink())
        return DeferredText::translated(QT_TR_NOOP("init.lua fehlt"));
    // The host would wait on a FIFO for good, or read a device forever.
    if (entry.exists() && !entry.isFile())
        return DeferredText::translated(QT_TR_NOOP("init.lua ist keine gewöhnliche Datei"));
    // The folder itself is checked too: whoever may write to it could exchange the files inside.
    QStringList paths{dir, dir + u'/' + manifestFile};
    paths += extensionLuaFiles(dir);
    for (const QString& path : paths) {
        if (!ownedAndPrivate(path))
            return DeferredText::translated(QT_TR_NOOP("%1 gehört nicht dir oder ist für andere beschreibbar"),
                                            {QFileInfo(path).fileName()});
    }
    return std::nullopt;
}

QStringList extensionLuaFiles(const QString& dir)
{
    QStringList files;
    collectLuaFiles(std::filesystem::path(QFile::encodeName(dir).toStdString()), files);
    return files;
}

}  // namespace quenmar
