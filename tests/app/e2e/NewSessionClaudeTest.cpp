// Real Claude Code started from the new-session sheet: a typed project name
// and Return open it in the named folder and count the folder's use; a
// typed missing folder is created with a second Return and Claude runs
// there.
#include "app/AppDelegate.h"
#include "model/SettingsDefaults.h"
#include "newsession/NewSessionView.h"
#include "newsession/QuickStartView.h"
#include "ui/PathField.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"

#include "app/EventWait.h"
#include "OfflineApp.h"
#include "support/ClaudeOffline.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

QString qs(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

class NewSessionClaude : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUENMAR_REQUIRE_CLAUDE();
        ::setenv("QUENMAR_MODEL_API_RECORD", record.c_str(), 1);
        offline = std::make_unique<ClaudeOffline>(home.root() / "claude");
        ::unsetenv("QUENMAR_MODEL_API_RECORD");
        // Claude's project is a repository an earlier scan found.
        writeFile(home.dataFolder() / "folders.json", "[\"" + offline->projectDirectory().string() + "\"]");
        delegate = std::make_unique<AppDelegate>();
        delegate->restoreWindows();
        delegate->startServicesWith(
            ClaudeCLI(qs(ClaudeOffline::executable()), offlineEnvironment(*offline, home.home())));
    }
    void TearDown() override
    {
        // Terminals are ended while the delegate that owns access to them still exists.
        killTerminals(delegate.get());
        delegate.reset();
    }
    NewSessionView* sheet() const
    {
        // Looked up anew on each call, so a null result also tells the tests that the sheet has
        // closed.
        OverlayPanel* panel = delegate->sheets().overlay();
        return panel && panel->scroll() ? qobject_cast<NewSessionView*>(panel->scroll()->content()) : nullptr;
    }
    // Claude's screen in the session's tile once it drew its prompt box.
    bool claudeRuns(const QString& folder)
    {
        // A session in the folder without a terminal yet is passed over and polled again. The
        // first one that has a terminal decides the poll's outcome.
        return waitWithEvents(
            [&] {
                for (const Session& session : delegate->sessionRegistry()->sessions())
                    if (session.cwd == folder)
                        if (auto* view = delegate->attachManager()->terminal(session.id))
                            // A folder Claude does not know yet opens on its trust question.
                            return view->bufferText().contains(u"Claude Code"_qs) ||
                                   view->bufferText().contains(u"? for shortcuts"_qs) ||
                                   view->bufferText().contains(u"trust"_qs);
                return false;
            },
            90s);
    }
    // Return on the panel, which runs its action from a copy.
    void primary() const
    {
        // The action may close the panel that holds it; the copy stays alive until the call
        // returns.
        const auto action = delegate->sheets().overlay()->onPrimary;
        action();
    }
    int uses(const QString& folder) const
    {
        const QJsonObject object =
            QJsonDocument::fromJson(QByteArray::fromStdString(readFile(home.dataFolder() / "folders-uses.json")))
                .object();
        // A folder without an entry reads as 0, because Qt's JSON conversions fall back to an
        // empty object and to zero.
        return object.value(folder).toObject().value("count").toInt();
    }

    // The user texts Claude Code sent to the model stand-in.
    QStringList modelTexts() const
    {
        QStringList texts;
        // No record file means no request was logged yet, so polling callers get an empty list.
        if (!std::filesystem::exists(record))
            return texts;
        // The record holds one JSON object per line; a line without a `text` string adds an empty
        // entry.
        for (const QString& line : QString::fromStdString(readFile(record)).split(u'\n', Qt::SkipEmptyParts))
            texts.append(QJsonDocument::fromJson(line.toUtf8()).object().value("text").toString());
        return texts;
    }

    TempHome home;
    // Declared after `home`, whose root it is built from; members are initialised in declaration
    // order.
    std::filesystem::path record = home.root() / "model-requests.jsonl";
    SettingsDefaults settings{qs(home.configHome() / "newsession-e2e.json")};
    std::unique_ptr<ClaudeOffline> offline;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(NewSessionClaude, ANameAndReturnRunClaudeThereAndCountTheUse)
{
    const QString project = qs(offline->projectDirectory());
    delegate->sessionActions().showNewSession(std::nullopt);
    ASSERT_TRUE(sheet());
    sheet()->model().setQuery(QString::fromStdString(offline->projectDirectory().filename().string()));
    ASSERT_FALSE(sheet()->model().candidates().isEmpty());
    // `primary` acts without any row being picked here, so the project has to be the first
    // candidate.
    ASSERT_EQ(sheet()->model().candidates().first().path, project);
    primary();
    EXPECT_FALSE(sheet());
    EXPECT_TRUE(claudeRuns(project));
    // Read once Claude is up: one start must give exactly one use.
    EXPECT_EQ(uses(project), 1);
}

TEST_F(NewSessionClaude, AMissingFolderIsCreatedAndClaudeRunsThere)
{
    const QString target = qs(home.home() / "code" / "newapp");
    // Only the parent is created; `newapp` itself stays missing so that the query offers to create
    // it.
    std::filesystem::create_directories(home.home() / "code");
    delegate->sessionActions().showNewSession(std::nullopt);
    ASSERT_TRUE(sheet());
    sheet()->model().setQuery(u"~/code/newapp"_qs);
    ASSERT_TRUE(sheet()->model().candidates().first().isCreate);
    primary();
    // The first Return must leave the sheet open and the second one closes it, so a mistyped name
    // alone creates no session.
    ASSERT_TRUE(sheet());
    primary();
    EXPECT_FALSE(sheet());
    EXPECT_TRUE(std::filesystem::is_directory(home.home() / "code" / "newapp"));
    EXPECT_TRUE(claudeRuns(target));
    EXPECT_EQ(uses(target), 1);
}

TEST_F(NewSessionClaude, TheQuickStartKeyAnIdeaNamingAGroupAndReturnTwice)
{
    const QString project = qs(offline->projectDirectory());
    const Group group{u"t"_qs, u"Tidewell"_qs, u"#a6e3a1"_qs, project, {}, false, std::nullopt};
    writeFile(home.dataFolder() / "groups.json", QJsonDocument(QJsonArray{group.toJson()}).toJson().toStdString());
    // The application from SetUp started without this group, so a new one is started on the
    // written file. The explicit reset ends the old delegate first; assignment alone would
    // construct the new one while the old still lived.
    delegate.reset();
    delegate = std::make_unique<AppDelegate>();
    delegate->restoreWindows();
    delegate->startServicesWith(ClaudeCLI(qs(ClaudeOffline::executable()), offlineEnvironment(*offline, home.home())));
    delegate->keys().performHotkey(HotkeyAction::quickStart);
    OverlayPanel* panel = delegate->sheets().overlay();
    auto* overlay = panel && panel->scroll() ? qobject_cast<QuickStartView*>(panel->scroll()->content()) : nullptr;
    ASSERT_TRUE(overlay);
    const QString idea = u"In Tidewell the robot beeps"_qs;
    overlay->ideaField()->setText(idea);
    primary();
    // The idea names Tidewell, whose folder is the project, so that folder has to lead the list
    // before the second Return starts there.
    ASSERT_EQ(overlay->model().list().first().path, project);
    primary();
    // Fetched again because the second Return may have closed or replaced the panel the earlier
    // pointer referred to.
    panel = delegate->sheets().overlay();
    EXPECT_FALSE(panel && panel->scroll() && qobject_cast<QuickStartView*>(panel->scroll()->content()));
    EXPECT_TRUE(claudeRuns(project));
    // A running Claude does not prove the idea arrived. The recorded requests do, and `contains`
    // allows for other text around it.
    EXPECT_TRUE(waitWithEvents(
        [&] {
            const QStringList texts = modelTexts();
            return std::any_of(texts.cbegin(), texts.cend(), [&](const QString& text) { return text.contains(idea); });
        },
        90s))
        << modelTexts().join(u" / ").toStdString();
}

}  // namespace
