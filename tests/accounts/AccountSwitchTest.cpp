#include "AccountsFixture.h"

#include "accounts/AccountService.h"
#include "platform/ClockTimer.h"
#include "accounts/CredentialsJson.h"
#include "accounts/UsageService.h"
#include "sessions/Feedback.h"
#include "support/AwaitFuture.h"
#include "support/Fixtures.h"
#include "support/HttpTestServer.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/SessionBus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::chrono_literals;
using quenmar::Account;
using quenmar::AccountService;
using quenmar::CaptureOutcome;
using quenmar::ClaudeLoginFile;
using quenmar::KeychainStore;
using quenmar::OAuthClient;
using quenmar::ServiceEndpoints;
using quenmar::test::await;
using quenmar::test::HttpTestServer;
using quenmar::test::LogCapture;
namespace fs = std::filesystem;

namespace {

QJsonObject oauthOf(const QString& name, qint64 expiresAt = 4'000'000'000'000)
{
    return QJsonObject{{"accessToken", "sk-ant-oat01-" + name + "-SECRET"},
                       {"refreshToken", "sk-ant-ort01-" + name + "-SECRET"},
                       {"expiresAt", expiresAt},
                       {"scopes", QJsonArray{"user:inference"}},
                       {"subscriptionType", "max"}};
}

// Stored logins in a real keyring, Claude Code's login file in a temporary
// home, and the OAuth endpoints on a local server. The keyring tool fails
// every write while `failWrites` exists.
class AccountSwitchTest : public quenmar::test::AccountsFixture {
protected:
    AccountSwitchTest()
    {
        quenmar::ClockTimer::recheck = 5ms;
        quenmar::test::writeFile(flakyTool, "#!/bin/sh\nif [ \"$1\" = store ] && [ -e '" + failWrites.string() +
                                                "' ]; then cat >/dev/null; exit 1; fi\nexec /usr/bin/secret-tool \"$@\"\n");
        fs::permissions(flakyTool, fs::perms::owner_all);
        bus.startKeyring();
    }
    ~AccountSwitchTest() override { quenmar::ClockTimer::recheck = 0ms; }

    std::unique_ptr<AccountService> open()
    {
        auto made = std::make_unique<AccountService>(
            clock, KeychainStore(QString::fromStdString(flakyTool.string())),
            ClaudeLoginFile(QString::fromStdString(claudeFolder.string())),
            OAuthClient(ServiceEndpoints{server.baseUrl(), server.baseUrl(), "client"}));
        made->temporaryProfile = false;
        return made;
    }

    // Accounts A (active), B and C, each with its copy; Claude Code holds A.
    void storeThree()
    {
        for (const char* id : {"A", "B", "C"}) {
            service->accounts.append(Account{id, QString("Konto ") + id, QString(id) + "@example.org", "max",
                                             std::nullopt, id == QString("C") ? std::optional<QString>("t3") : std::nullopt});
            ASSERT_TRUE(await(service->writeCopy(id, oauthOf(id))));
        }
        service->saveAccounts();
        service->activeId = "A";
        writeClaudeLogin(oauthOf("A"));
    }

    void writeClaudeLogin(const QJsonObject& oauth)
    {
        quenmar::test::writeFile(claudeFolder / ".credentials.json",
                                 QJsonDocument(QJsonObject{{"claudeAiOauth", oauth}, {"mcpOAuth", QJsonObject{{"x", 1}}}})
                                     .toJson(QJsonDocument::Compact)
                                     .toStdString());
    }
    QJsonObject claudeLogin() const
    {
        return *quenmar::parseJSONObject(QString::fromStdString(quenmar::test::readFile(claudeFolder / ".credentials.json")));
    }
    QJsonObject heldOAuth() const { return claudeLogin().value("claudeAiOauth").toObject(); }
    std::optional<QJsonObject> copy(const QString& id) { return await(service->readCopy(id)); }

    fs::path claudeFolder = home.home() / ".claude";
    fs::path flakyTool = home.root() / "secret-tool-flaky";
    fs::path failWrites = home.root() / "fail-writes";
    quenmar::test::SessionBus bus{home.root()};
    HttpTestServer server;
    quenmar::test::ManualClock clock;
    std::unique_ptr<AccountService> service = open();
};

TEST_F(AccountSwitchTest, CaptureUpdatesAKnownLoginOrAddsANewOne)
{
    storeThree();
    service->accounts[1].tier = "old-tier";
    service->activeId = std::nullopt;
    QJsonObject held = oauthOf("B2");
    held.remove("subscriptionType");
    writeClaudeLogin(held);
    server.queueReply("/api/oauth/profile", HttpTestServer::json(200, R"({"account":{"email":"B@example.org"}})"));
    ASSERT_EQ(await(service->captureCurrentLogin()), CaptureOutcome::stored);
    ASSERT_EQ(service->accounts.size(), 3);
    EXPECT_EQ(service->accounts[1].subscription, std::nullopt) << "replaced, also by a missing value";
    EXPECT_EQ(service->accounts[1].tier, std::nullopt);
    EXPECT_EQ(service->accounts[1].alias, "Konto B");
    EXPECT_EQ(service->activeId, "B");
    EXPECT_EQ(settings->value("accounts.active").toString(), "B");
    EXPECT_EQ(copy("B"), held);
    EXPECT_EQ(server.requests("/api/oauth/profile").value(0).header("Authorization"), "Bearer sk-ant-oat01-B2-SECRET");

    service->accounts.removeLast();
    server.queueReply("/api/oauth/profile", HttpTestServer::json(500, "{}"));
    writeClaudeLogin(oauthOf("N"));
    ASSERT_EQ(await(service->captureCurrentLogin()), CaptureOutcome::stored);
    ASSERT_EQ(service->accounts.size(), 3);
    const Account added = service->accounts.last();
    EXPECT_EQ(added.alias, "Konto 3");
    EXPECT_EQ(added.email, std::nullopt);
    EXPECT_EQ(added.subscription, "max");
    EXPECT_EQ(added.id, added.id.toUpper());
    EXPECT_EQ(added.id.size(), 36);
    EXPECT_EQ(service->activeId, added.id);
    EXPECT_EQ(copy(added.id), oauthOf("N"));

    writeClaudeLogin(QJsonObject{{"refreshToken", "x"}});
    EXPECT_EQ(await(service->captureCurrentLogin()), CaptureOutcome::noLogin) << "no access token";
}

// A login the keyring cannot take is not reported as missing, and leaves the
// list and Claude Code's login as they were.
TEST_F(AccountSwitchTest, ALoginTheKeyringCannotTakeIsNotStored)
{
    storeThree();
    writeClaudeLogin(oauthOf("N"));
    const std::string held = quenmar::test::readFile(claudeFolder / ".credentials.json");
    bus.stopKeyring();
    server.queueReply("/api/oauth/profile", HttpTestServer::json(200, R"({"account":{"email":"N@example.org"}})"));
    EXPECT_EQ(await(service->captureCurrentLogin()), CaptureOutcome::notStored);
    EXPECT_EQ(service->accounts.size(), 3);
    EXPECT_EQ(service->activeId, "A");
    EXPECT_EQ(quenmar::test::readFile(claudeFolder / ".credentials.json"), held);
}

TEST_F(AccountSwitchTest, ASwitchBacksUpTheLeftLoginAndKeepsClaudeCodesOtherKeys)
{
    storeThree();
    QJsonObject rotated = oauthOf("A-rotated");
    writeClaudeLogin(rotated);  // Claude Code refreshed A's token meanwhile
    QJsonObject targetCopy = oauthOf("B");
    targetCopy.insert("rateLimitTier", "default_claude_max_5x");
    ASSERT_TRUE(await(service->writeCopy("B", targetCopy)));
    int activeChanges = 0;
    service->onActiveChange = [&] { ++activeChanges; };

    ASSERT_TRUE(await(service->switchToUnderBusy("B")));
    EXPECT_EQ(heldOAuth(), targetCopy);
    EXPECT_EQ(claudeLogin().value("mcpOAuth"), QJsonObject({{"x", 1}}));
    EXPECT_EQ(copy("A"), rotated) << "the login being left is kept";
    EXPECT_EQ(service->activeId, "B");
    EXPECT_EQ(settings->value("accounts.active").toString(), "B");
    EXPECT_EQ(service->accounts[1].tier, "default_claude_max_5x");
    EXPECT_EQ(service->lastSwitch, clock.now());
    EXPECT_EQ(activeChanges, 1);
    EXPECT_FALSE(service->busy);
    EXPECT_EQ(fs::status(claudeFolder / ".credentials.json").permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(settings->value("accounts.switching").isValid());

    const std::string before = quenmar::test::readFile(claudeFolder / ".credentials.json");
    EXPECT_FALSE(await(service->switchTo("B"))) << "to the active account";
    EXPECT_FALSE(await(service->switchTo("nobody")));
    EXPECT_EQ(quenmar::test::readFile(claudeFolder / ".credentials.json"), before);
    EXPECT_EQ(activeChanges, 1);
}

TEST_F(AccountSwitchTest, AFailedBackupLeavesClaudeCodesLoginAlone)
{
    storeThree();
    writeClaudeLogin(oauthOf("A-rotated"));
    const std::string before = quenmar::test::readFile(claudeFolder / ".credentials.json");
    quenmar::test::writeFile(failWrites, "");
    EXPECT_FALSE(await(service->switchToUnderBusy("B")));
    EXPECT_EQ(quenmar::test::readFile(claudeFolder / ".credentials.json"), before);
    EXPECT_EQ(service->activeId, "A");
    EXPECT_EQ(service->lastSwitch, quenmar::TimePoint::min());
}

TEST_F(AccountSwitchTest, TwoSwitchesStartedTogetherRunOneAfterTheOther)
{
    storeThree();
    auto first = service->switchToUnderBusy("B");
    auto second = service->switchToUnderBusy("C");
    EXPECT_TRUE(await(first));
    EXPECT_FALSE(second.isFinished());
    // The second waits for the flag in steps of 50 ms on the clock.
    for (int i = 0; i < 400 && !second.isFinished(); ++i) {
        clock.advance(50ms);
        QTest::qWait(10);
    }
    EXPECT_TRUE(await(second));
    EXPECT_EQ(service->activeId, "C");
    EXPECT_EQ(heldOAuth(), oauthOf("C"));
    EXPECT_EQ(copy("A"), oauthOf("A"));
    EXPECT_EQ(copy("B"), oauthOf("B")) << "B was backed up from B's own login";
}

TEST_F(AccountSwitchTest, AnInterruptedSwitchIsCompletedAtStart)
{
    storeThree();
    // Claude Code's file was replaced by B's login, the active id not yet saved.
    settings->setValue("accounts.active", "A");
    settings->setValue("accounts.switching", "B");
    writeClaudeLogin(oauthOf("B"));
    auto restarted = open();
    EXPECT_EQ(restarted->activeId, "A");
    await(restarted->completeInterruptedSwitch());
    EXPECT_EQ(restarted->activeId, "B");
    EXPECT_EQ(settings->value("accounts.active").toString(), "B");
    EXPECT_FALSE(settings->value("accounts.switching").isValid());

    // Interrupted before the file was replaced: A stays.
    settings->setValue("accounts.switching", "C");
    auto again = open();
    await(again->completeInterruptedSwitch());
    EXPECT_EQ(again->activeId, "B");
    EXPECT_FALSE(settings->value("accounts.switching").isValid());
}

TEST_F(AccountSwitchTest, RemovingTheActiveAccountLeavesClaudeCodesLogin)
{
    storeThree();
    const std::string before = quenmar::test::readFile(claudeFolder / ".credentials.json");
    int activeChanges = 0;
    service->onActiveChange = [&] { ++activeChanges; };
    await(service->removeAccount("A"));
    EXPECT_EQ(service->accounts.size(), 2);
    EXPECT_EQ(service->activeId, std::nullopt);
    EXPECT_FALSE(settings->value("accounts.active").isValid());
    EXPECT_EQ(copy("A"), std::nullopt);
    EXPECT_EQ(quenmar::test::readFile(claudeFolder / ".credentials.json"), before);
    EXPECT_EQ(activeChanges, 0);
}

TEST_F(AccountSwitchTest, ARefreshThatCannotBeStoredIsUsedAndStoredLater)
{
    storeThree();
    const qint64 soon = clock.now().time_since_epoch() / 1ms + 60'000;
    ASSERT_TRUE(await(service->writeCopy("B", oauthOf("B", soon))));
    server.setReply("/v1/oauth/token",
                    HttpTestServer::json(200, R"({"access_token":"sk-ant-oat01-B2-SECRET","expires_in":28800,
                                                  "refresh_token":"sk-ant-ort01-B2-SECRET"})"));
    LogCapture log;
    EXPECT_EQ(await(service->inactiveAccessToken("A", false)), std::nullopt) << "the active account";

    quenmar::test::writeFile(failWrites, "");
    EXPECT_EQ(await(service->inactiveAccessToken("B", false)), "sk-ant-oat01-B2-SECRET");
    EXPECT_EQ(log.count("Token erneuert, aber nicht gespeichert"), 1);
    EXPECT_EQ(copy("B")->value("refreshToken"), "sk-ant-ort01-B-SECRET") << "the write failed";

    fs::remove(failWrites);
    EXPECT_EQ(await(service->inactiveAccessToken("B", false)), "sk-ant-oat01-B2-SECRET");
    EXPECT_EQ(server.requests("/v1/oauth/token").size(), 1) << "the kept token is still fresh";
    EXPECT_EQ(copy("B")->value("refreshToken"), "sk-ant-ort01-B2-SECRET") << "stored at the next call";
    for (const auto& line : log.lines())
        EXPECT_FALSE(line.message.contains("SECRET")) << line.message.toStdString();

    ASSERT_TRUE(await(service->writeCopy("C", oauthOf("C", soon))));
    service->temporaryProfile = true;
    EXPECT_EQ(await(service->inactiveAccessToken("C", false)), std::nullopt) << "no refresh in \"tmp\"";
    EXPECT_EQ(await(service->inactiveAccessToken("C", true)), std::nullopt);
    EXPECT_EQ(server.requests("/v1/oauth/token").size(), 1);
}

TEST_F(AccountSwitchTest, ProfilesFillTiersAndFiguresReachTheLists)
{
    storeThree();
    QJsonObject bCopy = oauthOf("B");
    bCopy.insert("rateLimitTier", "from-copy");
    ASSERT_TRUE(await(service->writeCopy("B", bCopy)));
    server.setReply("/api/oauth/profile", HttpTestServer::json(200, R"({"organization":{"rate_limit_tier":"t-prof"}})"));
    server.queueReply("/api/oauth/profile", HttpTestServer::json(500, "{}"));  // B
    int changes = 0;
    service->onChange = [&] { ++changes; };
    await(service->refreshProfiles());
    EXPECT_EQ(service->accounts[0].tier, std::nullopt) << "no usage service: no token for the active login";
    EXPECT_EQ(service->accounts[1].tier, "from-copy") << "no profile: the tier of the stored credentials";
    EXPECT_EQ(service->accounts[2].tier, "t-prof") << "the profile's tier replaces a known one";
    EXPECT_EQ(service->accounts[2].email, "C@example.org");
    EXPECT_EQ(changes, 1);

    QList<std::pair<QString, quenmar::CachedUsage>> stored;
    service->onUsageStored = [&](const QString& id, const quenmar::CachedUsage& figures) { stored.append({id, figures}); };
    service->recordUsage(quenmar::Usage{42, 13, 1, std::nullopt, std::nullopt});
    service->storeUsage(quenmar::Usage{1, 2, 3, std::nullopt, std::nullopt}, "nobody");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].first, "A");
    EXPECT_EQ(changes, 2);
    const auto entries = service->menuEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(entries[0].active);
    EXPECT_EQ(entries[0].detail, "5h 42% · 7d 13% · gerade eben");
    EXPECT_FALSE(entries[1].active);
    const auto sources = service->limitSources();
    ASSERT_EQ(sources.size(), 3);
    EXPECT_EQ(sources[0].current->session, 42);
    EXPECT_EQ(sources[1].current, std::nullopt);

    service->activeId = std::nullopt;
    service->accounts.clear();
    service->recordUsage(quenmar::Usage{5, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(stored.last().first, "current");
    EXPECT_EQ(changes, 2) << "nothing saved without an active account";
    const auto current = service->limitSources();
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current[0].id, "current");
    EXPECT_EQ(current[0].title, "Aktueller Account");
}

// The inactive accounts' figures and the automatic switch, with the usage
// endpoint on the local server.
class AccountPollingTest : public AccountSwitchTest {
protected:
    AccountPollingTest()
    {
        service->usageService = &usage;
        settings->setValue("autoswitch.enabled", true);
        quenmar::Feedback::setSoundOutput([this](const QString& sound, double) { sounds.append(sound); });
    }
    ~AccountPollingTest() override { quenmar::Feedback::setSoundOutput(nullptr); }

    void measuredAgo(int index, std::chrono::seconds age, std::optional<qint64> session, std::optional<qint64> weekly)
    {
        service->accounts[index].usage =
            quenmar::CachedUsage{quenmar::Usage{session, weekly, std::nullopt, std::nullopt, std::nullopt},
                                 clock.now() - age};
    }
    QList<QByteArray> bearers() const
    {
        QList<QByteArray> tokens;
        for (const auto& request : server.requests(usagePath))
            tokens.append(request.header("Authorization").mid(7));
        return tokens;
    }

    static inline const QByteArray usagePath = "/api/oauth/usage";
    quenmar::UsageService usage{clock, ClaudeLoginFile(QString::fromStdString(claudeFolder.string())),
                                OAuthClient(ServiceEndpoints{server.baseUrl(), server.baseUrl(), "client"})};
    QStringList sounds;
};

TEST_F(AccountPollingTest, OnlyInactiveAccountsWithOldFiguresArePolled)
{
    storeThree();
    measuredAgo(0, 5000s, 1, 1);
    measuredAgo(1, 1199s, 1, 1);
    measuredAgo(2, 1200s, 1, 1);
    server.setReply(usagePath, HttpTestServer::json(200, R"({"five_hour":{"utilization":5}})"));
    QList<QString> stored;
    service->onUsageStored = [&](const QString& id, const quenmar::CachedUsage&) { stored.append(id); };
    await(service->pollInactiveAccounts(1200));
    EXPECT_EQ(bearers(), QList<QByteArray>{"sk-ant-oat01-C-SECRET"});
    EXPECT_EQ(stored, QList<QString>{"C"});
    EXPECT_EQ(service->accounts[2].usage->figures.session, 5);
    EXPECT_EQ(service->accounts[2].usage->at, clock.now());
    EXPECT_EQ(service->lastPoll.value("C"), clock.now());

    clock.advance(1s);
    await(service->pollInactiveAccounts(1200));
    EXPECT_EQ(bearers().size(), 2);
    EXPECT_EQ(bearers().last(), "sk-ant-oat01-B-SECRET");
}

TEST_F(AccountPollingTest, A429BringsOneForcedRefreshAndOneRetry)
{
    storeThree();
    server.queueReply(usagePath, HttpTestServer::json(429, "{}"));
    server.setReply(usagePath, HttpTestServer::json(200, R"({"seven_day":{"utilization":12}})"));
    server.setReply("/v1/oauth/token", HttpTestServer::json(200, R"({"access_token":"sk-ant-oat01-B2-SECRET","expires_in":3600})"));
    await(service->pollAccount("B"));
    EXPECT_EQ(server.requests("/v1/oauth/token").size(), 1);
    EXPECT_EQ(bearers(), (QList<QByteArray>{"sk-ant-oat01-B-SECRET", "sk-ant-oat01-B2-SECRET"}));
    EXPECT_EQ(service->accounts[1].usage->figures.weekly, 12);
    EXPECT_EQ(copy("B")->value("accessToken"), "sk-ant-oat01-B2-SECRET");

    LogCapture log;
    server.queueReply(usagePath, HttpTestServer::json(429, "{}"));
    server.queueReply(usagePath, HttpTestServer::json(429, "{}"));
    await(service->pollAccount("C"));
    EXPECT_EQ(log.count("inaktiver Account: 429, nächster Versuch im nächsten Intervall"), 1);

    // Figures for an account that became the active one during the request are dropped.
    server.setReply(usagePath, HttpTestServer::json(200, R"({"seven_day":{"utilization":77}})", 1s));
    const qsizetype asked = bearers().size();
    auto pending = service->pollAccount("C");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bearers().size() == asked + 1; }, 10'000));
    service->activeId = "C";
    await(pending);
    EXPECT_EQ(service->accounts[2].usage, std::nullopt);
}

TEST_F(AccountPollingTest, ASwitchByItselfNeedsConfirmedFiguresAndSpacing)
{
    storeThree();
    measuredAgo(1, 1000s, 0, 10);  // B: room, but its figures are old
    measuredAgo(2, 10s, 95, 0);    // C: its five-hour window is nearly spent
    const quenmar::Usage near{95, 10, std::nullopt, std::nullopt, std::nullopt};
    int switched = 0;
    service->onAutoSwitch = [&](const Account&) { ++switched; };

    server.setReply(usagePath, HttpTestServer::json(500, "{}"));
    LogCapture log;
    service->considerAutoSwitch(near);
    EXPECT_TRUE(service->autoSwitching);
    EXPECT_FALSE(await(service->autoSwitchTask()));
    EXPECT_EQ(log.count("Auto-Wechsel verworfen: Ziel nicht live bestätigt"), 1);
    EXPECT_FALSE(service->autoSwitching);
    EXPECT_EQ(service->activeId, "A");

    service->lastSwitch = clock.now() - 299s;
    service->considerAutoSwitch(near);
    EXPECT_FALSE(service->autoSwitching) << "299 s after a switch";
    service->lastSwitch = clock.now() - 300s;
    service->temporaryProfile = true;
    service->considerAutoSwitch(near);
    EXPECT_FALSE(service->autoSwitching) << "the temporary profile";
    service->temporaryProfile = false;

    clock.advance(200s);  // B is due for the pre-switch poll again
    server.setReply(usagePath, HttpTestServer::json(200, R"({"seven_day":{"utilization":10}})"));
    service->considerAutoSwitch(near);
    EXPECT_TRUE(await(service->autoSwitchTask()));
    EXPECT_EQ(service->activeId, "B");
    EXPECT_EQ(heldOAuth(), oauthOf("B"));
    EXPECT_EQ(switched, 1);
    EXPECT_EQ(sounds, QStringList{quenmar::Feedback::themeSoundName(quenmar::Feedback::Sound::toggle)});
    EXPECT_FALSE(service->autoSwitching);
    for (const auto& line : log.lines())
        EXPECT_FALSE(line.message.contains("SECRET")) << line.message.toStdString();
}

}  // namespace
