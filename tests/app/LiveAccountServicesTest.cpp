// The account and usage services as the application runs them: what the
// bars show from the start on, where measurements go, the bars' account
// menu, and the notices they lead to in the delegate.
#include "app/AppDelegate.h"
#include "app/LiveAccountServices.h"
#include "platform/ClockTimer.h"
#include "accounts/UsageHistory.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "ui/ConfirmView.h"
#include "ui/OverlayPanel.h"

#include "EventWait.h"
#include "support/Fixtures.h"
#include "support/HttpTestServer.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace quenmar;
using namespace std::chrono_literals;
using test::HttpTestServer;

namespace {

const QByteArray usagePath = "/api/oauth/usage";

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

Account account(const QString& id, const QString& alias, std::optional<CachedUsage> usage = std::nullopt)
{
    Account made;
    made.id = id;
    made.alias = alias;
    made.usage = std::move(usage);
    return made;
}

class AccountWiring : public ::testing::Test {
protected:
    AccountWiring()
    {
        ClockTimer::recheck = 5ms;
        fs::create_directories(home.dataFolder());
        const OAuthClient client(ServiceEndpoints{server.baseUrl(), server.baseUrl(), "id"});
        const ClaudeLoginFile login(q(home.home() / ".claude"));
        // The copies are not needed here; a keyring tool that fails at once.
        auto accounts = std::make_unique<AccountService>(clock, KeychainStore("/bin/false"), login, client);
        auto usage = std::make_unique<UsageService>(clock, login, client);
        services = std::make_unique<LiveAccountServices>(clock, std::move(accounts), std::move(usage));
        AccountServices::Hooks hooks;
        hooks.bars = [this] { return QList<StatusBarView*>{&first, &second}; };
        hooks.autoSwitched = [this](const QString& name) { events << "notice " + name; };
        hooks.paceChecked = [this](const std::optional<QDateTime>& eta, const std::optional<QDateTime>& resets) {
            events << QStringLiteral("pace %1 %2").arg(eta ? eta->toSecsSinceEpoch() : 0).arg(
                          resets ? resets->toSecsSinceEpoch() : 0);
        };
        hooks.manage = [this] { events << "manage"; };
        hooks.alert = [this](const QString& title, const QString&) { events << "alert " + title; };
        services->setHooks(std::move(hooks));
    }
    ~AccountWiring() override
    {
        services->stop();
        ClockTimer::recheck = 0ms;
    }

    void writeLogin() const
    {
        test::writeFile(home.home() / ".claude/.credentials.json",
                        R"({"claudeAiOauth":{"accessToken":"sk-ant-oat01-WIRING"}})");
    }
    TimePoint now() const { return clock.now(); }
    qint64 seconds(TimePoint moment) const
    {
        return std::chrono::duration_cast<std::chrono::seconds>(moment.time_since_epoch()).count();
    }

    test::TempHome home;
    SettingsDefaults settings{q(home.configHome() / "wiring.json")};
    SettingsDefaults::Redirect redirect{settings};
    HttpTestServer server;
    test::ManualClock clock;
    StatusBarView first;
    StatusBarView second;
    QStringList events;
    std::unique_ptr<LiveAccountServices> services;
};

// At the start the bars show the active account's cached figures as they
// stand now (a five-hour window that reset since counts as reset), with the
// time they were measured; the next request waits one interval after them.
TEST_F(AccountWiring, TheBarsStartWithTheCachedFiguresOfTheActiveAccount)
{
    writeLogin();
    const CachedUsage cached{Usage{80, 30, 5, now() - 10min, now() + 48h}, now() - 100s};
    services->accounts().accounts = {account("A", "Arbeit", cached), account("B", "Privat")};
    services->accounts().activeId = QStringLiteral("A");
    services->start({});
    ASSERT_TRUE(test::waitWithEvents([&] { return services->started().isFinished(); }));

    for (StatusBarView* bar : {&first, &second}) {
        EXPECT_EQ(bar->usage(), cached.current(now()));
        EXPECT_EQ(bar->usage().session, 0);
        EXPECT_EQ(bar->usage().weekly, 30);
        EXPECT_EQ(bar->usageMeasured, cached.at);
    }
    EXPECT_EQ(server.requests(usagePath).size(), 0);
    server.queueReply(usagePath, HttpTestServer::json(200, R"({"five_hour":{"utilization":12}})"));
    clock.advance(199s);
    test::waitWithEvents([] { return false; }, 200ms);
    EXPECT_EQ(server.requests(usagePath).size(), 0);
    clock.advance(1s);
    ASSERT_TRUE(test::waitWithEvents([&] { return first.usage().session == 12; }));
    EXPECT_EQ(second.usage().session, 12);
}

// A measurement is stored with the active account, written to the usage
// history, shown in every bar, and checked against the pace.
TEST_F(AccountWiring, AMeasurementReachesTheBarsTheHistoryAndThePaceCheck)
{
    writeLogin();
    services->accounts().accounts = {account("A", "Arbeit")};
    services->accounts().activeId = QStringLiteral("A");
    const QDateTime resets = QDateTime::fromSecsSinceEpoch(seconds(now() + 5 * 24h));
    server.queueReply(usagePath,
                      HttpTestServer::json(200, R"({"five_hour":{"utilization":20},"seven_day":{"utilization":90,"resets_at":")" +
                                                    resets.toUTC().toString(Qt::ISODate).toUtf8() + R"("}})"));
    services->start({});
    ASSERT_TRUE(test::waitWithEvents([&] { return first.usage().weekly == 90; }));
    EXPECT_EQ(second.usage().weekly, 90);
    EXPECT_EQ(first.usageMeasured, now());
    ASSERT_TRUE(services->accounts().accounts.first().usage);
    EXPECT_EQ(services->accounts().accounts.first().usage->figures.weekly, 90);

    const QList<UsageSample> samples = UsageHistory::readFile(UsageHistory::shared().path());
    ASSERT_EQ(samples.size(), 1);
    EXPECT_EQ(samples.first().account, "A");
    EXPECT_EQ(samples.first().weekly, 90);

    // 90 % after two of seven days runs out long before the reset.
    const std::optional<TimePoint> eta = first.usage().weeklyLimitETA(now());
    ASSERT_TRUE(eta);
    EXPECT_EQ(events, QStringList{QStringLiteral("pace %1 %2").arg(seconds(*eta)).arg(resets.toSecsSinceEpoch())});
}

// Another active account: its cached figures at once (or none), then a
// measurement right away rather than at the next interval.
TEST_F(AccountWiring, AnotherActiveAccountShowsItsFiguresAndIsMeasuredAtOnce)
{
    writeLogin();
    const CachedUsage cachedB{Usage{10, 20, std::nullopt, now() + 1h, now() + 72h}, now() - 30s};
    services->accounts().accounts = {account("A", "Arbeit"), account("B", "Privat", cachedB), account("C", "Neu")};
    services->accounts().activeId = QStringLiteral("A");
    server.queueReply(usagePath, HttpTestServer::json(200, R"({"five_hour":{"utilization":50}})"));
    services->start({});
    ASSERT_TRUE(test::waitWithEvents([&] { return first.usage().session == 50; }));

    server.queueReply(usagePath, HttpTestServer::json(200, R"({"five_hour":{"utilization":11}})"));
    services->accounts().activeId = QStringLiteral("B");
    services->accounts().onActiveChange();
    EXPECT_EQ(first.usage(), cachedB.current(now()));
    EXPECT_EQ(second.usageMeasured, cachedB.at);
    ASSERT_TRUE(test::waitWithEvents([&] { return first.usage().session == 11; }));
    EXPECT_EQ(server.requests(usagePath).size(), 2);

    services->accounts().activeId = QStringLiteral("C");
    services->accounts().onActiveChange();
    EXPECT_EQ(first.usage(), Usage::empty);
    EXPECT_EQ(first.usageMeasured, std::nullopt);
}

TEST_F(AccountWiring, TheBarsAccountMenuActs)
{
    Account ultra = account("B", "Privat");
    ultra.tier = QStringLiteral("default_claude_max_20x");
    services->accounts().accounts = {account("A", "Arbeit"), ultra};
    services->accounts().activeId = QStringLiteral("A");
    services->start({});
    services->wireBar(first);
    services->showAccounts(first);
    ASSERT_EQ(first.accounts.size(), 2);
    EXPECT_TRUE(first.accounts.at(0).active);
    EXPECT_EQ(first.accounts.at(1).title, "Privat");
    EXPECT_TRUE(first.showSession);
    EXPECT_FALSE(first.autoswitch);

    // Auto switch: the setting flips and every bar shows it.
    first.onToggleAutoswitch();
    EXPECT_TRUE(Settings::autoSwitchEnabled());
    EXPECT_TRUE(first.autoswitch);
    EXPECT_TRUE(second.autoswitch);
    first.onToggleAutoswitch();
    EXPECT_FALSE(Settings::autoSwitchEnabled());
    EXPECT_FALSE(second.autoswitch);

    // An Ultra login has no five-hour window to show.
    services->accounts().activeId = QStringLiteral("B");
    services->showAccounts(first);
    EXPECT_FALSE(first.showSession);

    first.onManageAccounts();
    // No login in Claude Code: nothing to add, and the user is told.
    first.onAddAccount();
    ASSERT_TRUE(test::waitWithEvents([&] { return events.size() == 2; }));
    services->accounts().onAutoSwitch(ultra);
    EXPECT_EQ(events, (QStringList{"manage", "alert Kein angemeldeter Claude-Account gefunden", "notice Privat"}));
    EXPECT_EQ(services->accounts().accounts.size(), 2);
}

// Claude Code's login is the one in the agent's configuration folder, which
// a login shell may set apart from the application's own environment.
TEST(AccountWiringOfTheApplication, BothServicesFollowTheAgentsConfigurationFolder)
{
    test::TempHome home;
    fs::create_directories(home.dataFolder());
    SettingsDefaults settings{q(home.configHome() / "agent.json")};
    SettingsDefaults::Redirect redirect{settings};
    const QString folder = q(home.root() / "agent-claude");
    test::writeFile(home.root() / "agent-claude/.credentials.json",
                    R"({"claudeAiOauth":{"accessToken":"sk-ant-oat01-AGENT"}})");
    LiveAccountServices services;
    services.start({{QStringLiteral("CLAUDE_CONFIG_DIR"), folder}});
    EXPECT_EQ(services.accounts().loginFile().folder(), folder);
    ASSERT_NE(services.usage(), nullptr);
    const QFuture<std::optional<QString>> token = services.usage()->readKeychainToken();
    ASSERT_TRUE(test::waitWithEvents([&] { return token.isFinished(); }));
    EXPECT_EQ(token.result(), std::optional<QString>("sk-ant-oat01-AGENT"));
    services.stop();
}

// In the application the notices come up over the window, and every window's
// bar carries the accounts and their menu.
TEST(AccountWiringInTheDelegate, BarsCarryTheAccountsAndAnAutomaticSwitchIsNoticed)
{
    test::TempHome home;
    fs::create_directories(home.dataFolder());
    SettingsDefaults settings{q(home.configHome() / "delegate.json")};
    SettingsDefaults::Redirect redirect{settings};
    settings.setValue(QStringLiteral("windows.open"), QVariantList{0, 1});
    Settings::setAutoSwitchNotice(true);
    AppDelegate::Services services;
    auto accounts = std::make_unique<LiveAccountServices>(
        Clock::system(), std::make_unique<AccountService>(Clock::system(), KeychainStore("/bin/false")), nullptr);
    LiveAccountServices& live = *accounts;
    live.accounts().accounts = {account("A", "Arbeit"), account("B", "Privat")};
    live.accounts().activeId = QStringLiteral("A");
    services.accounts = std::move(accounts);
    AppDelegate delegate(std::move(services), nullptr);
    delegate.restoreWindows();
    ASSERT_EQ(delegate.windows().size(), 2);
    for (MainWindowController* controller : delegate.windows()) {
        StatusBarView& bar = *AppDelegate::barOf(*controller);
        EXPECT_EQ(bar.accounts.size(), 2);
        EXPECT_TRUE(bar.onSwitchAccount && bar.onAddAccount && bar.onManageAccounts && bar.onToggleAutoswitch);
    }
    AppDelegate::barOf(*delegate.windows().last())->onToggleAutoswitch();
    EXPECT_TRUE(AppDelegate::barOf(*delegate.windows().first())->autoswitch);

    live.start({});
    live.accounts().onAutoSwitch(live.accounts().accounts.at(1));
    ASSERT_NE(delegate.sheets().overlay(), nullptr);
    const auto* notice = delegate.sheets().overlay()->findChild<ConfirmView*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->question().info, "Jetzt aktiv: „Privat“. Grund: Nutzungslimit erreicht.");
    live.stop();
}

}  // namespace
