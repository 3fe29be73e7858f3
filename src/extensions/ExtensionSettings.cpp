/*
 * Reads and writes the values of an extension's declared settings, with the declared kind choosing
 * the store: secrets go to the keyring, the other kinds to the settings defaults. Reading a whole
 * extension chains single reads through SequentialRead and fills gaps with declared defaults.
 * Writing builds its keys and accounts with the same helpers as reading, so the next read finds
 * the value. A value of the wrong kind is treated as absent when read and removes the stored one
 * when written.
 */
#include "extensions/ExtensionSettings.h"

#include "core/Profile.h"
#include "model/SettingsDefaults.h"

#include <QLocale>
#include <QPromise>

#include <cmath>
#include <memory>

namespace quenmar {

namespace {

using Kind = ExtensionManifest::Setting::Kind;

// Both parts are put in by one arg() call, so a "%2" inside an extension's name stays plain text.
QString defaultsKey(const QString& extension, const QString& key)
{
    return QStringLiteral("extensions.%1.%2").arg(extension, key);
}

// The stored type has to fit the declared kind; nothing is converted between them. An int 3 serves
// a number setting as 3.0, but the string "3" does not, and the default applies.
std::optional<JSONValue> storedPlainValue(Kind kind, const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Bool:
        return kind == Kind::boolean ? std::optional(JSONValue(stored.toBool())) : std::nullopt;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return kind == Kind::number ? std::optional(JSONValue(stored.toDouble())) : std::nullopt;
    case QMetaType::QString:
        return kind != Kind::boolean && kind != Kind::number ? std::optional(JSONValue(stored.toString()))
                                                             : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Takes in the no-break space as well as the plain one, but no line breaks.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Reads one setting after another, each read started when the one before has
// answered, and hands the object to `promise` at the end.
struct SequentialRead {
    // A copy, so the chain of reads does not depend on the caller's object staying alive.
    ExtensionSettings settings;
    FoundExtension extension;
    std::size_t next = 0;
    ExtensionSettings::Config config;
    QPromise<ExtensionSettings::Config> promise;

    static void step(const std::shared_ptr<SequentialRead>& read)
    {
        const auto& declared = read->extension.manifest->settings;
        if (read->next == declared.size()) {
            read->promise.addResult(std::move(read->config));
            read->promise.finish();
            return;
        }
        // The index moves on before the read starts: a plain value's future is already finished,
        // so its continuation can run inside then() and enter step() again at once. The
        // continuation's copy of `read` keeps the state alive between steps.
        const auto& setting = declared[read->next++];
        read->settings.readExtensionSetting(setting, read->extension.name).then([read, setting](std::optional<JSONValue> value) {
            if (!value)
                value = setting.defaultValue;
            // The erase matters for a key declared twice: if the later declaration has neither a
            // value nor a default, the earlier one's entry must go.
            if (value)
                read->config[setting.key] = std::move(*value);
            else
                read->config.erase(setting.key);
            step(read);
        });
    }
};

}  // namespace

QString ExtensionSettings::profileName()
{
    const auto name = launchProfileName();
    return name ? QString::fromStdString(*name) : QStringLiteral("default");
}

QString ExtensionSettings::settingAccount(const QString& profile, const QString& extension, const QString& key)
{
    return profile + u'/' + extension + u'/' + key;
}

// The extra part keeps the two kinds of secret apart: for the key "token",
// "default/demo/ext-secret/token" stands beside the setting's "default/demo/token".
QString ExtensionSettings::ownSecretAccount(const QString& profile, const QString& extension, const QString& key)
{
    return settingAccount(profile, extension, QStringLiteral("ext-secret/") + key);
}

ExtensionSettings::ExtensionSettings(QString profile, KeychainStore keychain)
    : m_profile(std::move(profile)), m_keychain(std::move(keychain))
{
}

QFuture<std::optional<JSONValue>> ExtensionSettings::readExtensionSetting(const ExtensionManifest::Setting& setting,
                                                          const QString& extension) const
{
    const Kind kind = setting.kind();
    if (kind == Kind::secret) {
        const QString account = settingAccount(m_profile, extension, setting.key);
        return m_keychain.read(QString::fromLatin1(keychainService), account)
            .then([](const std::optional<QString>& secret) -> std::optional<JSONValue> {
                if (!secret || secret->isEmpty())
                    return std::nullopt;
                return JSONValue(*secret);
            });
    }
    return QtFuture::makeReadyFuture(
        storedPlainValue(kind, quenmarSettingsDefaults().value(defaultsKey(extension, setting.key))));
}

QFuture<ExtensionSettings::Config> ExtensionSettings::readExtensionSettings(const FoundExtension& extension) const
{
    if (!extension.manifest || extension.manifest->settings.empty())
        return QtFuture::makeReadyFuture(Config{});
    auto read = std::make_shared<SequentialRead>(SequentialRead{*this, extension, 0, {}, {}});
    // Taken, and the promise started, before the first step, since with plain settings alone
    // step() can finish the whole read before it returns.
    QFuture<Config> future = read->promise.future();
    read->promise.start();
    SequentialRead::step(read);
    return future;
}

QFuture<void> ExtensionSettings::writeExtensionSetting(const JSONValue& value, const FoundExtension& extension,
                                       const QString& key) const
{
    if (!extension.manifest)
        return QtFuture::makeReadyFuture();
    const auto& declared = extension.manifest->settings;
    const auto setting = std::ranges::find(declared, key, &ExtensionManifest::Setting::key);
    if (setting == declared.end())
        return QtFuture::makeReadyFuture();
    // Only a non-empty string counts as entered, and it is not trimmed: a text of blanks is stored
    // as it is.
    const std::optional<QString> entered =
        value.string() && !value.string()->isEmpty() ? std::optional(*value.string()) : std::nullopt;
    const QString storedKey = defaultsKey(extension.name, key);
    SettingsDefaults& defaults = quenmarSettingsDefaults();
    const auto storeOrRemove = [&](const std::optional<QVariant>& stored) {
        if (stored)
            defaults.setValue(storedKey, *stored);
        else
            defaults.remove(storedKey);
        return QtFuture::makeReadyFuture();
    };
    switch (setting->kind()) {
    case Kind::secret: {
        const QString service = QString::fromLatin1(keychainService);
        const QString account = settingAccount(m_profile, extension.name, key);
        if (entered)
            return m_keychain.write(service, account, *entered).then([](bool) {});
        return m_keychain.remove(service, account);
    }
    case Kind::boolean:
        return storeOrRemove(value.boolean() ? std::optional(QVariant(*value.boolean())) : std::nullopt);
    // Text goes through enteredNumber(), so "1,5" is stored as 1.5, while a JSON number is taken
    // directly if finite. Anything else, such as "abc", removes the stored value.
    case Kind::number: {
        std::optional<double> number;
        if (value.string())
            number = enteredNumber(*value.string());
        else if (value.number() && std::isfinite(*value.number()))
            number = *value.number();
        return storeOrRemove(number ? std::optional(QVariant(*number)) : std::nullopt);
    }
    case Kind::text:
    case Kind::choice:
        return storeOrRemove(entered ? std::optional(QVariant(*entered)) : std::nullopt);
    }
    return QtFuture::makeReadyFuture();
}

// " 1,5 " is cut to "1,5" and read as 1.5. There are no thousands separators: "1,234" gives 1.234,
// and "1.234,5" fails because it ends up with two points. Empty or blank text leaves nothing to
// convert and gives no number.
std::optional<double> enteredNumber(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    QString cleaned = text.sliced(from, to - from);
    cleaned.replace(u',', u'.');
    bool ok = false;
    const double number = QLocale::c().toDouble(cleaned, &ok);
    // The conversion accepts words such as "inf" and "nan", so success alone does not make the
    // number finite.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

}  // namespace quenmar
