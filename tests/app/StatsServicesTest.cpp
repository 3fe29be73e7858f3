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
#include "stats/StatsRange.h"
#include "stats/StatsView.h"
#include "ui/OverlayPanel.h"

#include "EventWait.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// One prompt line as Claude Code writes it: compact JSON, typed by a person.
std::string userLine(const QString& cwd, const QString& text, double when)
{
    const QJsonObject line{{"type", "user"},
                           {"message", QJsonObject{{"role", "user"}, {"content", text}}},
                           {"timestamp", QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when * 1000), Qt::UTC)
                                             .toString(Qt::ISODateWithMs)},
                           {"cwd", cwd},
                           {"origin", QJsonObject{{"kind", "human"}}}};
    return QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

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
    // Both measurements in one of the year's buckets, which begin at whole
    // multiples of their width: never split by a bucket's start.
    const double latest = now - 600;
    const double bucketStart = std::floor(latest / limitBucketWidth(StatsRange::year)) * limitBucketWidth(StatsRange::year);
    const double earlier = std::max(bucketStart, now - 7'200);
    test::writeFile(historyFile, QStringLiteral("{\"t\":%1,\"account\":\"a1\",\"session\":20,\"weekly\":50}\n"
                                                "{\"t\":%2,\"account\":\"a1\",\"session\":35,\"weekly\":52}\n"
                                                "{\"t\":%2,\"account\":\"other\",\"session\":99}\n")
                                     .arg(earlier, 0, 'f', 3)
                                     .arg(latest, 0, 'f', 3)
                                     .toStdString());
    const fs::path config = home.root() / "claude-config";
    const fs::path projects = config / "projects" / "-home-u-app";
    test::writeFile(projects / "3f1c2b4a-5d6e-4f70-8a9b-0c1d2e3f4a5b.jsonl", test::fixture("claude/history/renamed-session.jsonl"));
    // Generated sessions in two more folders, typed within the last day.
    const auto transcript = [&](const std::string& folder, const char* id, const QString& cwd, QList<double> ago) {
        std::string text;
        for (const double seconds : ago)
            text += userLine(cwd, QStringLiteral("Prompt vor %1 s").arg(seconds), now - seconds);
        test::writeFile(config / "projects" / folder / (std::string(id) + ".jsonl"), text);
    };
    transcript("-home-u-shop", "0b9f7c2e-1a3d-4e5f-9a8b-7c6d5e4f3a21", "/home/u/shop", {3'600, 7'200, 10'800});
    transcript("-home-u-shop", "5d4c3b2a-1f0e-4d9c-8b7a-6f5e4d3c2b1a", "/home/u/shop", {600});
    transcript("-home-u-blog", "9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b", "/home/u/blog", {1'800, 5'400});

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
    const auto countOf = [&](const QString& name) {
        for (const ProjectCount& project : snapshot.projects)
            if (project.name == name)
                return project.count;
        return qint64(-1);
    };
    EXPECT_EQ(countOf("shop"), 4);
    EXPECT_EQ(countOf("blog"), 2);
    EXPECT_GE(snapshot.promptTotal, 3 + 4 + 2);
    ASSERT_NE(shownView(), nullptr);
    EXPECT_EQ(shownView()->limits()->cards().size(), 1);
    sheets.dismiss();
    EXPECT_FALSE(model.isStarted());
}

}  // namespace
