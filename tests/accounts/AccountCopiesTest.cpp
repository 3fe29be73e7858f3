#include "AccountsFixture.h"

#include "accounts/AccountService.h"
#include "support/AwaitFuture.h"
#include "support/SessionBus.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using quenmar::AccountService;
using quenmar::KeychainStore;
using quenmar::test::await;

namespace {

class AccountCopiesTest : public quenmar::test::AccountsFixture {
protected:
    void SetUp() override { bus.startKeyring(); }

    quenmar::test::SessionBus bus{home.root()};
    AccountService service;
};

TEST_F(AccountCopiesTest, CopiesAreWrittenReadAndRemovedInTheKeyring)
{
    const QJsonObject oauth{{"accessToken", "sk-ant-oat01-a"},
                            {"refreshToken", "sk-ant-ort01-a"},
                            {"expiresAt", qint64(1'800'000'000'123)},
                            {"scopes", QJsonArray{"user:inference"}},
                            {"somethingNew", QJsonObject{{"kept", true}}}};
    EXPECT_TRUE(await(service.writeCopy(QStringLiteral("ID-A"), oauth)));
    EXPECT_TRUE(await(service.writeCopy(QStringLiteral("ID-B"), QJsonObject{{"accessToken", "b"}})));
    EXPECT_EQ(await(service.readCopy(QStringLiteral("ID-A"))), oauth) << "unknown keys are kept";

    // The secret is the OAuth object alone, as compact JSON, under the account's id.
    const auto raw = await(KeychainStore().read(QStringLiteral("de.ostrel.quenmar.account"), QStringLiteral("ID-B")));
    EXPECT_EQ(raw, QStringLiteral(R"({"accessToken":"b"})"));

    await(service.removeCopy(QStringLiteral("ID-A")));
    EXPECT_EQ(await(service.readCopy(QStringLiteral("ID-A"))), std::nullopt);
    EXPECT_EQ(await(service.readCopy(QStringLiteral("ID-B"))), (QJsonObject{{"accessToken", "b"}}));
}

}  // namespace
