/*
 * Checks the list of recent remote hosts, stored under one settings key, and the separate check of
 * a typed host name. The fixture redirects the settings to a file in a temporary home, so the free
 * functions under test and the test's own store work on the same values.
 */
#include "model/RecentHosts.h"
#include "model/SettingsDefaults.h"

#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

class RecentHostsTest : public ::testing::Test {
protected:
    // The store's path comes from the home and the redirect refers to the store, so this order
    // must stay.
    quenmar::test::TempHome m_home;
    quenmar::SettingsDefaults m_store{QString::fromStdString((m_home.configHome() / "test.json").string())};
    quenmar::SettingsDefaults::Redirect m_redirect{m_store};
};

TEST_F(RecentHostsTest, ARememberedHostMovesToTheFrontAndTheListKeepsTwenty)
{
    m_store.setValue(u"remote.recent"_qs, QStringList{u"a"_qs, u"b"_qs, u"c"_qs});
    quenmar::rememberRemoteHost(u"c"_qs);
    EXPECT_EQ(quenmar::recentRemoteHosts(), (QStringList{u"c"_qs, u"a"_qs, u"b"_qs}));

    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(u"h%1"_qs.arg(i));
    // The list is already full with h0 to h19; adding one makes 21, so h19 drops off and h18
    // becomes the last.
    m_store.setValue(u"remote.recent"_qs, twenty);
    quenmar::rememberRemoteHost(u"new"_qs);
    const QStringList hosts = quenmar::recentRemoteHosts();
    ASSERT_EQ(hosts.size(), 20);
    EXPECT_EQ(hosts.first(), u"new"_qs);
    EXPECT_EQ(hosts.last(), u"h18"_qs);
}

TEST_F(RecentHostsTest, AValueOfTheWrongKindReadsAsEmpty)
{
    // One element that is not a string voids the whole list, "a" included, and the next remembered
    // host starts a new one.
    m_store.setValue(u"remote.recent"_qs, QVariantList{u"a"_qs, 3});
    EXPECT_TRUE(quenmar::recentRemoteHosts().isEmpty());
    quenmar::rememberRemoteHost(u"x"_qs);
    EXPECT_EQ(quenmar::recentRemoteHosts(), QStringList{u"x"_qs});
}

TEST(RemoteHostCheck, AnEmptyHostOrOneThatReadsAsAnOptionIsRefused)
{
    EXPECT_EQ(quenmar::checkedRemoteHost(u" build-box "_qs), u"build-box"_qs);
    EXPECT_EQ(quenmar::checkedRemoteHost(u"user@host"_qs), u"user@host"_qs);
    // The entry " -v" shows that the leading dash is looked for after trimming.
    for (const QString& bad : {u""_qs, u"   "_qs, u"-oProxyCommand=x"_qs, u" -v"_qs}) {
        const auto checked = quenmar::checkedRemoteHost(bad);
        ASSERT_FALSE(checked) << bad.toStdString();
        EXPECT_FALSE(checked.error().isEmpty());
    }
}

}  // namespace
