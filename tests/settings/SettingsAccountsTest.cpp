// The model's copy of the accounts and its operations over a real account
// service: copies in a real keyring (gnome-keyring on a private session
// bus), Claude Code's login file in a temporary home, and the profile
// endpoint on a local server.
#include "SettingsAccountsFixture.h"
#include "support/QtPrint.h"

using namespace quenmar;

namespace {

using SettingsAccountsTest = test::SettingsAccountsFixture;

TEST_F(SettingsAccountsTest, CopiesTheAccountsAndLooksUpTheCurrentLogin)
{
    storeTwo();
    profileSays(QStringLiteral("a@example.org"));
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
    profileSays(QStringLiteral("a@example.org"));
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
    EXPECT_NE(heldLogin().find("sk-ant-oat01-B-SECRET"), std::string::npos);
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
