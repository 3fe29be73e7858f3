#include "model/SettingsDefaults.h"

#include "core/AtomicFile.h"
#include "core/PrivateFolder.h"
#include "model/JSONFile.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <expected>
#include <filesystem>
#include <utility>

#include <sys/stat.h>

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

// The settings in `bytes`, or why they are none: a blank file holds none.
std::expected<QVariantMap, QString> parseSettings(const std::string& bytes)
{
    const QByteArray text = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QVariantMap map;
    if (text.trimmed().isEmpty())
        return map;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return std::unexpected(localized("kein JSON-Objekt"));
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QVariant value = fromJson(it.value());
        if (value.isValid())
            map.insert(it.key(), value);
    }
    return map;
}

// The settings at `path`, or why there are none: `refusal` tells a file
// that could not be read from one that was read and is damaged (nothing).
std::expected<QVariantMap, QString> readSettings(const QString& path, std::optional<FileRefusal>* refusal = nullptr)
{
    const auto bytes = readRegularFile(QFile::encodeName(path).toStdString(), SettingsDefaults::sizeLimit);
    if (refusal)
        *refusal = bytes ? std::nullopt : std::optional(bytes.error());
    if (!bytes)
        return std::unexpected(refusalText(bytes.error(), SettingsDefaults::sizeLimit));
    return parseSettings(*bytes);
}

QByteArray settingsText(const QVariantMap& values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// A link (a dotfiles folder, say) stays a link: the file it leads to is
// the one replaced.
std::filesystem::path writeTarget(const QString& path)
{
    const std::filesystem::path given = QFile::encodeName(path).toStdString();
    std::error_code error;
    if (!std::filesystem::is_symlink(given, error))
        return given;
    const std::filesystem::path target = std::filesystem::weakly_canonical(given, error);
    return error ? given : target;
}

std::atomic<SettingsDefaults*> redirected{nullptr};

}  // namespace

SettingsDefaults::SettingsDefaults(const QString& filePath) : m_path(filePath)
{
    loadAtStart();
}

SettingsDefaults::~SettingsDefaults()
{
    std::lock_guard lock(m_mutex);
    if (!m_unsaved.isEmpty())
        writeOut();
}

std::optional<SettingsDefaults::Stamp> SettingsDefaults::stampNow() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
        return std::nullopt;
    return Stamp{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                 static_cast<qint64>(info.st_size),
                 static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

void SettingsDefaults::loadAtStart()
{
    m_stamp = stampNow();
    std::optional<FileRefusal> refusal;
    const auto read = readSettings(m_path, &refusal);
    if (read)
        m_values = *read;
    else
        refuse(refusal, read.error(), true);
}

// Nothing at the path is nothing to keep; a file that cannot be read stays
// where it is and is never written; anything else is set aside.
void SettingsDefaults::refuse(std::optional<FileRefusal> refusal, const QString& reason, bool atStart)
{
    if (refusal == FileRefusal::missing) {
        m_stamp.reset();
    } else if (refusal == FileRefusal::unreadable) {
        m_protected = true;
        notify(localized("Einstellungsdatei %1 ist nicht lesbar: sie bleibt unverändert, Einstellungen werden nicht "
                         "gespeichert")
                   .arg(QFileInfo(m_path).fileName()));
    } else {
        setAside(reason, atStart);
    }
}

void SettingsDefaults::setAside(const QString& reason, bool atStart)
{
    const QString name = QFileInfo(m_path).fileName();
    const auto aside = JSONFile::quarantineCorruptFile(m_path);
    if (!aside) {
        m_protected = true;
        notify(localized("Einstellungsdatei %1 ist unbrauchbar (%2) und lässt sich nicht beiseitelegen: "
                         "Einstellungen werden nicht gespeichert")
                   .arg(name, reason));
        return;
    }
    m_stamp.reset();
    const QString asideName = QFileInfo(*aside).fileName();
    notify(atStart ? localized("Einstellungsdatei %1 war unbrauchbar (%2) und liegt jetzt als %3 daneben; "
                               "es gelten die Standardwerte")
                         .arg(name, reason, asideName)
                   : localized("Einstellungsdatei %1 wurde von außen unbrauchbar (%2) und liegt jetzt als %3 "
                               "daneben; die Einstellungen von Quenmar werden neu geschrieben")
                         .arg(name, reason, asideName));
}

// The file changed since it was last read or written: what the user wrote
// there wins, except for the keys changed here and not yet on disk.
void SettingsDefaults::takeOutsideChanges()
{
    const std::optional<Stamp> now = stampNow();
    if (now == m_stamp)
        return;
    std::optional<FileRefusal> refusal = FileRefusal::missing;
    std::expected<QVariantMap, QString> read = std::unexpected(QString());
    if (now)
        read = readSettings(m_path, &refusal);
    if (!read) {
        // A file gone (perhaps only for the moment a tool replaces it) or
        // one that cannot be taken: what is in memory is written whole.
        refuse(refusal, read.error(), false);
        m_unsaved = QSet<QString>(m_values.keyBegin(), m_values.keyEnd());
        return;
    }
    QVariantMap fresh = *read;
    for (const QString& key : std::as_const(m_unsaved)) {
        if (m_values.contains(key))
            fresh.insert(key, m_values.value(key));
        else
            fresh.remove(key);
    }
    m_values = std::move(fresh);
    m_stamp = now;
}

SettingsDefaults::Written SettingsDefaults::writeOut()
{
    if (m_protected)
        return Written::no;
    takeOutsideChanges();
    if (m_protected)
        return Written::no;
    const QByteArray text = settingsText(m_values);
    if (text.size() > sizeLimit) {
        qCCritical(lcProfile).noquote() << QStringLiteral("Einstellungen nicht gespeichert: mehr als %1 MiB")
                                               .arg(sizeLimit >> 20);
        return Written::tooLarge;
    }
    const std::filesystem::path target = writeTarget(m_path);
    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0600;
    (void)createPrivateFolders(target.parent_path());
    if (!writeFileAtomically(target, std::string_view(text.constData(), text.size()), mode)) {
        // The changes stay in memory and go out with the next write.
        qCCritical(lcProfile).noquote() << QStringLiteral("Einstellungen nicht gespeichert: %1 lässt sich nicht schreiben")
                                               .arg(m_path);
        return Written::no;
    }
    m_unsaved.clear();
    m_stamp = stampNow();
    return Written::yes;
}

void SettingsDefaults::change(const QString& key, const std::optional<QVariant>& value)
{
    {
        std::lock_guard lock(m_mutex);
        const std::optional<QVariant> before =
            m_values.contains(key) ? std::optional(m_values.value(key)) : std::nullopt;
        const bool wasUnsaved = m_unsaved.contains(key);
        if (value)
            m_values.insert(key, *value);
        else
            m_values.remove(key);
        m_unsaved.insert(key);
        if (writeOut() == Written::tooLarge) {
            // Refused: a file that large would not be read back.
            if (before)
                m_values.insert(key, *before);
            else
                m_values.remove(key);
            if (!wasUnsaved)
                m_unsaved.remove(key);
        }
    }
    deliverNotices();
}

void SettingsDefaults::notify(const QString& notice)
{
    qCWarning(lcProfile).noquote() << notice;
    m_notices.append(notice);
}

void SettingsDefaults::deliverNotices()
{
    QStringList notices;
    std::function<void(const QString&)> onNotice;
    {
        std::lock_guard lock(m_mutex);
        if (!m_onNotice)
            return;
        notices = std::exchange(m_notices, {});
        onNotice = m_onNotice;
    }
    for (const QString& notice : notices)
        onNotice(notice);
}

void SettingsDefaults::setOnNotice(std::function<void(const QString&)> onNotice)
{
    {
        std::lock_guard lock(m_mutex);
        m_onNotice = std::move(onNotice);
    }
    deliverNotices();
}

QVariant SettingsDefaults::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(key);
}

void SettingsDefaults::setValue(const QString& key, const QVariant& value)
{
    change(key, value);
}

void SettingsDefaults::remove(const QString& key)
{
    change(key, std::nullopt);
}

QStringList SettingsDefaults::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_values.keys();
}

QString SettingsDefaults::filePath() const
{
    return m_path;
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
    // The standard domain is only read here: a damaged one is its own
    // profile's to set aside.
    const QString standardFile = QString::fromStdString(Profile::domainFile(Profile::standardDomain).string());
    const auto standard = readSettings(standardFile);
    if (!standard || standard->isEmpty())
        return store;
    {
        std::lock_guard lock(store->m_mutex);
        for (auto it = standard->begin(); it != standard->end(); ++it) {
            if (keptWhenSeeding(it.key())) {
                store->m_values.insert(it.key(), it.value());
                store->m_unsaved.insert(it.key());
            }
        }
        store->writeOut();
    }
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
