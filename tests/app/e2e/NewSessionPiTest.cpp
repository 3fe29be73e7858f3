// Real Pi chosen in the agent choice, talking to the model stand-in's
// OpenAI-compatible route as it would to a local model server: from the
// new-session sheet it runs in its tile with a "pi-" key and the chosen
// model; from the quick start, remembered as the last agent, it sends the
// idea as its first prompt.
#include "app/AppDelegate.h"
#include "model/SettingsDefaults.h"
#include "newsession/AgentPickView.h"
#include "newsession/NewSessionView.h"
#include "newsession/QuickStartView.h"
#include "ui/OverlayPanel.h"
#include "ui/OverlayScroll.h"
#include "ui/PathField.h"

#include "app/EventWait.h"
#include "OfflineApp.h"
#include "support/ClaudeOffline.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>

using namespace quenmar;
using namespace quenmar::test;
using namespace std::chrono_literals;

namespace {

// Drives the application in-process: a test opens a sheet, fills in the view that shown() finds
// and confirms it with primary(), until a Pi session stands in the registry. What Pi then did is
// read from two places, the text of its terminal and the file in which the model server records
// requests. SetUp builds the surroundings in a fixed order (link to Pi, model server, settings,
// project list, delegate), since each part needs the ones before it or is read by the application
// at its start.
QString qs(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The seam to the local-model settings: Pi's sessions run the stand-in's
// model.
class PiOnLocalModel : public LocalModelServices {
public:
    PiModelChoice piSessionModel() override
    {
        // The session later carries this choice as one string, "ollama|fake-model", which the
        // first test compares.
        return PiModelChoice::localModel({LocalProviderKind::ollama, u"fake-model"_qs});
    }
};

class NewSessionPi : public ::testing::Test {
protected:
    void SetUp() override
    {
        QUENMAR_REQUIRE_CLAUDE();
        const std::filesystem::path pi = QUENMAR_PI_EXECUTABLE;
        if (!std::filesystem::exists(pi)) {
            // Where CI is set, a missing Pi is a failure, so the suite cannot pass there by
            // skipping. Both macros return from SetUp at once, and TearDown then still runs with a
            // null delegate, which killTerminals accepts.
            if (std::getenv("CI"))
                FAIL() << "Pi is not installed; tools/setup installs it";
            GTEST_SKIP() << "Pi is not installed; run tools/setup";
        }
        std::filesystem::create_directories(home.home() / ".local/bin");
        std::filesystem::create_symlink(pi, home.home() / ".local/bin/pi");
        ::setenv("QUENMAR_MODEL_API_RECORD", record.c_str(), 1);
        // The record variable is in the environment only while this object is built, so programs
        // started later do not inherit it. chatTexts() reads the file it names.
        offline = std::make_unique<ClaudeOffline>(home.root() / "claude");
        ::unsetenv("QUENMAR_MODEL_API_RECORD");
        // The port is known only once the model server object exists, so this setting cannot be
        // written earlier.
        settings.setValue(u"local.ollama.url"_qs, u"http://127.0.0.1:%1"_qs.arg(offline->port()));
        writeFile(home.dataFolder() / "folders.json", "[\"" + offline->projectDirectory().string() + "\"]");
        AppDelegate::Services services;
        services.localModels = std::make_unique<PiOnLocalModel>();
        delegate = std::make_unique<AppDelegate>(std::move(services), nullptr);
        delegate->restoreWindows();
        delegate->startServicesWith(
            ClaudeCLI(qs(ClaudeOffline::executable()), offlineEnvironment(*offline, home.home())));
    }
    void TearDown() override
    {
        // The terminals are found through the delegate, so their process groups have to be killed
        // before it is destroyed.
        killTerminals(delegate.get());
        delegate.reset();
    }
    template <class View>
    View* shown() const
    {
        // Null means no overlay, no scroll area or a view of another type, so one call serves both
        // as the check and as the access. Tests call it anew after each step because primary() may
        // have put another view in place.
        OverlayPanel* panel = delegate->sheets().overlay();
        return panel && panel->scroll() ? qobject_cast<View*>(panel->scroll()->content()) : nullptr;
    }
    void primary() const
    {
        // The callback is copied first: running it may close or replace the overlay that owns it,
        // and the copy keeps the closure alive until it returns.
        const auto action = delegate->sheets().overlay()->onPrimary;
        action();
    }
    // The one Pi session, once it is there.
    std::optional<Session> piSession() const
    {
        for (const Session& session : delegate->sessionRegistry()->sessions())
            if (session.id.startsWith(u"pi-"_qs))
                return session;
        return std::nullopt;
    }
    // What the session's tile shows, for failure messages.
    std::string screen(const QString& key) const
    {
        auto* view = delegate->attachManager()->terminal(key);
        return view ? view->bufferText().toStdString() : std::string("(no terminal)");
    }
    // The user texts Pi sent to the chat route.
    QStringList chatTexts() const
    {
        QStringList texts;
        // The tests poll this while Pi starts, when no request may have been recorded yet.
        if (!std::filesystem::exists(record))
            return texts;
        for (const QString& line : QString::fromStdString(readFile(record)).split(u'\n', Qt::SkipEmptyParts)) {
            // A line that does not parse, such as one only half written, becomes an empty object;
            // its path is then empty and the line is passed over until the next poll.
            const QJsonObject request = QJsonDocument::fromJson(line.toUtf8()).object();
            if (request.value("path").toString().endsWith(u"/chat/completions"_qs))
                texts.append(request.value("text").toString());
        }
        return texts;
    }

    // Order matters here: the later members take their paths from the home, and destruction runs
    // backwards, so the delegate and the model server go before the settings redirect and the
    // home.
    TempHome home;
    SettingsDefaults settings{qs(home.configHome() / "newsession-pi-e2e.json")};
    SettingsDefaults::Redirect redirect{settings};
    std::filesystem::path record = home.root() / "model-requests.jsonl";
    std::unique_ptr<ClaudeOffline> offline;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(NewSessionPi, PiChosenInTheSheetRunsInItsTileWithTheModel)
{
    const QString project = qs(offline->projectDirectory());
    delegate->sessionActions().showNewSession(std::nullopt);
    ASSERT_TRUE(shown<NewSessionView>());
    shown<NewSessionView>()->model().setQuery(QString::fromStdString(offline->projectDirectory().filename().string()));
    ASSERT_EQ(shown<NewSessionView>()->model().candidates().first().path, project);
    primary();
    ASSERT_TRUE(shown<AgentPickView>()) << "Pi is installed and has a model: the choice shows";
    shown<AgentPickView>()->field()->setText(u"p"_qs);
    primary();
    // Checked without turning the event loop: confirming the agent has to close the choice and
    // register the session before primary() returns.
    EXPECT_FALSE(shown<AgentPickView>());
    const std::optional<Session> session = piSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->cwd, project);
    EXPECT_EQ(session->model, u"ollama|fake-model");
    EXPECT_EQ(settings.value("lastAgent").toString(), u"pi");
    // Pi's own screen names the model it runs.
    EXPECT_TRUE(waitWithEvents(
        [&] {
            // Looked up on each poll, since the terminal may not exist yet when waiting begins.
            auto* view = delegate->attachManager()->terminal(session->id);
            return view && view->bufferText().contains(u"fake-model"_qs);
        },
        90s))
        << screen(session->id);
}

TEST_F(NewSessionPi, TheQuickStartOpensOnPiWhichSendsTheIdea)
{
    settings.setValue(u"lastAgent"_qs, u"pi"_qs);
    const QString project = qs(offline->projectDirectory());
    const QString name = QString::fromStdString(offline->projectDirectory().filename().string());
    delegate->sessionActions().showQuickStart();
    ASSERT_TRUE(shown<QuickStartView>());
    // The idea names the project's folder, and that is what brings the project to the top of the
    // list checked below.
    const QString idea = u"In "_qs + name + u" the robot beeps"_qs;
    shown<QuickStartView>()->ideaField()->setText(idea);
    // Three confirmations follow one another: the idea, the project, then the agent.
    primary();
    ASSERT_EQ(shown<QuickStartView>()->model().list().first().path, project);
    primary();
    ASSERT_TRUE(shown<AgentPickView>());
    EXPECT_EQ(shown<AgentPickView>()->model().list().first().kind, AgentKind::pi) << "the last agent comes first";
    primary();
    ASSERT_TRUE(piSession());
    // The list is searched for an equal entry, not for a part of one, so Pi must send the idea
    // unchanged and with nothing added.
    EXPECT_TRUE(waitWithEvents([&] { return chatTexts().contains(idea); }, 90s))
        << chatTexts().join(u" / ").toStdString() << "\n" << screen(piSession()->id);
    EXPECT_TRUE(waitWithEvents(
        [&] {
            // The recorded request shows only that Pi asked; this shows that an answer also
            // reached its tile.
            auto* view = delegate->attachManager()->terminal(piSession()->id);
            return view && view->bufferText().contains(u"Erledigt."_qs);
        },
        60s));
}

}  // namespace
