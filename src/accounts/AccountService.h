#pragma once

#include "accounts/Account.h"
#include "accounts/AccountMenuEntry.h"
#include "accounts/CachedUsage.h"
#include "accounts/CaptureOutcome.h"
#include "accounts/LimitSource.h"
#include "accounts/OAuthClient.h"
#include "core/Clock.h"
#include "model/KeychainStore.h"
#include "platform/ClaudeLoginFile.h"
#include "platform/MainThreadContinuation.h"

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

class UsageService;

// The stored Claude logins: their records in the profile's settings
// ("accounts.index", "accounts.active"), a copy of each login's OAuth object
// in the keyring, and the operations that put one of them into Claude Code's
// login file. Created once at start-up; lives on the main thread.
class AccountService : public QObject {
public:
    // The keyring service of the copies; the account name is the account's id.
    static constexpr auto copyService = "de.ostrel.quenmar.account";
    static constexpr auto indexKey = "accounts.index";
    static constexpr auto activeKey = "accounts.active";
    // Where an index that no longer decodes is kept before it is replaced.
    static constexpr auto damagedIndexKey = "accounts.index.damaged";
    // The target of a switch while Claude Code's login is being replaced.
    static constexpr auto switchingKey = "accounts.switching";
    // The account id of figures measured while no account is active.
    static constexpr auto currentId = "current";
    static constexpr std::chrono::milliseconds busyWait{50};

    // Loads the list and the active id from the settings.
    explicit AccountService(const Clock& clock = Clock::system(), KeychainStore keychain = KeychainStore(),
                            ClaudeLoginFile loginFile = ClaudeLoginFile(defaultClaudeFolder()),
                            OAuthClient client = OAuthClient(), QObject* parent = nullptr);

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
    // Reads the active login's token and asks for inactive logins' figures.
    UsageService* usageService = nullptr;
    // No token refresh and no automatic switch in the temporary profile.
    bool temporaryProfile = false;

    // CLAUDE_CONFIG_DIR, else ~/.claude.
    static QString defaultClaudeFolder();

    // Stores the list under "accounts.index", then calls `onChange`.
    void saveAccounts();

    // The keyring copy of an account's OAuth object.
    QFuture<std::optional<QJsonObject>> readCopy(const QString& id) const;
    QFuture<bool> writeCopy(const QString& id, const QJsonObject& oauth) const;
    QFuture<void> removeCopy(const QString& id) const;

    QList<AccountMenuEntry> menuEntries() const;
    QList<LimitSource> limitSources() const;
    void recordUsage(const Usage& usage);
    void storeUsage(const Usage& usage, const QString& id);

    // Adds or updates the login Claude Code holds.
    QFuture<CaptureOutcome> captureCurrentLogin();
    // Puts a stored login into Claude Code's login file; true when it is there.
    // Call it under the busy protocol, as `switchToUnderBusy` does.
    QFuture<bool> switchTo(const QString& id);
    QFuture<bool> switchToUnderBusy(const QString& id);
    // Writes the active account's copy from Claude Code's credentials and
    // reads it back; true when the copy holds them (or nothing was to be kept).
    QFuture<bool> backUpActiveLogin(const QJsonObject& credentials);
    QFuture<void> removeAccount(const QString& id);
    QFuture<void> refreshProfiles();
    // A usable access token of an inactive account, refreshed when due or forced.
    QFuture<std::optional<QString>> inactiveAccessToken(const QString& id, bool force);
    QFuture<std::optional<QString>> credentialsText(const QString& id);
    // At launch: a switch that a crash interrupted after Claude Code's login
    // was replaced is completed, so the next switch backs up the right copy.
    QFuture<void> completeInterruptedSwitch();

    // Polling of the inactive accounts' figures, every 60 s, for accounts
    // whose figures are at least `age` seconds old.
    static constexpr double passSpacing = 60;
    static constexpr double preSwitchAge = 120;
    static constexpr double liveWindow = 240;
    static constexpr double switchSpacing = 300;
    void startPolling(double age);
    void stopPolling();
    QFuture<void> pollInactiveAccounts(double age);
    QFuture<void> pollAccount(const QString& id);

    // Called with every changed measurement of the active login: may start
    // the automatic switch, which runs on by itself.
    void considerAutoSwitch(const Usage& usage);
    std::optional<QString> autoSwitchTarget(const Usage& usage, const std::optional<QString>& active) const;
    std::optional<QString> confirmAutoSwitchTarget(const Usage& usage, const std::optional<QString>& active);
    // The running automatic switch; finished when there is none. True when it switched.
    QFuture<bool> autoSwitchTask() const { return m_autoSwitchTask; }

    // Runs `operation` once no other credential work runs.
    template <class T>
    QFuture<T> underBusy(std::function<QFuture<T>()> operation);

    const Clock& clock() const { return m_clock; }
    const KeychainStore& keychain() const { return m_keychain; }
    const ClaudeLoginFile& loginFile() const { return m_loginFile; }
    // Once the agent's environment is known: the login Claude Code really
    // uses may live in another configuration folder than this process's.
    void setLoginFile(ClaudeLoginFile loginFile) { m_loginFile = std::move(loginFile); }
    OAuthClient& client() { return m_client; }

private:
    void load();
    QFuture<void> acquireBusy();
    void setActive(const std::optional<QString>& id);
    Account* find(const QString& id);
    // The copy, or a refreshed object that could not be stored yet.
    QFuture<std::optional<QJsonObject>> currentCopy(const QString& id);
    QFuture<CaptureOutcome> finishCapture(const QJsonObject& oauth, std::optional<AccountProfile> profile);
    QFuture<bool> replaceLogin(const QString& id, QJsonObject credentials);
    QFuture<std::optional<QString>> refreshedToken(const QString& id, const QJsonObject& oauth);
    QFuture<void> refreshProfile(const Account& account);
    void pollLoop(quint64 generation, double age);
    QFuture<bool> runAutoSwitch(const QString& decidedFor, const Usage& usage);

    const Clock& m_clock;
    KeychainStore m_keychain;
    ClaudeLoginFile m_loginFile;
    OAuthClient m_client;
    // The stored index as read when it did not decode; set aside at the next save.
    std::optional<QByteArray> m_damagedIndex;
    // Refreshed credentials whose copy could not be written; written at the next use.
    QHash<QString, QJsonObject> m_unstored;
    quint64 m_pollGeneration = 0;
    QFuture<bool> m_autoSwitchTask = QtFuture::makeReadyFuture(false);
};

template <class T>
QFuture<T> AccountService::underBusy(std::function<QFuture<T>()> operation)
{
    return acquireBusy()
        .then(mainThreadContext(), whileAlive(this, [operation] { return operation(); }))
        .unwrap()
        .then(mainThreadContext(), whileAlive(this, [this](const T& result) {
            busy = false;
            return result;
        }));
}

}  // namespace quenmar
