// The model's copy of the accounts and its operations over a real account
// service: copies in a real keyring (gnome-keyring on a private session
// bus), Claude Code's login file in a temporary home, and the profile
// endpoint on a local server.
#include "accounts/AccountService.h"
#include "accounts/UsageService.h"
#include "settings/SettingsModel.h"

#include "SettingsFixture.h"
#include "support/AwaitFuture.h"
#include "support/Fixtures.h"
#include "support/HttpTestServer.h"
#include "support/QtPrint.h"
#include "support/SessionBus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace quenmar;
using quenmar::test::await;
using quenmar::test::HttpTestServer;

namespace {

QJsonObject oauthOf(const QString& name)
{
    return QJsonObject{{"accessToken", "sk-ant-oat01-" + name + "-SECRET"},
                       {"refreshToken", "sk-ant-ort01-" + name + "-SECRET"},
                       {"expiresAt", qint64(4'000'000'000'000)},
                       {"scopes", QJsonArray{"user:inference"}},
                       {"subscriptionType", "max"}};
}

class SettingsAccountsTest : public test::SettingsFixture {
protected:
    SettingsAccountsTest()
    {
        bus.startKeyring();
        const OAuthClient client(ServiceEndpoints{server.baseUrl(), server.baseUrl(), "client"});
        const ClaudeLoginFile login(QString::fromStdString(claudeFolder.string()));
        service = std::make_unique<AccountService>(Clock::system(), KeychainStore(), login, client);
        service->temporaryProfile = false;
        usage = std::make_unique<UsageService>(Clock::system(), login, client);
        service->usageService = usage.get();
    }

    void storeTwo()
    {
        for (const char* id : {"A", "B"}) {
            service->accounts.append(Account{id, QString("Konto ") + id, QString(id) + "@example.org", "max",
                                             std::nullopt, std::nullopt});
            ASSERT_TRUE(await(service->writeCopy(id, oauthOf(id))));
        }
        service->saveAccounts();
        service->activeId = "A";
        writeClaudeLogin(oauthOf("A"));
    }
    void writeClaudeLogin(const QJsonObject& oauth)
    {
        test::writeFile(claudeFolder / ".credentials.json",
                        QJsonDocument(QJsonObject{{"claudeAiOauth", oauth}}).toJson(QJsonDocument::Compact).toStdString());
    }

    std::filesystem::path claudeFolder = m_home.home() / ".claude";
    test::SessionBus bus{m_home.root()};
    HttpTestServer server;
    std::unique_ptr<AccountService> service;
    std::unique_ptr<UsageService> usage;
    SettingsModel model;
};

TEST_F(SettingsAccountsTest, CopiesTheAccountsAndLooksUpTheCurrentLogin)
{
    storeTwo();
    server.queueReply("/api/oauth/profile", HttpTestServer::json(200, R"({"account":{"email":"a@example.org"}})"));
    model.attachAccounts(service.get());
    EXPECT_EQ(model.accountList(), service->accounts);
    EXPECT_EQ(model.activeAccountId(), QStringLiteral("A"));
    ASSERT_TRUE(test::waitFor([&] { return model.currentEmail().has_value(); }));
    EXPECT_EQ(model.currentEmail(), QStringLiteral("a@example.org"));
    const auto asked = server.requests("/api/oauth/profile");
    ASSERT_EQ(asked.size(), 1);
}

TEST_F(SettingsAccountsTest, NoLoginNoEmail)
{
    server.queueReply("/api/oauth/profile", HttpTestServer::json(200, R"({"account":{"email":"a@example.org"}})"));
    bool done = false;
    QObject::connect(&model, &SettingsModel::loginLookedUp, [&] { done = true; });
    model.attachAccounts(service.get());
    ASSERT_TRUE(test::waitFor([&] { return done; }));
    EXPECT_EQ(model.currentEmail(), std::nullopt);
    EXPECT_TRUE(server.requests("/api/oauth/profile").isEmpty());
}

TEST_F(SettingsAccountsTest, QuickSwitchesRunOneAfterTheOther)
{
    storeTwo();
    model.attachAccounts(service.get());
    model.switchAccount(QStringLiteral("B"));
    model.switchAccount(QStringLiteral("A"));
    model.switchAccount(QStringLiteral("B"));
    ASSERT_TRUE(test::waitFor([&] { return !service->busy && model.activeAccountId() == QStringLiteral("B"); },
                              std::chrono::seconds(60)));
    EXPECT_EQ(service->activeId, QStringLiteral("B"));
    // Claude Code holds the last one's login.
    const std::string held = test::readFile(claudeFolder / ".credentials.json");
    EXPECT_NE(held.find("sk-ant-oat01-B-SECRET"), std::string::npos);
}

TEST_F(SettingsAccountsTest, WithoutAServiceOperationsOnlyRefresh)
{
    model.switchAccount(QStringLiteral("B"));
    model.removeAccount(QStringLiteral("B"));
    settle();
    EXPECT_TRUE(model.accountList().isEmpty());
    EXPECT_EQ(model.activeAccountId(), std::nullopt);
}

}  // namespace
