// From the new-session sheet through the agent choice to a running
// session: Claude at once without Pi or a model for it, otherwise the
// choice, remembered; remote group rows and folder uses.
#include "SessionKit.h"

#include "model/FolderIndex.h"
#include "model/Settings.h"
#include "newsession/AgentPickView.h"
#include "newsession/NewSessionView.h"

#include "support/QtPrint.h"
#include "ui/PathField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Follows a start from the sheet or a group to the running session and checks what was stored on
// the way. The one service put in place of the application's is the model source: makeServices()
// hands it over and keeps a pointer, through which the tests set the model and count warm-ups.
// Each test prepares groups or a Pi program, triggers an action, and reaches the open view through
// shown(). Results are then read from the group's keys, the registry, the settings and the files
// in the home folder.
const QRegularExpression lowerUuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_qs);

// The Pi sessions' model as the local-model settings would give it.
class PiModels : public LocalModelServices {
public:
    // Returns the field as it is at the time of the call, so a test can change the answer between
    // two starts.
    PiModelChoice piSessionModel() override { return choice; }
    void prewarmPiSession() override { ++prewarms; }

    // A model is there unless a test says otherwise, so installing Pi is enough to bring up the
    // choice.
    PiModelChoice choice = PiModelChoice::localModel({LocalProviderKind::llamacpp, u"tiny"_qs});
    int prewarms = 0;
};

class NewSessionFlow : public SessionKit {
protected:
    AppDelegate::Services makeServices() override
    {
        AppDelegate::Services services;
        auto models = std::make_unique<PiModels>();
        // Taken before the move, which leaves the local pointer empty. The services own the
        // object; this pointer only looks on.
        pi = models.get();
        services.localModels = std::move(models);
        return services;
    }
    // A Pi that records its start as the Claude stand-in does.
    void installPi() const
    {
        const std::filesystem::path path = home.home() / ".local/bin/pi";
        writeFile(path, recordingClaude);
        // Without the execute permission the script could not be run as a program.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    template <class View>
    View* shown()
    {
        OverlayPanel* panel = delegate().sheets().overlay();
        // Null when no sheet is open and also when the open one shows another view, so it serves
        // both to reach a view and to check that it has gone.
        return panel && panel->scroll() ? qobject_cast<View*>(panel->scroll()->content()) : nullptr;
    }
    QStringList labels()
    {
        QStringList list;
        // Goes through the view without a check, so callers first assert that the choice is open.
        for (const AgentPickModel::Option& option : shown<AgentPickView>()->model().list())
            list.append(AgentPickModel::label(option.kind));
        return list;
    }
    QString newKey(const QStringList& before)
    {
        for (const QString& key : started().store().groupWithId(groupId)->sessionIds)
            if (!before.contains(key))
                return key;
        return {};
    }
    QStringList keys() { return started().store().groupWithId(groupId)->sessionIds; }

    // Null until makeServices() has run, so tests call started() or delegate() before they touch
    // it.
    PiModels* pi = nullptr;
    const QString groupId = u"local"_qs;
};

TEST_F(NewSessionFlow, WithoutPiOrAModelForItClaudeStartsAtOnce)
{
    writeGroups({Group{groupId, "project", "#a6e3a1", qs(project), {}, false, std::nullopt}});
    const Group group = *started().store().groupWithId(groupId);
    actions().pickAgentAndStart(group, qs(project));
    // Here the model is available but the program is not; the second start below has the program
    // but no model. Either gap alone must skip the choice.
    EXPECT_FALSE(shown<AgentPickView>());
    installPi();
    pi->choice = PiModelChoice::noModel();
    actions().pickAgentAndStart(group, qs(project));
    EXPECT_FALSE(shown<AgentPickView>());
    // One session from each of the two starts.
    ASSERT_EQ(keys().size(), 2);
    for (const QString& key : keys()) {
        EXPECT_TRUE(lowerUuid.match(key).hasMatch()) << key.toStdString();
        EXPECT_TRUE(running(key));
    }
    // Nobody chose an agent, so there is nothing to remember.
    EXPECT_FALSE(settings.value("lastAgent").isValid());
    EXPECT_EQ(pi->prewarms, 0);
}

TEST_F(NewSessionFlow, PiIsOfferedRememberedAndPrewarmedOnceChosen)
{
    writeGroups({Group{groupId, "project", "#a6e3a1", qs(project), {}, false, std::nullopt}});
    installPi();
    const Group group = *started().store().groupWithId(groupId);
    actions().pickAgentAndStart(group, qs(project));
    ASSERT_TRUE(shown<AgentPickView>());
    // With nothing remembered yet, Claude comes first.
    EXPECT_EQ(labels(), QStringList({u"Claude"_qs, u"Pi"_qs}));
    EXPECT_EQ(shown<AgentPickView>()->model().list()[0].detail, Settings::claudeSummary());
    EXPECT_EQ(shown<AgentPickView>()->model().list()[1].detail, u"tiny");
    EXPECT_EQ(pi->prewarms, 0);

    // "Claude" has no "p", so confirming takes Pi although it was the second row.
    shown<AgentPickView>()->field()->setText(u"p"_qs);
    shown<AgentPickView>()->model().confirm();
    EXPECT_FALSE(shown<AgentPickView>());
    // value(0) gives an empty string when no session was made, so the next check fails with a
    // message instead of reading past the list.
    const QString piKey = keys().value(0);
    ASSERT_TRUE(piKey.startsWith(u"pi-"_qs)) << piKey.toStdString();
    // Skips the three characters of "pi-"; what remains must be a complete lowercase UUID, as the
    // pattern is anchored at both ends.
    EXPECT_TRUE(lowerUuid.match(piKey.mid(3)).hasMatch()) << piKey.toStdString();
    EXPECT_EQ(stored("sessions.json", piKey)->value("model").toString(), u"llamacpp|tiny");
    EXPECT_EQ(settings.value("lastAgent").toString(), u"pi");

    // The next choice opens on Pi and warms its model up at once.
    actions().pickAgentAndStart(group, qs(project));
    ASSERT_TRUE(shown<AgentPickView>());
    // The remembered agent moves to the top and is the selected row, which is why its model is
    // warmed before anything is confirmed.
    EXPECT_EQ(labels(), QStringList({u"Pi"_qs, u"Claude"_qs}));
    EXPECT_EQ(shown<AgentPickView>()->model().selected(), 0);
    EXPECT_EQ(pi->prewarms, 1);
    delegate().sheets().dismiss();
}

TEST_F(NewSessionFlow, PisOwnDefaultIsNamedInItsRow)
{
    installPi();
    // Creates the services, and with them the object behind pi, which the next line writes to.
    started();
    pi->choice = PiModelChoice::piDefault();
    // Without a group the new session is in no group's list, so it is looked up in the registry
    // further down.
    actions().pickAgentAndStart(std::nullopt, qs(project));
    ASSERT_TRUE(shown<AgentPickView>());
    EXPECT_EQ(shown<AgentPickView>()->model().list()[1].detail, u"Standard von Pi");
    delegate().sheets().dismiss();
    // Written between two openings: the first shows the row without these settings, the second has
    // to pick them up.
    writeFile(home.home() / ".pi/agent/settings.json", R"({"defaultProvider": "ollama", "defaultModel": "qwen3"})");
    actions().pickAgentAndStart(std::nullopt, qs(project));
    ASSERT_TRUE(shown<AgentPickView>());
    // Pi's settings are read on a pool thread; the row names the model once they are in.
    EXPECT_TRUE(waitWithEvents([&] { return shown<AgentPickView>()->model().list()[1].detail == u"ollama/qwen3"; }));
    // Pi's own default: the session carries no model.
    shown<AgentPickView>()->model().pick(1);
    const QList<Session>& sessions = started().sessionRegistry()->sessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_TRUE(sessions.first().id.startsWith(u"pi-"_qs));
    EXPECT_FALSE(stored("sessions.json", sessions.first().id)->contains("model"));
}

TEST_F(NewSessionFlow, ATypedNameAndReturnStartThereAndCountTheUse)
{
    const std::filesystem::path app = home.home() / "code" / "shopapp";
    // The .git folder, even empty, is what marks shopapp as a repository for the scan.
    std::filesystem::create_directories(app / ".git");
    writeGroups({Group{u"remote"_qs, "box", "#89b4fa", "/srv/app", {}, false, u"box"_qs}});
    started();
    actions().showNewSession(std::nullopt);
    ASSERT_TRUE(shown<NewSessionView>());
    NewSessionModel& sheet = shown<NewSessionView>()->model();

    // A remote group's row offers its host's sessions instead of a local
    // start in a folder that is not here.
    sheet.setQuery(u"box"_qs);
    // Looked up by path, since the row's position among the candidates is not what is tested.
    const auto row = std::find_if(sheet.candidates().cbegin(), sheet.candidates().cend(),
                                  [](const NewSessionModel::Candidate& c) { return c.path == u"/srv/app"; });
    ASSERT_NE(row, sheet.candidates().cend());
    // start() takes an index, so the iterator is turned into its distance from the beginning; the
    // check above rules out the end, which would be one past the last row.
    sheet.start(int(row - sheet.candidates().cbegin()));
    EXPECT_FALSE(shown<NewSessionView>());
    // The palette was asked to open with the host's prefix, and no session was registered.
    EXPECT_EQ(palette, QStringList({u"@box:"_qs}));
    EXPECT_TRUE(started().sessionRegistry()->sessions().isEmpty());

    // The scan finds the repository below the start folder's parent roots.
    actions().showNewSession(std::nullopt);
    NewSessionModel& again = shown<NewSessionView>()->model();
    shown<NewSessionView>()->field()->setText(u"shop"_qs);
    // Searches again on every poll, because the scan may find the folder after the text was typed.
    // It waits for shopapp to be first, as Return is expected to start that row.
    ASSERT_TRUE(waitWithEvents([&] {
        again.search();
        return !again.candidates().isEmpty() && again.candidates().first().path == qs(app);
    }));
    {
        // sendEvent() delivers before it returns, so the event can live on the stack and the
        // sheet's closing can be checked right after the block.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_qs);
        QApplication::sendEvent(shown<NewSessionView>()->field(), &press);
    }
    EXPECT_FALSE(shown<NewSessionView>());
    const QList<Session>& sessions = started().sessionRegistry()->sessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().cwd, qs(app));
    ASSERT_TRUE(running(sessions.first().id));
    const QJsonObject uses =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(home.dataFolder() / "folders-uses.json"))).object();
    // Uses are kept under the full path. A missing entry would read as 0, so 1 shows that this
    // start was counted, and counted once.
    EXPECT_EQ(uses.value(qs(app)).toObject().value("count").toInt(), 1);
}

}  // namespace
