#include "model/SettingsDefaults.h"

#include "core/PrivateFolder.h"
#include "model/JSONFile.h"
#include "platform/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace quenmar {

namespace {

// Raw data has no JSON form of its own; it is kept as an object holding
// only this key with the data in Base64.
const QString dataTag = QStringLiteral("@data");

QVariant fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.value(dataTag).isString())
            return QByteArray::fromBase64(object.value(dataTag).toString().toLatin1());
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(it.value()));
        return map;
    }
    default:
        return {};
    }
}

QJsonValue toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(toJson(element));
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(it.value()));
        return object;
    }
    default:
        return value.toString();
    }
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QVariant value = fromJson(it.value());
        if (value.isValid())
            map.insert(it.key(), value);
    }
    return true;
}

// Whether the last write of this thread failed; QSettings' own status
// stays an error for good once one write has failed.
thread_local bool writeFailed = false;
// Whether this thread's last sync reached the writer at all: Qt gives up
// before it when its lock file cannot be written (a full disk).
thread_local bool writeCalled = false;

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // Qt's save file renames whatever reached the disk even when its last
    // buffered write failed (a full disk) and leaves an empty file: the
    // whole text must be on disk before the rename, or the old file stays.
    auto* file = qobject_cast<QFileDevice*>(&device);
    const bool written =
        device.write(text) == text.size() && (!file || (file->flush() && ::fsync(file->handle()) == 0));
    writeFailed = !written;
    writeCalled = true;
    return written;
}

// A new settings file is its owner's alone; Qt keeps an existing file's
// mode when it replaces it.
void createPrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    (void)createPrivateFolders(std::filesystem::path(QFileInfo(path).absolutePath().toStdString()));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// A file that is not a JSON object would be replaced by the next write;
// it is moved aside first, so nothing in it is lost.
void setAsideIfDamaged(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.trimmed().isEmpty() || QJsonDocument::fromJson(bytes).isObject())
        return;
    const auto aside = JSONFile::quarantineCorruptFile(path);
    if (!aside)
        return;
    qCWarning(lcProfile).noquote() << QStringLiteral("Einstellungsdatei %1 ist beschädigt und wurde als %2 beiseitegelegt")
                                          .arg(QFileInfo(path).fileName(), QFileInfo(*aside).fileName());
}

std::atomic<SettingsDefaults*> redirected{nullptr};

}  // namespace

QSettings::Format SettingsDefaults::format()
{
    static const QSettings::Format json = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return json;
}

SettingsDefaults::SettingsDefaults(const QString& filePath)
{
    setAsideIfDamaged(filePath);
    createPrivateFile(filePath);
    m_settings = std::make_unique<QSettings>(filePath, format());
}

void SettingsDefaults::syncAndReport()
{
    writeFailed = false;
    writeCalled = false;
    m_settings->sync();
    // Qt keeps the changes that were not written and writes them with the
    // next change.
    if (writeFailed || (!writeCalled && m_settings->status() != QSettings::NoError))
        qCCritical(lcProfile).noquote() << QStringLiteral("Einstellungen nicht gespeichert: %1 lässt sich nicht schreiben")
                                               .arg(m_settings->fileName());
}

SettingsDefaults::~SettingsDefaults()
{
    m_settings->sync();
}

QVariant SettingsDefaults::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->value(key);
}

void SettingsDefaults::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    m_settings->setValue(key, value);
    syncAndReport();
}

void SettingsDefaults::remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    m_settings->remove(key);
    syncAndReport();
}

QStringList SettingsDefaults::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->allKeys();
}

QString SettingsDefaults::filePath() const
{
    return m_settings->fileName();
}

bool SettingsDefaults::keptWhenSeeding(const QString& key)
{
    return !key.startsWith(QLatin1StringView("workspace.selected")) && key != QLatin1StringView("session.lastSeenSize") &&
           key != QLatin1StringView("folders.uses") && key != QLatin1StringView("windows.open");
}

std::unique_ptr<SettingsDefaults> SettingsDefaults::open(const Profile& profile)
{
    auto store = std::make_unique<SettingsDefaults>(QString::fromStdString(profile.settingsFile().string()));
    if (!profile.defaultsSuiteName() || !store->keys().isEmpty())
        return store;
    const QString standardFile = QString::fromStdString(Profile::domainFile(Profile::standardDomain).string());
    if (!QFileInfo::exists(standardFile))
        return store;
    const SettingsDefaults standard(standardFile);
    for (const QString& key : standard.keys()) {
        if (keptWhenSeeding(key))
            store->m_settings->setValue(key, standard.value(key));
    }
    store->m_settings->sync();
    return store;
}

SettingsDefaults& SettingsDefaults::current()
{
    if (SettingsDefaults* other = redirected.load())
        return *other;
    static const std::unique_ptr<SettingsDefaults> store = open(Profile::current());
    return *store;
}

SettingsDefaults::Redirect::Redirect(SettingsDefaults& store) : m_previous(redirected.exchange(&store)) {}

SettingsDefaults::Redirect::~Redirect()
{
    redirected.store(m_previous);
}

}  // namespace quenmar
