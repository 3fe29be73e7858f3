#include "model/JSONFile.h"

#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <filesystem>

namespace quenmar {

namespace {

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
    if (number != std::floor(number) || std::abs(number) > 9.0e18)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// The raw elements a damaged document still offers for salvage.
QJsonArray salvageableElements(const QJsonDocument& document)
{
    if (document.isArray())
        return document.array();
    if (document.isObject()) {
        const QJsonValue items = document.object().value("items");
        if (items.isArray())
            return items.toArray();
    }
    return {};
}

}  // namespace

QString JSONFile::quarantinePath(const QString& path)
{
    const QFileInfo info(path);
    const QString day = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd"));
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".corrupt-") + day +
                               QStringLiteral(".json"));
}

void JSONFile::quarantineCorruptFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    const QString target = quarantinePath(path);
    QFile::remove(target);
    QFile::rename(path, target);
}

void JSONFile::reportError(const QString& message, const ErrorCallback& onError)
{
    qCCritical(lcJsonFile).noquote() << message;
    if (onError)
        onError(message);
}

QString JSONFile::refusalMessage(const QString& fileName, Protection protection)
{
    if (protection == Protection::unreadable)
        return fileName + QStringLiteral(" ist nicht lesbar, wird nicht überschrieben");
    return fileName + QStringLiteral(" hat eine neuere Schema-Version, wird nicht überschrieben");
}

JSONFile::RawLoad JSONFile::loadRaw(const QString& path, int schema,
                                    const std::function<bool(const QJsonValue&)>& decodes,
                                    const ErrorCallback& onError)
{
    const QString fileName = QFileInfo(path).fileName();
    RawLoad result;
    QFile file(path);
    if (!file.exists())
        return result;
    // A file that is there but cannot be read must not be replaced by an
    // empty list at the next save.
    QByteArray data;
    if (file.open(QIODevice::ReadOnly))
        data = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        result.protection = Protection::unreadable;
        reportError(fileName + QStringLiteral(" kann nicht gelesen werden (") + file.errorString() +
                        QStringLiteral("), Datei bleibt unverändert"),
                    onError);
        return result;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const auto version = integerValue(object.value("version"));
        const QJsonValue items = object.value("items");
        if (version && items.isArray() && allDecode(items.toArray(), decodes)) {
            result.items = items.toArray();
            if (*version > schema)
                result.protection = Protection::newerVersion;
            return result;
        }
    }
    if (document.isArray() && allDecode(document.array(), decodes)) {
        result.items = document.array();
        return result;
    }

    const QJsonArray raw = salvageableElements(document);
    if (raw.isEmpty()) {
        quarantineCorruptFile(path);
        reportError(fileName + QStringLiteral(" ist kaputt, Original gesichert, Datei beginnt leer"),
                    onError);
        return result;
    }
    for (const QJsonValue& element : raw)
        if (decodes(element))
            result.items.append(element);
    quarantineCorruptFile(path);
    reportError(QStringLiteral("%1: %2 von %3 Einträgen kaputt, Rest übernommen, Original gesichert")
                    .arg(fileName)
                    .arg(raw.size() - result.items.size())
                    .arg(raw.size()),
                onError);
    return result;
}

void JSONFile::saveRaw(const QJsonArray& items, const QString& path, int schema,
                       const ErrorCallback& onError)
{
    const QString fileName = QFileInfo(path).fileName();
    auto fail = [&](const QString& reason) {
        reportError(QStringLiteral("Speichern von %1 fehlgeschlagen: %2").arg(fileName, reason), onError);
    };
    std::error_code folderError;
    std::filesystem::create_directories(QFileInfo(path).absolutePath().toStdString(), folderError);
    if (folderError) {
        fail(QString::fromStdString(folderError.message()));
        return;
    }
    QJsonDocument document;
    if (schema < 2)
        document = QJsonDocument(items);
    else
        document = QJsonDocument(QJsonObject{{"version", schema}, {"items", items}});
    // QJsonObject keeps its keys sorted, so the output has sorted keys.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(file.errorString());
        return;
    }
    file.write(document.toJson(QJsonDocument::Indented));
    if (!file.commit())
        fail(file.errorString());
}

}  // namespace quenmar
