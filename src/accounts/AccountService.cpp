#include "accounts/AccountService.h"

#include "accounts/CredentialsJson.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "platform/Log.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <utility>

namespace quenmar {

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

// The whole list, or nothing when a single record does not decode.
std::optional<QList<Account>> decodeIndex(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Account> accounts;
    for (const QJsonValue& value : document.array()) {
        auto account = Account::fromJson(value);
        if (!account)
            return std::nullopt;
        accounts.append(std::move(*account));
    }
    return accounts;
}

}  // namespace

AccountService::AccountService(const Clock& clock, KeychainStore keychain, QObject* parent)
    : QObject(parent), m_clock(clock), m_keychain(std::move(keychain))
{
    load();
}

void AccountService::load()
{
    SettingsDefaults& settings = quenmarSettingsDefaults();
    const QVariant index = settings.value(key(indexKey));
    if (index.isValid()) {
        const QByteArray data = index.toByteArray();
        if (auto decoded = decodeIndex(data))
            accounts = std::move(*decoded);
        else
            m_damagedIndex = data;
    }
    const QVariant active = settings.value(key(activeKey));
    if (active.typeId() == QMetaType::QString)
        activeId = active.toString();
}

void AccountService::saveAccounts()
{
    if (m_damagedIndex) {
        quenmarSettingsDefaults().setValue(key(damagedIndexKey), *m_damagedIndex);
        qCWarning(lcAccounts) << "Die gespeicherte Kontenliste war unlesbar; sie bleibt unter"
                              << damagedIndexKey << "erhalten";
        m_damagedIndex.reset();
    }
    QJsonArray array;
    for (const Account& account : std::as_const(accounts))
        array.append(account.toJson());
    Settings::setAccountsIndex(QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (onChange)
        onChange();
}

QFuture<std::optional<QJsonObject>> AccountService::readCopy(const QString& id) const
{
    return m_keychain.read(key(copyService), id).then([](const std::optional<QString>& text) {
        return text ? parseJSONObject(*text) : std::nullopt;
    });
}

QFuture<bool> AccountService::writeCopy(const QString& id, const QJsonObject& oauth) const
{
    const auto text = jsonText(oauth);
    if (!text)
        return QtFuture::makeReadyFuture(false);
    return m_keychain.write(key(copyService), id, *text);
}

QFuture<void> AccountService::removeCopy(const QString& id) const
{
    return m_keychain.remove(key(copyService), id);
}

}  // namespace quenmar
