#pragma once

#include "accounts/AccountService.h"
#include "accounts/UsageService.h"
#include "settings/SettingsModel.h"

#include "SettingsFixture.h"
#include "support/AwaitFuture.h"
#include "support/Fixtures.h"
#include "support/HttpTestServer.h"
#include "support/SessionBus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <memory>

namespace quenmar::test {

// A real account service over copies in a real keyring (gnome-keyring on a
// private session bus), Claude Code's login file in the temporary home and
// the profile endpoint on a local server.
class SettingsAccountsFixture : public SettingsFixture {
protected:
    SettingsAccountsFixture()
    {
        bus.startKeyring();
        const OAuthClient client(ServiceEndpoints{server.baseUrl(), server.baseUrl(), "client"});
        const ClaudeLoginFile login(QString::fromStdString(claudeFolder.string()));
        service = std::make_unique<AccountService>(Clock::system(), KeychainStore(), login, client);
        service->temporaryProfile = false;
        usage = std::make_unique<UsageService>(Clock::system(), login, client);
        service->usageService = usage.get();
    }

    static QJsonObject oauthOf(const QString& name)
    {
        return QJsonObject{{"accessToken", "sk-ant-oat01-" + name + "-SECRET"},
                           {"refreshToken", "sk-ant-ort01-" + name + "-SECRET"},
                           {"expiresAt", qint64(4'000'000'000'000)},
                           {"scopes", QJsonArray{"user:inference"}},
                           {"subscriptionType", "max"}};
    }

    // Accounts "A" and "B" with their copies, A active and held by Claude Code.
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
        writeFile(claudeFolder / ".credentials.json",
                  QJsonDocument(QJsonObject{{"claudeAiOauth", oauth}}).toJson(QJsonDocument::Compact).toStdString());
    }
    std::string heldLogin() const { return readFile(claudeFolder / ".credentials.json"); }
    // The profile endpoint names this address for the next look-up.
    void profileSays(const QString& email)
    {
        const QJsonObject body{{"account", QJsonObject{{"email", email}}}};
        server.queueReply("/api/oauth/profile", HttpTestServer::json(200, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    }

    std::filesystem::path claudeFolder = m_home.home() / ".claude";
    SessionBus bus{m_home.root()};
    HttpTestServer server;
    std::unique_ptr<AccountService> service;
    std::unique_ptr<UsageService> usage;
    SettingsModel model;
};

}  // namespace quenmar::test
