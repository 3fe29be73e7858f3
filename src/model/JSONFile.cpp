/*
 * Loads and saves lists of JSON elements and tries to keep data it cannot use from being
 * overwritten. loadRaw fetches the bytes through readStoreFile, takes a document whose elements
 * decode as it is, and otherwise salvages the elements that do. A file that is unreadable or has a
 * newer schema comes back with a protection mark. saveRaw neither receives nor checks that mark,
 * so it has to be respected before saveRaw is called. Failures go through reportError to the log
 * and to the caller's callback.
 */
#include "model/JSONFile.h"

#include "core/AtomicFile.h"
#include "core/PrivateFolder.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

namespace quenmar {

namespace {

// True for an empty array, so a file with an empty list loads normally and is not treated as
// damaged.
bool allDecode(const QJsonArray& items, const std::function<bool(const QJsonValue&)>& decodes)
{
    for (const QJsonValue& item : items)
        if (!decodes(item))
            return false;
    return true;
}

std::optional<qint64> integerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2.0 passes as 2, while 2.5 is refused. The bound lies below the largest qint64, about
    // 9.22e18, so the cast cannot overflow.
    if (number != std::floor(number) || std::abs(number) > 9.0e18)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// The raw elements a damaged document still offers for salvage.
QJsonArray salvageableElements(const QJsonDocument& document)
{
    // The version is not looked at, so an object without a usable one still offers its items. Text
    // that did not parse is neither array nor object and offers nothing.
    if (document.isArray())
        return document.array();
    if (document.isObject()) {
        const QJsonValue items = document.object().value("items");
        if (items.isArray())
            return items.toArray();
    }
    return {};
}

// Fails with EEXIST when `target` is taken, also against a file that
// appears meanwhile.
bool renameWithoutReplacing(const QString& source, const QString& target)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the flag or the call is unsupported. Others, EEXIST above
    // all, go back through errno, which quarantineCorruptFile reads to pick the next name.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link cannot replace either.
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    // Linking before unlinking keeps the data under at least one name at every moment, even if the
    // process dies in between.
    return true;
}

}  // namespace

// Number 1 carries no suffix: groups.json becomes groups.corrupt-DAY.json, then
// groups.corrupt-DAY-2.json. The day is in UTC, so it does not depend on the local time zone.
QString JSONFile::quarantinePath(const QString& path, int number)
{
    const QFileInfo info(path);
    const QString day = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
    const QString suffix = number > 1 ? QStringLiteral("-%1").arg(number) : QString();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".corrupt-") + day + suffix +
                               QStringLiteral(".json"));
}

std::optional<QString> JSONFile::quarantineCorruptFile(const QString& path)
{
    // Naming the backup after the file itself keeps it in the same folder, where a rename does not
    // have to cross file systems.
    return quarantineCorruptFile(path, path);
}

std::optional<QString> JSONFile::quarantineCorruptFile(const QString& path, const QString& namedAfter)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    // Far beyond any real day; a folder that full keeps the damaged file
    // in place rather than lose an older backup.
    constexpr int attempts = 1000;
    for (int number = 1; number <= attempts; ++number) {
        const QString target = quarantinePath(namedAfter, number);
        if (renameWithoutReplacing(path, target))
            return target;
        // Only a taken name is worth another number; a missing permission, for example, would fail
        // for each of them. Nothing may come between the rename and this check that could change
        // errno.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

void JSONFile::reportError(const QString& message, const ErrorCallback& onError)
{
    qCCritical(lcJsonFile).noquote() << message;
    if (onError)
        onError(message);
}

QString JSONFile::refusalMessage(const QString& fileName, Protection protection)
{
    // Any value but unreadable gets the text for a newer schema, so this must not be called with
    // Protection::none.
    if (protection == Protection::unreadable)
        return localized("%1 ist nicht lesbar, wird nicht überschrieben").arg(fileName);
    return localized("%1 hat eine neuere Schema-Version, wird nicht überschrieben").arg(fileName);
}

JSONFile::RawLoad JSONFile::loadRaw(const QString& path, int schema,
                                    const std::function<bool(const QJsonValue&)>& decodes,
                                    const ErrorCallback& onError)
{
    const QString fileName = QFileInfo(path).fileName();
    RawLoad result;
    const auto read = readStoreFile(path, sizeLimit, onError);
    // A missing file ends here as well, with an empty list and no protection, so the first save
    // can create it.
    if (!read) {
        // A file that is there but cannot be read must not be replaced by
        // an empty list at the next save.
        if (read.error() == FileRefusal::unreadable)
            result.protection = Protection::unreadable;
        return result;
    }
    const QByteArray& data = *read;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const auto version = integerValue(object.value("version"));
        const QJsonValue items = object.value("items");
        // This has to come before the decoding. Elements of a newer schema may well fail to decode
        // here, and the file would then be moved aside as damaged.
        if (version && *version > schema)
            return loadNewer(fileName, items, decodes, onError);
        if (version && items.isArray() && allDecode(items.toArray(), decodes)) {
            result.items = items.toArray();
            return result;
        }
    }
    // A bare array is the form saveRaw writes for schemas below 2. It is accepted under any
    // schema, so older files still load and take the object form at their next save.
    if (document.isArray() && allDecode(document.array(), decodes)) {
        result.items = document.array();
        return result;
    }

    const QJsonArray raw = salvageableElements(document);
    if (raw.isEmpty()) {
        quarantineCorruptFile(path);
        reportError(localized("%1 ist kaputt, Original gesichert, Datei beginnt leer").arg(fileName), onError);
        return result;
    }
    // The elements that decode keep their order. With 5 elements of which 3 decode, the message
    // speaks of 2 of 5.
    for (const QJsonValue& element : raw)
        if (decodes(element))
            result.items.append(element);
    quarantineCorruptFile(path);
    reportError(localized("%1: %2 von %3 Einträgen kaputt, Rest übernommen, Original gesichert")
                    .arg(fileName)
                    .arg(raw.size() - result.items.size())
                    .arg(raw.size()),
                onError);
    return result;
}

std::expected<QByteArray, FileRefusal> JSONFile::readStoreFile(const QString& path, qint64 limit,
                                                                const ErrorCallback& onError)
{
    auto read = readRegularFile(path, limit);
    // A missing file is the normal state before the first save, so it is passed on without a
    // report.
    if (read || read.error() == FileRefusal::missing)
        return read;
    const QString fileName = QFileInfo(path).fileName();
    if (read.error() == FileRefusal::unreadable) {
        reportError(localized("%1 kann nicht gelesen werden, Datei bleibt unverändert").arg(fileName), onError);
        return read;
    }
    const QString reason = refusalText(read.error(), limit);
    const auto aside = quarantineCorruptFile(path);
    if (!aside) {
        reportError(localized("%1 ist unbrauchbar (%2) und lässt sich nicht beiseitelegen, Datei bleibt unverändert")
                        .arg(fileName, reason),
                    onError);
        // The file is still in its place, so the refusal is changed to unreadable. That makes
        // loadRaw protect it; the original reason would let the next save replace it.
        return std::unexpected(FileRefusal::unreadable);
    }
    reportError(localized("%1 ist unbrauchbar (%2), Original liegt jetzt als %3 daneben, Datei beginnt leer")
                    .arg(fileName, reason, QFileInfo(*aside).fileName()),
                onError);
    // The path is free now, so the original reason is returned and loadRaw starts empty without
    // protection.
    return std::unexpected(read.error());
}

JSONFile::RawLoad JSONFile::loadNewer(const QString& fileName, const QJsonValue& items,
                                      const std::function<bool(const QJsonValue&)>& decodes,
                                      const ErrorCallback& onError)
{
    RawLoad result;
    result.protection = Protection::newerVersion;
    // toArray gives an empty array when `items` is missing or of another type. The result is then
    // empty and nothing is reported, but the protection stays set.
    const QJsonArray raw = items.toArray();
    for (const QJsonValue& element : raw)
        if (decodes(element))
            result.items.append(element);
    if (result.items.size() < raw.size())
        reportError(localized("%1 hat eine neuere Schema-Version: %2 von %3 Einträgen hier nicht lesbar, "
                              "Datei bleibt unverändert")
                        .arg(fileName)
                        .arg(raw.size() - result.items.size())
                        .arg(raw.size()),
                    onError);
    return result;
}

std::expected<void, SaveError> JSONFile::saveRaw(const QJsonArray& items, const QString& path, int schema,
                                                 const ErrorCallback& onError)
{
    const std::filesystem::path file = QFile::encodeName(path).toStdString();
    QJsonDocument document;
    // Below schema 2 there is no place for a version, so the list is written bare. Schema 2 gives
    // an object with "items" and "version": 2.
    if (schema < 2)
        document = QJsonDocument(items);
    else
        document = QJsonDocument(QJsonObject{{"version", schema}, {"items", items}});
    // QJsonObject keeps its keys sorted, so the output has sorted keys.
    const QByteArray text = document.toJson(QJsonDocument::Indented);
    std::error_code reason = createPrivateFolders(file.parent_path());
    // The write is tried only when the folders are there, so `reason` keeps the first failure.
    if (!reason) {
        if (auto written = writeFileAtomically(file, std::string_view(text.constData(), text.size())); !written)
            reason = written.error();
    }
    if (!reason)
        return {};
    const SaveError error{QFileInfo(path).fileName(), reason};
    // The error is both reported and returned, so a caller that shows the returned one as well
    // would announce it twice.
    reportError(error.message(), onError);
    return std::unexpected(error);
}

}  // namespace quenmar
