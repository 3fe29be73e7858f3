#include "AccountsFixture.h"

#include "accounts/Account.h"
#include "accounts/AccountService.h"
#include "model/Settings.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using quenmar::Account;
using quenmar::AccountService;
using quenmar::CachedUsage;
using quenmar::Settings;
using quenmar::TimePoint;
using quenmar::Usage;
using quenmar::epochs::atUnixSeconds;

namespace {

QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

TEST(AccountJsonTest, DecodesAndEncodesTheStoredForm)
{
    const auto full = Account::fromJson(object(R"({"id":"A","alias":"Arbeit","email":"a@example.org",
        "subscription":"max","tier":"default_claude_max_5x","extra":true,
        "usage":{"session":12,"weekly":40,"fable":null,"sessionResets":3600.5,"at":0}})"));
    ASSERT_TRUE(full) << full.error().message;
    ASSERT_TRUE(full->usage);
    // "at" 0 is the first moment of 2001 in UTC.
    EXPECT_EQ(full->usage->at, atUnixSeconds(978'307'200));
    EXPECT_EQ(full->usage->figures.sessionResets, atUnixSeconds(978'307'200 + 3600.5));
    EXPECT_EQ(full->usage->figures.session, 12);
    EXPECT_EQ(full->usage->figures.fable, std::nullopt) << "null reads as missing";
    EXPECT_EQ(Account::fromJson(full->toJson()).value_or(Account{}), *full) << "round trip";
    EXPECT_FALSE(full->toJson().contains(QStringLiteral("extra")));

    const auto bare = Account::fromJson(object(R"({"id":"B","alias":"","email":null,"tier":null})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->toJson().keys(), QStringList({"alias", "id"})) << "missing values are left out";

    const char* broken[] = {
        R"({"alias":"x"})",                                    // no id
        R"({"id":"C"})",                                       // no alias
        R"({"id":"C","alias":"x","usage":{"session":12.5,"at":1}})",  // a fraction
        R"({"id":"C","alias":"x","usage":{"session":1}})",     // usage without "at"
        R"({"id":"C","alias":"x","email":7})",                 // wrong kind
        R"({"id":"C","alias":"x","usage":{"at":"yesterday"}})",
    };
    for (const char* json : broken)
        EXPECT_FALSE(Account::fromJson(object(json))) << json;
}

TEST(AccountJsonTest, DerivedNamesAndPlans)
{
    const struct {
        QString alias;
        std::optional<QString> email, subscription, tier;
        QString displayName;
        bool ultra;
        std::optional<QString> plan;
    } cases[] = {
        {"", std::nullopt, std::nullopt, std::nullopt, "Konto", false, std::nullopt},
        {"", "", "pro", std::nullopt, "Konto", false, "Pro"},
        {"", "a@example.org", "", std::nullopt, "a@example.org", false, ""},
        {"  ", "a@example.org", "max", "MAX_20X and max_5x", "  ", true, "Ultra"},
        {"Privat", std::nullopt, "max", "default_claude_ultra", "Privat", true, "Ultra"},
        {"Privat", std::nullopt, "max", "default_claude_max_5x", "Privat", false, "Max"},
        {"Privat", std::nullopt, std::nullopt, "default_claude_pro", "Privat", false, std::nullopt},
    };
    for (const auto& c : cases) {
        const Account account{"ID", c.alias, c.email, c.subscription, std::nullopt, c.tier};
        EXPECT_EQ(account.displayName(), c.displayName) << c.alias.toStdString();
        EXPECT_EQ(account.isUltra(), c.ultra) << c.tier.value_or("-").toStdString();
        EXPECT_EQ(account.planLabel(), c.plan) << c.tier.value_or("-").toStdString();
    }
}

TEST(AccountJsonTest, CurrentCountsPassedResetsAsZero)
{
    const TimePoint now = atUnixSeconds(1'800'000'000);
    const struct {
        std::optional<qint64> session, weekly, fable;
        std::optional<TimePoint> sessionResets, weeklyResets;
        std::optional<qint64> currentSession, currentWeekly, currentFable;
    } cases[] = {
        {95, 40, 30, now - 1s, now + 1h, 0, 40, 30},
        {95, 40, 30, now + 1h, now - 1s, 95, 0, 0},
        {95, 40, std::nullopt, now + 1s, now, 95, 0, 0},
        {std::nullopt, std::nullopt, std::nullopt, now - 1s, std::nullopt, 0, std::nullopt, std::nullopt},
        {std::nullopt, 10, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10, std::nullopt},
    };
    for (const auto& c : cases) {
        const CachedUsage cached{Usage{c.session, c.weekly, c.fable, c.sessionResets, c.weeklyResets}, now - 1h};
        const Usage current = cached.current(now);
        EXPECT_EQ(current.session, c.currentSession);
        EXPECT_EQ(current.weekly, c.currentWeekly);
        EXPECT_EQ(current.fable, c.currentFable);
        EXPECT_EQ(current.sessionResets, c.sessionResets) << "reset times stay as they were";
        EXPECT_EQ(current.weeklyResets, c.weeklyResets);
    }
}

class AccountIndexTest : public quenmar::test::AccountsFixture {};

TEST_F(AccountIndexTest, LoadsTheListAndTheActiveIdAndSavesThemBack)
{
    Settings::setAccountsIndex(QByteArray(R"([{"id":"A","alias":"eins"},{"id":"B","alias":"zwei","tier":"t"}])"));
    settings->setValue(QStringLiteral("accounts.active"), QStringLiteral("NOT-IN-LIST"));
    AccountService service;
    ASSERT_EQ(service.accounts.size(), 2);
    EXPECT_EQ(service.accounts[1].tier, QStringLiteral("t"));
    EXPECT_EQ(service.activeId, QStringLiteral("NOT-IN-LIST")) << "not checked against the list";

    int changes = 0;
    service.onChange = [&] { ++changes; };
    service.accounts[0].alias = QStringLiteral("neu");
    service.saveAccounts();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(AccountService().accounts, service.accounts);
}

TEST_F(AccountIndexTest, AnUndecodableIndexIsKeptAsideBeforeTheNextSave)
{
    const QByteArray stored(R"([{"id":"A","alias":"eins"},{"id":"B"}])");
    Settings::setAccountsIndex(stored);
    AccountService service;
    EXPECT_TRUE(service.accounts.isEmpty()) << "one bad record empties the list";
    EXPECT_EQ(settings->value(QStringLiteral("accounts.index")).toByteArray(), stored) << "untouched until a save";
    EXPECT_FALSE(settings->value(QStringLiteral("accounts.index.damaged")).isValid());

    quenmar::test::LogCapture log;
    service.accounts.append(Account{"C", "drei", {}, {}, {}, {}});
    service.saveAccounts();
    EXPECT_EQ(settings->value(QStringLiteral("accounts.index.damaged")).toByteArray(), stored);
    EXPECT_EQ(log.count(QStringLiteral("accounts.index.damaged")), 1);
    EXPECT_EQ(AccountService().accounts.size(), 1);

    Settings::setAccountsIndex(QByteArray("not json"));
    AccountService().saveAccounts();
    EXPECT_EQ(settings->value(QStringLiteral("accounts.index.damaged")).toByteArray(), QByteArray("not json"));
}

}  // namespace
