#pragma once

#include "accounts/Account.h"
#include "accounts/CachedUsage.h"
#include "core/Clock.h"
#include "model/KeychainStore.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// The stored Claude logins: their records in the profile's settings
// ("accounts.index", "accounts.active") and a copy of each login's OAuth
// object in the keyring. Created once at start-up; lives on the main thread.
class AccountService : public QObject {
public:
    // The keyring service of the copies; the account name is the account's id.
    static constexpr auto copyService = "de.ostrel.quenmar.account";
    static constexpr auto indexKey = "accounts.index";
    static constexpr auto activeKey = "accounts.active";
    // Where an index that no longer decodes is kept before it is replaced.
    static constexpr auto damagedIndexKey = "accounts.index.damaged";

    // Loads the list and the active id from the settings.
    explicit AccountService(const Clock& clock = Clock::system(), KeychainStore keychain = KeychainStore(),
                            QObject* parent = nullptr);

    QList<Account> accounts;
    // Whose credentials are in Claude Code's login; not checked against the list.
    std::optional<QString> activeId;
    std::function<void()> onChange;
    std::function<void()> onActiveChange;
    std::function<void(const Account&)> onAutoSwitch;
    std::function<void(const QString& id, const CachedUsage&)> onUsageStored;
    TimePoint lastSwitch = TimePoint::min();
    bool busy = false;
    QHash<QString, TimePoint> lastPoll;
    bool autoSwitching = false;

    // Stores the list under "accounts.index", then calls `onChange`.
    void saveAccounts();

    // The keyring copy of an account's OAuth object.
    QFuture<std::optional<QJsonObject>> readCopy(const QString& id) const;
    QFuture<bool> writeCopy(const QString& id, const QJsonObject& oauth) const;
    QFuture<void> removeCopy(const QString& id) const;

    const Clock& clock() const { return m_clock; }
    const KeychainStore& keychain() const { return m_keychain; }

private:
    void load();

    const Clock& m_clock;
    KeychainStore m_keychain;
    // The stored index as read when it did not decode; set aside at the next save.
    std::optional<QByteArray> m_damagedIndex;
};

}  // namespace quenmar
