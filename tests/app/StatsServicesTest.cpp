// The statistics overlay in the application: its panel over the placeholder
// model, then the live sources: a real usage history, real transcripts read
// by the session history, and the accounts' limit sources.
#include "app/AccountServices.h"
#include "app/AppDelegate.h"
#include "accounts/UsageHistory.h"
#include "app/LiveStatsServices.h"
#include "model/SettingsDefaults.h"
#include "stats/LimitsSection.h"
#include "stats/StatsModel.h"
#include "stats/StatsView.h"
#include "ui/OverlayPanel.h"

#include "EventWait.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace quenmar;

namespace {

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// One account whose limits are charted.
class OneAccount : public AccountServices {
public:
    QList<LimitSource> limitSources() const override
    {
        return {{"a1", "arbeit@firma.de", "5 Std. 40 %", {LimitKind::session, LimitKind::weekly}, std::nullopt}};
    }
};

class StatsPanel : public ::testing::Test {
protected:
    StatsPanel() { fs::create_directories(home.dataFolder()); }

    StatsView* shownView() const
    {
        OverlayPanel* overlay = delegate->sheets().overlay();
        return overlay ? overlay->findChild<StatsView*>() : nullptr;
    }

    test::TempHome home;
    SettingsDefaults settings{q(home.configHome() / "stats-test.json")};
    SettingsDefaults::Redirect redirect{settings};
    OneAccount accounts;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(StatsPanel, OpensOverThePlaceholderAndRefreshesOnlyWhileOpen)
{
    AppDelegate::Services services;
    StatsServices* stats = services.stats.get();
    delegate = std::make_unique<AppDelegate>(std::move(services), nullptr);
    SheetPresenter& sheets = delegate->sheets();
    EXPECT_FALSE(stats->model().isStarted());

    sheets.toggle(SheetPresenter::Panel::stats);
    ASSERT_NE(shownView(), nullptr);
    EXPECT_TRUE(stats->model().isStarted());
    ASSERT_TRUE(test::waitWithEvents([&] { return stats->model().snapshot().has_value(); }));
    EXPECT_TRUE(stats->model().snapshot()->limits.isEmpty());

    // The overlay's keys reach the model; Esc is the panel's.
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1");
    EXPECT_TRUE(sheets.overlay()->handleKey(&one));
    EXPECT_EQ(stats->model().range(), StatsRange::day);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    sheets.overlay()->handleKey(&escape);
    EXPECT_EQ(sheets.openPanel(), std::nullopt);
    EXPECT_FALSE(stats->model().isStarted());
    EXPECT_EQ(stats->model().range(), StatsRange::day);
}

TEST_F(StatsPanel, LiveSourcesChartTheHistoryAndTheTranscripts)
{
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    // The history is one per process; ctest runs each test in a process of its own.
    const fs::path historyFile = UsageHistory::shared().path().toStdString();
    test::writeFile(historyFile, QStringLiteral("{\"t\":%1,\"account\":\"a1\",\"session\":20,\"weekly\":50}\n"
                                                "{\"t\":%2,\"account\":\"a1\",\"session\":35,\"weekly\":52}\n"
                                                "{\"t\":%2,\"account\":\"other\",\"session\":99}\n")
                                     .arg(now - 7'200, 0, 'f', 3)
                                     .arg(now - 600, 0, 'f', 3)
                                     .toStdString());
    const fs::path config = home.root() / "claude-config";
    const fs::path projects = config / "projects" / "-home-u-app";
    test::writeFile(projects / "3f1c2b4a-5d6e-4f70-8a9b-0c1d2e3f4a5b.jsonl", test::fixture("claude/history/renamed-session.jsonl"));

    auto live = std::make_unique<LiveStatsServices>();
    LiveStatsServices* stats = live.get();
    AppDelegate::Services services;
    services.stats = std::move(live);
    delegate = std::make_unique<AppDelegate>(std::move(services), nullptr);
    SheetPresenter& sheets = delegate->sheets();
    sheets.toggle(SheetPresenter::Panel::stats);
    ASSERT_TRUE(stats->model().isStarted());
    // Installing swaps the model and shows the open overlay again over it.
    stats->install(sheets, {{"CLAUDE_CONFIG_DIR", q(config)}}, accounts);
    ASSERT_EQ(sheets.openPanel(), SheetPresenter::Panel::stats);
    StatsModel& model = stats->model();
    EXPECT_TRUE(model.isStarted());
    int refreshes = 0;
    QObject::connect(&model, &StatsModel::refreshed, [&] { ++refreshes; });
    model.setRange(StatsRange::year);
    ASSERT_TRUE(test::waitWithEvents([&] { return refreshes > 0; }, std::chrono::seconds(60)));
    EXPECT_FALSE(model.readingPrompts());
    // The range's own computation may still be under way: one more, the latest.
    bool computed = false;
    model.rebuild([&] { computed = true; });
    ASSERT_TRUE(test::waitWithEvents([&] { return computed; }));
    ASSERT_TRUE(model.snapshot());
    const StatsSnapshot& snapshot = *model.snapshot();
    ASSERT_EQ(snapshot.limits.size(), 1);
    const AccountLimits& account = snapshot.limits[0];
    EXPECT_EQ(account.title, "arbeit@firma.de");
    // A year's bucket is 36.5 hours wide and keeps its highest value.
    ASSERT_EQ(account.points.size(), 2);
    EXPECT_EQ(account.points[0].value, 35);
    EXPECT_EQ(account.points[1].value, 52);
    // The recorded prompts count for the folder they were typed in.
    QStringList names;
    for (const ProjectCount& project : snapshot.projects)
        names.append(project.name);
    EXPECT_TRUE(names.contains("project")) << names.join(",").toStdString();
    EXPECT_GE(snapshot.promptTotal, 3);
    ASSERT_NE(shownView(), nullptr);
    EXPECT_EQ(shownView()->limits()->cards().size(), 1);
    sheets.dismiss();
    EXPECT_FALSE(model.isStarted());
}

}  // namespace
