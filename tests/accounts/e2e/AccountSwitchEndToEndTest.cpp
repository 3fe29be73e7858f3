// Real Claude Code, logged in with OAuth and without an API key, after the
// application switched its login: the model API must receive the new
// account's token.
#include "accounts/AccountService.h"
#include "model/SettingsDefaults.h"
#include "support/AwaitFuture.h"
#include "support/ChildRun.h"
#include "support/ClaudeOffline.h"
#include "support/Fixtures.h"
#include "support/SessionBus.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

using namespace std::chrono_literals;
using quenmar::Account;
using quenmar::AccountService;
using quenmar::test::await;

namespace {

QJsonObject oauthOf(const QString& name)
{
    return QJsonObject{{"accessToken", "sk-ant-oat01-" + name + "-e2e"},
                       {"refreshToken", "sk-ant-ort01-" + name + "-e2e"},
                       {"expiresAt", qint64(4'000'000'000'000)},
                       {"scopes", QJsonArray{"user:inference", "user:profile"}},
                       {"subscriptionType", "max"}};
}

std::vector<std::string> recordedBearers(const std::filesystem::path& record)
{
    std::vector<std::string> bearers;
    if (!std::filesystem::exists(record))
        return bearers;
    std::istringstream lines(quenmar::test::readFile(record));
    for (std::string line; std::getline(lines, line);) {
        const auto request = nlohmann::json::parse(line, nullptr, false);
        if (request.is_object() && request.value("path", "").starts_with("/v1/messages") &&
            request["authorization"].is_string())
            bearers.push_back(request["authorization"]);
    }
    return bearers;
}

TEST(AccountSwitchEndToEnd, ClaudeCodeUsesTheLoginSwitchedTo)
{
    QUENMAR_REQUIRE_CLAUDE();
    quenmar::test::TempHome home;
    const auto record = home.root() / "model-api.jsonl";
    ::setenv("QUENMAR_MODEL_API_RECORD", record.c_str(), 1);
    quenmar::test::ClaudeOffline claude(home.root());
    ::unsetenv("QUENMAR_MODEL_API_RECORD");
    quenmar::test::SessionBus bus(home.root());
    bus.startKeyring();
    quenmar::SettingsDefaults settings(QString::fromStdString((home.configHome() / "test.json").string()));
    quenmar::SettingsDefaults::Redirect redirect(settings);

    AccountService service(quenmar::Clock::system(), quenmar::KeychainStore(),
                           quenmar::ClaudeLoginFile(QString::fromStdString(claude.configDirectory().string())));
    service.accounts = {Account{"A", "eins", {}, {}, {}, {}}, Account{"B", "zwei", {}, {}, {}, {}}};
    service.activeId = "A";
    ASSERT_TRUE(await(service.writeCopy("B", oauthOf("B"))));
    ASSERT_TRUE(await(service.loginFile().write(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"claudeAiOauth", oauthOf("A")}}).toJson(QJsonDocument::Compact)))));
    ASSERT_TRUE(await(service.switchToUnderBusy("B")));

    auto environment = claude.environment();
    environment.erase("ANTHROPIC_API_KEY");
    std::vector<std::string> argv{"/usr/bin/env", "-i", "-C", claude.projectDirectory().string()};
    for (const auto& [name, value] : environment)
        argv.push_back(name + "=" + value);
    argv.insert(argv.end(), {quenmar::test::ClaudeOffline::executable().string(), "-p", "hallo"});
    const auto run = quenmar::test::runChild(argv, 120s);
    ASSERT_EQ(run.exitStatus, 0) << run.output;

    const auto bearers = recordedBearers(record);
    ASSERT_FALSE(bearers.empty()) << run.output;
    for (const auto& bearer : bearers)
        EXPECT_EQ(bearer, "Bearer sk-ant-oat01-B-e2e");
    EXPECT_EQ(await(service.readCopy("A")), oauthOf("A")) << "the login left is kept";
}

}  // namespace
