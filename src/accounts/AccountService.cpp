/*
 * Keeps three places in step: the account list in the settings, a copy of each login's tokens in
 * the keyring, and the login file Claude Code reads. A switch backs up the login in that file,
 * puts the target's copy in its place and then saves the new active id. Work runs as chains of
 * futures, and sequences that touch tokens must hold the busy flag so they do not interleave.
 * Polling refreshes the usage of inactive accounts, and the automatic switch decides on those
 * figures.
 */
#include "accounts/AccountService.h"

#include "accounts/AutoSwitchChoice.h"
#include "platform/ClockTimer.h"
#include "accounts/CredentialsJson.h"
#include "accounts/UsageService.h"
#include "accounts/UsageSummary.h"
#include "core/Profile.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "platform/Localized.h"
#include "platform/MainThreadContinuation.h"
#include "sessions/Feedback.h"
#include "platform/Log.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QUuid>

#include <memory>
#include <utility>

namespace quenmar {

namespace {

QString key(const char* name) { return QString::fromLatin1(name); }

template <class T>
QFuture<T> ready(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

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

std::optional<QString> stringOf(const QJsonObject& object, const char* name)
{
    const QJsonValue value = object.value(QLatin1StringView(name));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

}  // namespace

AccountService::AccountService(const Clock& clock, KeychainStore keychain, ClaudeLoginFile loginFile,
                               OAuthClient client, QObject* parent)
    : QObject(parent),
      temporaryProfile(Profile::current().isTemporary()),
      m_clock(clock),
      m_keychain(std::move(keychain)),
      m_loginFile(std::move(loginFile)),
      m_client(std::move(client))
{
    // Loads before the constructor returns, so callers find the list and the active id in place at
    // once.
    load();
}

QString AccountService::defaultClaudeFolder()
{
    const QString configured = qEnvironmentVariable("CLAUDE_CONFIG_DIR");
    return configured.isEmpty() ? QDir::homePath() + QStringLiteral("/.claude") : configured;
}

// Writes nothing. A list that does not decode leaves the accounts empty and its raw bytes in
// m_damagedIndex, where saveAccounts finds them before it overwrites the stored value.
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

// Every change to the list ends here: the whole list is written again and onChange is told. Set
// the active id before calling it, so that listeners see both changes together.
void AccountService::saveAccounts()
{
    // The write below replaces the unreadable list, so its bytes are first moved to a key of their
    // own. The reset makes this happen once; later saves must not touch the rescued data.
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

// No active account is stored as a missing key, which load reads back as no id. The list is not
// saved and nobody is told; callers follow up with saveAccounts where that is needed.
void AccountService::setActive(const std::optional<QString>& id)
{
    activeId = id;
    if (id)
        quenmarSettingsDefaults().setValue(key(activeKey), *id);
    else
        quenmarSettingsDefaults().remove(key(activeKey));
}

// The pointer leads into the list and is good until the list next changes. Code that continues
// after an asynchronous step therefore keeps the id and looks the account up again; null means it
// has been removed meanwhile.
Account* AccountService::find(const QString& id)
{
    for (Account& account : accounts) {
        if (account.id == id)
            return &account;
    }
    return nullptr;
}

// A missing keyring entry and text that is not a JSON object both come back as no value. The
// continuation uses no member, so it needs no particular thread.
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
        return ready(false);
    return m_keychain.write(key(copyService), id, *text);
}

QFuture<void> AccountService::removeCopy(const QString& id) const
{
    return m_keychain.remove(key(copyService), id);
}

// --- lists and figures ---

QList<AccountMenuEntry> AccountService::menuEntries() const
{
    const TimePoint now = m_clock.now();
    QList<AccountMenuEntry> entries;
    for (const Account& account : accounts)
        entries.append({account.id, account.displayName(), activeId == account.id,
                        usageSummaryText(account.usage, !account.isUltra(), now)});
    return entries;
}

QList<LimitSource> AccountService::limitSources() const
{
    const QList<LimitKind> all{LimitKind::session, LimitKind::weekly, LimitKind::fable};
    // Without stored accounts there is still one source, under the same id that recordUsage
    // reports figures with when no account is active, so the two match up.
    if (accounts.isEmpty())
        return {LimitSource{key(currentId), localized("Aktueller Account"), QString(), all, std::nullopt}};
    const TimePoint now = m_clock.now();
    QList<LimitSource> sources;
    for (const Account& account : accounts) {
        std::optional<UsageSample> current;
        if (account.usage)
            current = UsageSample::of(account.id, *account.usage);
        // An Ultra account is offered without the session limit, and its summary is built with the
        // same distinction.
        sources.append({account.id, account.displayName(), usageSummaryText(account.usage, !account.isUltra(), now),
                        account.isUltra() ? QList<LimitKind>{LimitKind::weekly, LimitKind::fable} : all, current});
    }
    return sources;
}

// Figures measured for the login in use. With an active account they are kept in its record;
// otherwise they are passed on under the stand-alone id and not saved.
void AccountService::recordUsage(const Usage& usage)
{
    if (activeId) {
        storeUsage(usage, *activeId);
        return;
    }
    if (onUsageStored)
        onUsageStored(key(currentId), CachedUsage{usage, m_clock.now()});
}

// The account may have been removed while its figures were being fetched; they are then dropped.
// Otherwise they are stamped with the present time, which pollInactiveAccounts and
// confirmAutoSwitchTarget later use to judge their age.
void AccountService::storeUsage(const Usage& usage, const QString& id)
{
    Account* account = find(id);
    if (!account)
        return;
    const CachedUsage cached{usage, m_clock.now()};
    account->usage = cached;
    saveAccounts();
    if (onUsageStored)
        onUsageStored(id, cached);
}

// --- the busy protocol ---

QFuture<void> AccountService::acquireBusy()
{
    // The future finishes once the flag has been taken for the caller. The promise is shared
    // because QPromise cannot be copied, while a std::function needs a callable that can.
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // On the heap because a retry runs after this function has returned.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [this, promise, attempt] {
        // Tested and set with nothing in between: guarded sequences never interleave.
        if (!busy) {
            // Set before the promise finishes, so whatever runs on the finished future already
            // finds the flag held.
            busy = true;
            promise->finish();
            *attempt = nullptr;
            return;
        }
        // Waiters are not queued: each looks again after its own pause, so whoever looks first
        // after a release gets the flag, not necessarily whoever asked first.
        ClockTimer::sleep(m_clock, busyWait, this).then(mainThreadContext(), whileAlive(this, [attempt] {
            if (*attempt)
                (*attempt)();
        }));
    };
    (*attempt)();
    return future;
}

// switchTo does not take the flag itself, so a call from outside any guarded sequence has to come
// through here.
QFuture<bool> AccountService::switchToUnderBusy(const QString& id)
{
    return underBusy<bool>([this, id] { return switchTo(id); });
}

// --- capture ---

QFuture<CaptureOutcome> AccountService::captureCurrentLogin()
{
    return m_loginFile.read()
        .then(mainThreadContext(), whileAlive(this, [this](const std::optional<QString>& text) {
                  // A missing file, a file without login data and a login without an access token
                  // all end as noLogin, before any request is sent.
                  const auto oauth = text ? oauthObject(*text) : std::nullopt;
                  const auto token = oauth ? stringOf(*oauth, "accessToken") : std::nullopt;
                  if (!token)
                      return ready(CaptureOutcome::noLogin);
                  // A failed profile request does not stop the capture; finishCapture then works
                  // with what the login data itself holds.
                  return m_client.fetchAccountProfile(*token)
                      .then(mainThreadContext(), whileAlive(this, [this, oauth = *oauth](const std::optional<AccountProfile>& profile) {
                                return finishCapture(oauth, profile);
                            }))
                      .unwrap();
              }))
        .unwrap();
}

// Accounts are recognised by e-mail. When the profile gives none, nothing can match and the login
// becomes a new account, even if it is already stored. The tier from the profile goes before the
// one in the login data.
QFuture<CaptureOutcome> AccountService::finishCapture(const QJsonObject& oauth, std::optional<AccountProfile> profile)
{
    const std::optional<QString> email = profile ? profile->email : std::nullopt;
    const std::optional<QString> subscription = stringOf(oauth, "subscriptionType");
    const std::optional<QString> tier =
        profile && profile->tier ? profile->tier : stringOf(oauth, "rateLimitTier");
    std::optional<QString> known;
    if (email) {
        for (const Account& account : std::as_const(accounts)) {
            if (account.email == email) {
                known = account.id;
                break;
            }
        }
    }
    const QString id = known.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // The keyring copy is written before the record, so a failed write leaves the list as it was
    // and no new account appears without its tokens.
    return writeCopy(id, oauth).then(mainThreadContext(), whileAlive(this, [=, this](bool written) {
        if (!written)
            return CaptureOutcome::notStored;
        // Looked up again because the account may have been removed during the write; it is then
        // added anew under the same id. A known account keeps its alias, e-mail and usage, while
        // subscription and tier are replaced even by missing values.
        if (Account* account = known ? find(id) : nullptr) {
            account->subscription = subscription;
            account->tier = tier;
        } else {
            // With two accounts in the list and no e-mail, the new one is called "Konto 3".
            const QString alias =
                email.value_or(localized("Konto %1").arg(static_cast<qlonglong>(accounts.size()) + 1));
            accounts.append(Account{id, alias, email, subscription, std::nullopt, tier});
        }
        setActive(id);
        saveAccounts();
        return CaptureOutcome::stored;
    }));
}

// --- switching ---

QFuture<bool> AccountService::switchTo(const QString& id)
{
    // Switching to the active account or to an unknown id reports false without reading or writing
    // anything.
    if ((activeId && *activeId == id) || !find(id))
        return ready(false);
    return m_loginFile.read()
        .then(mainThreadContext(), whileAlive(this, [this, id](const std::optional<QString>& text) {
                  const auto credentials = text ? parseJSONObject(*text) : std::nullopt;
                  // The file must hold a JSON object, because the switch exchanges one key in it
                  // and keeps the rest.
                  if (!credentials)
                      return ready(false);
                  return backUpActiveLogin(*credentials)
                      .then(mainThreadContext(), whileAlive(this, [this, id, credentials = *credentials](bool kept) {
                                // Without a checked copy of the login being left, Claude
                                // Code's file is not touched: its refresh token may be the
                                // only valid one.
                                return kept ? replaceLogin(id, credentials) : ready(false);
                            }))
                      .unwrap();
              }))
        .unwrap();
}

// True means the login file may be replaced. That includes having nothing to keep: no active
// account, or a file without a login object. Otherwise the copy is written, read back and
// compared, since a reported success alone is not taken as proof.
QFuture<bool> AccountService::backUpActiveLogin(const QJsonObject& credentials)
{
    const QJsonValue oauth = credentials.value(QStringLiteral("claudeAiOauth"));
    if (!activeId || !oauth.isObject())
        return ready(true);
    const QString id = *activeId;
    const QJsonObject expected = oauth.toObject();
    return writeCopy(id, expected)
        .then(mainThreadContext(), whileAlive(this, [this, id, expected](bool written) {
                  if (!written)
                      return ready(false);
                  return readCopy(id).then(mainThreadContext(), whileAlive(this, [this, id, expected](const std::optional<QJsonObject>& stored) {
                      if (stored != expected)
                          return false;
                      // The file's login is now the stored one, so a refreshed copy still waiting
                      // for this account is out of date and must not overwrite it later.
                      m_unstored.remove(id);
                      return true;
                  }));
              }))
        .unwrap();
}

// Expects that the login being left has been backed up. Until the file write succeeds, a failure
// leaves the active id and the account list unchanged.
QFuture<bool> AccountService::replaceLogin(const QString& id, QJsonObject credentials)
{
    return currentCopy(id)
        .then(mainThreadContext(), whileAlive(this, [this, id, credentials](const std::optional<QJsonObject>& stored) mutable {
                  if (!stored)
                      return ready(false);
                  // Just the login object is exchanged; the other keys read from the file are
                  // written back with it.
                  credentials.insert(QStringLiteral("claudeAiOauth"), *stored);
                  const auto text = jsonText(credentials);
                  if (!text)
                      return ready(false);
                  // Marks the switch, so a crash after the file is replaced but
                  // before the active id is saved is completed at the next start.
                  quenmarSettingsDefaults().setValue(key(switchingKey), id);
                  return m_loginFile.write(*text).then(mainThreadContext(), whileAlive(this, [this, id, stored](bool written) {
                      if (!written) {
                          // The file was not replaced, so the next start has nothing to complete.
                          quenmarSettingsDefaults().remove(key(switchingKey));
                          return false;
                      }
                      // Also set by a switch the user asked for, so the automatic one keeps its
                      // distance from that too.
                      lastSwitch = m_clock.now();
                      Account* target = find(id);
                      if (target && !target->tier)
                          target->tier = stringOf(*stored, "rateLimitTier");
                      setActive(id);
                      saveAccounts();
                      // Goes after the active id is saved: removed earlier, a crash in between
                      // would leave the new login in the file under the old account's id, with no
                      // trace of it.
                      quenmarSettingsDefaults().remove(key(switchingKey));
                      if (onActiveChange)
                          onActiveChange();
                      qCInfo(lcAccounts) << "Account gewechselt";
                      return true;
                  }));
              }))
        .unwrap();
}

// Tells from the login file how far the marked switch got. If the file holds exactly the target's
// stored copy, it had been replaced and the active id is caught up; otherwise the old id stays.
// The marker is cleared in both cases.
QFuture<void> AccountService::completeInterruptedSwitch()
{
    const QVariant marker = quenmarSettingsDefaults().value(key(switchingKey));
    if (!marker.isValid())
        return QtFuture::makeReadyFuture();
    const QString id = marker.toString();
    return m_loginFile.read()
        .then(mainThreadContext(), whileAlive(this, [this, id](const std::optional<QString>& text) {
                  const auto held = text ? oauthObject(*text) : std::nullopt;
                  return readCopy(id).then(mainThreadContext(), whileAlive(this, [this, id, held](const std::optional<QJsonObject>& copy) {
                      quenmarSettingsDefaults().remove(key(switchingKey));
                      // A missing copy also differs from the held login, so it ends here. An id
                      // that is already active means the crash came after saving, with just the
                      // marker left over.
                      if (!held || copy != held || !find(id) || activeId == id)
                          return;
                      qCWarning(lcAccounts) << "Unterbrochener Kontowechsel abgeschlossen";
                      setActive(id);
                      saveAccounts();
                  }));
              }))
        .unwrap();
}

QFuture<void> AccountService::removeAccount(const QString& id)
{
    // Dropped first, so that a waiting refreshed copy is not written back to the keyring by a
    // later currentCopy.
    m_unstored.remove(id);
    return removeCopy(id).then(mainThreadContext(), whileAlive(this, [this, id] {
        accounts.removeIf([&](const Account& account) { return account.id == id; });
        // The login file is left alone: Claude Code stays logged in, but no stored account counts
        // as active any more.
        if (activeId == id)
            setActive(std::nullopt);
        saveAccounts();
    }));
}

// --- tokens of inactive accounts ---

QFuture<std::optional<QJsonObject>> AccountService::currentCopy(const QString& id)
{
    // A waiting copy goes before the keyring, which still holds the refresh token already spent.
    const auto pending = m_unstored.constFind(id);
    if (pending == m_unstored.constEnd())
        return readCopy(id);
    const QJsonObject refreshed = *pending;
    // Try again to store what an earlier refresh could not.
    return writeCopy(id, refreshed).then(mainThreadContext(), whileAlive(this, [this, id, refreshed](bool written) {
        // Compared again because a later refresh may have put newer credentials here during the
        // write; those must stay. The refreshed login is returned even if storing it failed once
        // more.
        if (written && m_unstored.value(id) == refreshed)
            m_unstored.remove(id);
        return std::optional(refreshed);
    }));
}

// Call it under the busy flag, since it may spend the account's refresh token. The active account
// gets nothing here: its login lives in Claude Code's file, and a refresh from this side would
// leave that file with a spent token.
QFuture<std::optional<QString>> AccountService::inactiveAccessToken(const QString& id, bool force)
{
    if (activeId == id)
        return ready(std::optional<QString>());
    return currentCopy(id)
        .then(mainThreadContext(), whileAlive(this, [this, id, force](const std::optional<QJsonObject>& oauth) {
                  if (!oauth)
                      return ready(std::optional<QString>());
                  // Unless forced, a token that does not need renewing yet is handed out as it is,
                  // without a request.
                  if (!force && !OAuthClient::needsTokenRefresh(*oauth, m_clock.now()))
                      return ready(stringOf(*oauth, "accessToken"));
                  return refreshedToken(id, *oauth);
              }))
        .unwrap();
}

QFuture<std::optional<QString>> AccountService::refreshedToken(const QString& id, const QJsonObject& oauth)
{
    const auto request = m_client.makeRefreshRequest(oauth);
    // A temporary profile sends no refresh, so an inactive account there yields a token just as
    // long as the stored one needs no renewal.
    if (temporaryProfile || !request)
        return ready(std::optional<QString>());
    return m_client.sendTokenRequest(*request)
        .then(mainThreadContext(), whileAlive(this, [this, id, oauth](const std::optional<QByteArray>& reply) {
                  const auto updated =
                      reply ? OAuthClient::applyRefreshReply(*reply, oauth, m_clock.now()) : std::nullopt;
                  if (!updated)
                      return ready(std::optional<QString>());
                  // The old refresh token is spent now: until the copy is written the
                  // new credentials are kept here, used, and written at the next call.
                  m_unstored.insert(id, *updated);
                  return writeCopy(id, *updated).then(mainThreadContext(), whileAlive(this, [this, id, updated](bool written) {
                      if (written && m_unstored.value(id) == *updated)
                          m_unstored.remove(id);
                      if (!written)
                          qCCritical(lcAccounts) << "Token erneuert, aber nicht gespeichert";
                      // The new token is handed out even when storing failed; m_unstored still has
                      // the full credentials for the next attempt.
                      return stringOf(*updated, "accessToken");
                  }));
              }))
        .unwrap();
}

// The text comes in two shapes: for the active account it is the whole login file with the login
// object inside, otherwise the bare login object. A waiting refreshed copy goes before the keyring
// here as well.
QFuture<std::optional<QString>> AccountService::credentialsText(const QString& id)
{
    if (activeId == id)
        return m_loginFile.read();
    const auto pending = m_unstored.constFind(id);
    if (pending != m_unstored.constEnd())
        return ready(jsonText(*pending));
    return m_keychain.read(key(copyService), id);
}

// --- profiles ---

QFuture<void> AccountService::refreshProfiles()
{
    QFuture<void> chain = QtFuture::makeReadyFuture();
    for (const Account& account : std::as_const(accounts)) {
        // Each account is handled after the one before it has finished. It is captured by value
        // because the list may change during the walk, which would leave a reference dangling.
        chain = chain.then(mainThreadContext(), whileAlive(this, [this, account] { return refreshProfile(account); })).unwrap();
    }
    // The steps change tiers in memory, and this single save at the end writes them all.
    return chain.then(mainThreadContext(), whileAlive(this, [this] { saveAccounts(); }));
}

QFuture<void> AccountService::refreshProfile(const Account& account)
{
    const QString id = account.id;
    // Removed while the walk went on: skipped.
    if (!find(id))
        return QtFuture::makeReadyFuture();
    const bool hadTier = account.tier.has_value();
    QFuture<std::optional<QString>> token;
    // The active account's token comes from the usage service without the busy flag; without that
    // service there is none, and the profile request is skipped.
    if (activeId == id)
        token = usageService ? usageService->readKeychainToken() : ready(std::optional<QString>());
    else
        token = underBusy<std::optional<QString>>([this, id] { return inactiveAccessToken(id, false); });

    auto fromCredentials = [this, id] {
        return underBusy<std::optional<QString>>([this, id] { return credentialsText(id); })
            .then(mainThreadContext(), whileAlive(this, [this, id](const std::optional<QString>& text) {
                if (!text)
                    return;
                auto object = oauthObject(*text);
                // credentialsText gives either the whole login file or the bare login object, so
                // both shapes are tried.
                if (!object)
                    object = parseJSONObject(*text);
                const auto tier = object ? stringOf(*object, "rateLimitTier") : std::nullopt;
                if (Account* live = find(id); live && tier)
                    live->tier = tier;
            }));
    };
    return token
        .then(mainThreadContext(), whileAlive(this, [this](const std::optional<QString>& found) {
                  if (!found)
                      return ready(std::optional<AccountProfile>());
                  return m_client.fetchAccountProfile(*found);
              }))
        .unwrap()
        .then(mainThreadContext(), whileAlive(this, [this, id, hadTier, fromCredentials](const std::optional<AccountProfile>& profile) {
                  // A tier from the profile replaces the old one. Without it an existing tier
                  // stays, and the stored credentials are consulted just for an account that had
                  // none when the walk began.
                  if (profile && profile->tier) {
                      if (Account* live = find(id))
                          live->tier = profile->tier;
                      return QtFuture::makeReadyFuture();
                  }
                  if (hadTier)
                      return QtFuture::makeReadyFuture();
                  return fromCredentials();
              }))
        .unwrap();
}

// --- polling the inactive accounts ---

void AccountService::startPolling(double age)
{
    // The new number makes an earlier loop stop at its next check, so starting twice does not
    // leave two loops going.
    const quint64 generation = ++m_pollGeneration;
    pollLoop(generation, age);
}

void AccountService::stopPolling() { ++m_pollGeneration; }

// The number is checked at the start of a pass, so a pass under way when polling stops still runs
// to its end. The pause begins after the pass has finished, which keeps the passes of one loop
// from overlapping.
void AccountService::pollLoop(quint64 generation, double age)
{
    if (generation != m_pollGeneration)
        return;
    pollInactiveAccounts(age).then(mainThreadContext(), whileAlive(this, [this, generation, age] {
        ClockTimer::sleep(m_clock, std::chrono::duration<double>(passSpacing), this).then(mainThreadContext(), whileAlive(this, [=, this] {
            pollLoop(generation, age);
        }));
    }));
}

QFuture<void> AccountService::pollInactiveAccounts(double age)
{
    const TimePoint now = m_clock.now();
    QStringList due;
    for (const Account& account : std::as_const(accounts)) {
        if (activeId == account.id)
            continue;
        // The later of the last attempt and the stored figures counts. With an age of 600 seconds,
        // an attempt 700 seconds ago and figures 200 seconds old, the account is not due yet.
        TimePoint latest = lastPoll.value(account.id, TimePoint::min());
        if (account.usage)
            latest = std::max(latest, account.usage->at);
        // The minimum stands for never polled and is tested first, because subtracting it from the
        // present time would overflow.
        if (latest == TimePoint::min() || std::chrono::duration<double>(now - latest).count() >= age)
            due.append(account.id);
    }
    if (!due.isEmpty())
        qCInfo(lcAccounts, "inaktive Accounts abfragen: %lld", static_cast<long long>(due.size()));
    QFuture<void> chain = QtFuture::makeReadyFuture();
    for (const QString& id : std::as_const(due)) {
        chain = chain
                    .then(mainThreadContext(), whileAlive(this, [this, id, now] {
                              // Noted before the outcome is known, so an account whose request
                              // fails also waits the full age before it is asked again.
                              lastPoll.insert(id, now);
                              return pollAccount(id);
                          }))
                    .unwrap();
    }
    return chain;
}

QFuture<void> AccountService::pollAccount(const QString& id)
{
    if (!usageService)
        return QtFuture::makeReadyFuture();
    using Result = UsageService::Result;
    // Each token request goes through the busy flag by itself; the usage requests below are made
    // outside it, so a slow reply does not hold up a switch.
    auto token = [this, id](bool force) {
        return underBusy<std::optional<QString>>([this, id, force] { return inactiveAccessToken(id, force); });
    };
    return token(false)
        .then(mainThreadContext(), whileAlive(this, [this, token](const std::optional<QString>& found) {
                  if (!found) {
                      qCCritical(lcAccounts) << "inaktiver Account: kein gültiger Token";
                      return QtFuture::makeReadyFuture(std::optional<Result>());
                  }
                  return usageService->fetchUsage(*found)
                      .then(mainThreadContext(), whileAlive(this, [this, token](const Result& first) {
                                if (first.kind != Result::Kind::rateLimited)
                                    return QtFuture::makeReadyFuture(first);
                                // A 429 may mean a spent token: one forced refresh, one retry.
                                return token(true)
                                    .then(mainThreadContext(), whileAlive(this, [this, first](const std::optional<QString>& renewed) {
                                              // Without a renewed token the first answer stands
                                              // and is reported as rate limited below.
                                              return renewed ? usageService->fetchUsage(*renewed)
                                                             : QtFuture::makeReadyFuture(first);
                                          }))
                                    .unwrap();
                            }))
                      .unwrap()
                      .then([](const Result& result) { return std::optional(result); });
              }))
        .unwrap()
        .then(mainThreadContext(), whileAlive(this, [this, id](const std::optional<Result>& result) {
            if (!result)
                return;
            if (result->kind == Result::Kind::ok) {
                // Figures for an account that became the active one meanwhile are dropped.
                if (activeId != id)
                    storeUsage(result->usage, id);
            } else if (result->kind == Result::Kind::rateLimited) {
                qCCritical(lcAccounts) << "inaktiver Account: 429, nächster Versuch im nächsten Intervall";
            }
        }));
}

// --- switching by itself ---

std::optional<QString> AccountService::autoSwitchTarget(const Usage& usage, const std::optional<QString>& active) const
{
    return AutoSwitchChoice::target(accounts, active, usage, Settings::autoSwitchThreshold(),
                                    Settings::autoSwitchOnPace(), m_clock.now());
}

// Cheap tests come first: this decides on the figures already in memory, and runAutoSwitch goes to
// the network just when a target exists. At least two accounts and an active one are required, and
// one run at a time.
void AccountService::considerAutoSwitch(const Usage& usage)
{
    if (temporaryProfile || !Settings::autoSwitchEnabled() || accounts.size() < 2 || !activeId || autoSwitching)
        return;
    // The minimum means no switch has happened since the start; subtracting it would overflow, so
    // it is ruled out before the distance is computed.
    if (lastSwitch != TimePoint::min() &&
        std::chrono::duration<double>(m_clock.now() - lastSwitch).count() < switchSpacing)
        return;
    if (!autoSwitchTarget(usage, activeId))
        return;
    // Set before the run starts, so figures that arrive while it is polling do not start a second
    // one.
    autoSwitching = true;
    m_autoSwitchTask = runAutoSwitch(*activeId, usage);
}

// Chooses again after the poll, because fresh figures may favour another account or none. The
// target must also have figures no older than liveWindow, so one whose poll brought nothing is not
// chosen on old numbers.
std::optional<QString> AccountService::confirmAutoSwitchTarget(const Usage& usage,
                                                               const std::optional<QString>& active)
{
    const auto target = autoSwitchTarget(usage, active);
    if (!target)
        return std::nullopt;
    const Account* account = find(*target);
    const TimePoint now = m_clock.now();
    if (!account || !account->usage || std::chrono::duration<double>(now - account->usage->at).count() > liveWindow) {
        qCInfo(lcAccounts) << "Auto-Wechsel verworfen: Ziel nicht live bestätigt";
        return std::nullopt;
    }
    return target;
}

// Polls the other accounts first, then confirms the target and switches under the busy flag. The
// polling itself must stay outside that flag, because each of its token requests takes it.
QFuture<bool> AccountService::runAutoSwitch(const QString& decidedFor, const Usage& usage)
{
    return pollInactiveAccounts(preSwitchAge)
        .then(mainThreadContext(), whileAlive(this, [this, decidedFor, usage] {
                  // If the active account changed during the poll, the usage passed in belongs to
                  // a login no longer in use, and the run ends without a switch.
                  const auto target = activeId == decidedFor ? confirmAutoSwitchTarget(usage, activeId)
                                                             : std::nullopt;
                  if (!target)
                      return QtFuture::makeReadyFuture(false);
                  return underBusy<bool>([this, id = *target] { return switchTo(id); })
                      .then(mainThreadContext(), whileAlive(this, [this, id = *target](bool switched) {
                          // Looked up after the switch, since the list may have changed while it
                          // ran; sound and callback are left out when the account is gone.
                          const Account* account = switched ? find(id) : nullptr;
                          if (account) {
                              Feedback::play(Feedback::Sound::toggle);
                              if (onAutoSwitch)
                                  onAutoSwitch(*account);
                          }
                          return switched;
                      }));
              }))
        .unwrap()
        .then(mainThreadContext(), whileAlive(this, [this](bool switched) {
            // Both outcomes pass through here, so a run that found no target or failed to switch
            // also makes room for the next.
            autoSwitching = false;
            return switched;
        }));
}

}  // namespace quenmar
