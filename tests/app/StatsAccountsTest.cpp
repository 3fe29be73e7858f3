// The statistics overlay on the real account services: a login stored in
// gnome-keyring on a private bus, Claude Code's login file in a temporary
// home, usage measured by a local server. What the server answers reaches
// the limit card at the overlay's next refresh.
#include "LiveAccountsKit.h"
#include "SessionKit.h"

#include "app/LiveAccountServices.h"
#include "app/LiveStatsServices.h"
#include "stats/LimitCard.h"
#include "stats/LimitChart.h"
#include "stats/LimitsSection.h"
#include "stats/StatsView.h"
#include "ui/OverlayPanel.h"

#include "support/AwaitFuture.h"
#include "support/HttpTestServer.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/SessionBus.h"

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

const QByteArray usagePath = "/api/oauth/usage";

class StatsAccounts : public SessionKit {
protected:
    StatsAccounts() { bus.startKeyring(); }
    ~StatsAccounts() override
    {
        if (m_accounts)
            m_accounts->stop();
    }

    AppDelegate::Services makeServices() override
    {
        auto services = liveAccountServices(clock, server, claudeFolder);
        m_accounts = services.get();
        auto stats = std::make_unique<LiveStatsServices>(clock);
        m_stats = stats.get();
        AppDelegate::Services made;
        made.accounts = std::move(services);
        made.stats = std::move(stats);
        return made;
    }

    AccountService& accounts()
    {
        delegate();
        return m_accounts->accounts();
    }

    // The open overlay's card of the account, if it shows one.
    const LimitCard* card()
    {
        OverlayPanel* overlay = delegate().sheets().overlay();
        const StatsView* view = overlay ? overlay->findChild<StatsView*>() : nullptr;
        if (!view || view->limits()->cards().size() != 1)
            return nullptr;
        return view->limits()->cards().first();
    }

    // The card's newest five-hour measurement.
    std::optional<LimitPoint> newestSession()
    {
        const LimitCard* shown = card();
        if (!shown)
            return std::nullopt;
        std::optional<LimitPoint> newest;
        for (const LimitPoint& point : shown->chart()->account().points) {
            if (point.kind == LimitKind::session && (!newest || point.date > newest->date))
                newest = point;
        }
        return newest;
    }

    double nowSeconds() const
    {
        return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
    }

    const std::filesystem::path claudeFolder = home.home() / ".claude";
    QuietDesktop quiet;
    SessionBus bus{home.root()};
    HttpTestServer server;
    ManualClock clock{std::chrono::system_clock::now()};
    LiveAccountServices* m_accounts = nullptr;
    LiveStatsServices* m_stats = nullptr;
};

TEST_F(StatsAccounts, AMeasurementBecomesTheCardsNewestPointAtTheNextRefresh)
{
    const QJsonObject oauth = oauthOf("A");
    accounts().accounts.append(Account{"A", "Arbeit", std::nullopt, "max", std::nullopt, std::nullopt});
    ASSERT_TRUE(await(accounts().writeCopy("A", oauth)));
    accounts().activeId = "A";
    accounts().saveAccounts();
    writeFile(claudeFolder / ".credentials.json",
              QJsonDocument(QJsonObject{{"claudeAiOauth", oauth}}).toJson(QJsonDocument::Compact).toStdString());
    server.setReply("/api/oauth/profile", HttpTestServer::json(404, "{}"));
    server.queueReply(usagePath, HttpTestServer::json(200, usageReply(30, 20)));
    started();
    ASSERT_TRUE(waitWithEvents([&] {
        return accounts().accounts.first().usage && accounts().accounts.first().usage->figures.session == 30;
    }));
    const double firstMeasured = nowSeconds();

    int refreshes = 0;
    QObject::connect(&m_stats->model(), &StatsModel::refreshed, [&] { ++refreshes; });
    delegate().sheets().toggle(SheetPresenter::Panel::stats);
    ASSERT_TRUE(m_stats->model().isStarted());
    ASSERT_TRUE(waitWithEvents([&] { return newestSession().has_value(); }, 30s));
    EXPECT_EQ(newestSession()->value, 30);
    // Measurements are stored to the millisecond.
    EXPECT_NEAR(newestSession()->date, firstMeasured, 0.001);
    const double firstDate = newestSession()->date;
    EXPECT_EQ(card()->chart()->account().title, "Arbeit");

    // The next refresh is timed from the end of the last one, which also
    // reads the transcripts: the limits may show well before it ends.
    ASSERT_TRUE(waitWithEvents([&] { return refreshes > 0; }, 30s));

    // The next measurement, one interval later; the overlay refreshes every
    // 15 seconds and takes it at one of them. Jumping the clock may start a
    // refresh before the measurement is in, so each one that ends without it
    // is followed by one more interval.
    server.queueReply(usagePath, HttpTestServer::json(200, usageReply(45, 22)));
    clock.advance(std::chrono::duration<double>(LiveAccountServices::usageInterval));
    ASSERT_TRUE(waitWithEvents([&] { return accounts().accounts.first().usage->figures.session == 45; }));
    const double secondMeasured = nowSeconds();
    int seen = refreshes;
    clock.advance(StatsModel::refreshInterval);
    ASSERT_TRUE(waitWithEvents([&] {
        if (newestSession() && newestSession()->value == 45)
            return true;
        if (refreshes > seen) {
            seen = refreshes;
            clock.advance(StatsModel::refreshInterval);
        }
        return false;
    }, 30s));
    EXPECT_NEAR(newestSession()->date, secondMeasured, 0.001);
    EXPECT_GT(newestSession()->date, firstDate);

    delegate().sheets().dismiss();
    EXPECT_FALSE(m_stats->model().isStarted());
}

}  // namespace
