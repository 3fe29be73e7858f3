// Starting sessions through the delegate: groups, records, selection,
// background starts, remote tiles and the entry points of the windows.
#include "SessionKit.h"

#include "model/Settings.h"
#include "newsession/NewSessionView.h"

#include "support/LogCapture.h"
#include "support/QtPrint.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Starts sessions through the delegate's actions and follows each one into its group, its record
// on disk, the tiles and the running process. Tests that need existing groups write the file
// before started(), so that the store begins with them. Two tests stay on delegate() alone, where
// a start is refused with a beep because the registry is not up yet. The pattern fits the keys the
// app makes: bare for claude sessions, after a prefix such as "ssh-" for others. The new-session
// service is replaced by one that counts prunes and still does the real work.
const QRegularExpression lowerUuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_qs);

// Counts the index's pruning before the new-session sheet opens.
class RecordingNewSession : public NewSessionServices {
public:
    void pruneMissing() override
    {
        ++prunes;
        NewSessionServices::pruneMissing();
    }

    int prunes = 0;
};

class Start : public SessionKit {
protected:
    // The raw pointer is taken before the move, as newSession is empty afterwards. The services
    // own the object, so overlay may be used only while the delegate that received them is alive.
    AppDelegate::Services makeServices() override
    {
        AppDelegate::Services services;
        auto newSession = std::make_unique<RecordingNewSession>();
        overlay = newSession.get();
        services.newSession = std::move(newSession);
        return services;
    }

    std::optional<Group> groupOf(const QString& key) { return started().store().groupContaining(key); }
    // Looks the view up anew on every call, because the sheet can close between two checks. Gives
    // null when there is no panel or when it shows something else.
    NewSessionView* sheet()
    {
        OverlayPanel* panel = delegate().sheets().overlay();
        return panel && panel->scroll() ? qobject_cast<NewSessionView*>(panel->scroll()->content()) : nullptr;
    }

    // Not owned; null until makeServices has run.
    RecordingNewSession* overlay = nullptr;
};

TEST_F(Start, TheSessionGoesToItsFoldersLocalGroupOrANewOneNamedAfterTheFolder)
{
    const QString folder = qs(project);
    // Ends in "project" like the first folder but lies elsewhere, so a match by name alone would
    // put the session into the wrong group.
    const QString namesake = qs(home.home() / "elsewhere" / "project");
    std::filesystem::create_directories(home.home() / "elsewhere" / "project");
    // The remote group shares the folder and comes first; it is never chosen.
    // A favourite, it stays while empty.
    writeGroups({Group{"remote", "box", "#89b4fa", folder, {}, true, u"box"_qs},
                 Group{"local", "project", "#a6e3a1", folder, {}, false, std::nullopt}});
    started();
    // Made after the start, so that only writes caused by the cases are counted.
    WriteCounter groupWrites(home.dataFolder(), "groups.json");

    struct Case {
        QString folder;
        std::optional<QString> group;  // the existing group, else the new one's name
        QString newName;
        int writes;
    };
    // The first folder has a local group, so the key is added to it in one write. The other two
    // get new groups and need two. "/" has no last component to take a name from, so the group is
    // called "/".
    const QList<Case> cases{
        {folder, u"local"_qs, {}, 1},
        // Only an equal folder matches, not an equal last component.
        {namesake, std::nullopt, u"project"_qs, 2},
        {u"/"_qs, std::nullopt, u"/"_qs, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The counter keeps running through the cases; each compares with its own starting value.
        const int before = groupWrites.count();
        const QString key = actions().startSession(std::nullopt, c.folder, false);
        EXPECT_TRUE(lowerUuid.match(key).hasMatch()) << key.toStdString();
        const std::optional<Group> group = groupOf(key);
        ASSERT_TRUE(group);
        if (c.group) {
            EXPECT_EQ(group->id, *c.group);
        } else {
            EXPECT_TRUE(lowerUuid.match(group->id).hasMatch()) << group->id.toStdString();
            EXPECT_EQ(group->name, c.newName);
            EXPECT_EQ(group->cwd, c.folder);
            EXPECT_FALSE(group->host);
        }
        // The key goes to the end of the group, behind sessions that were there before.
        EXPECT_EQ(group->sessionIds.last(), key);
        // A new group is saved on its own first, then with the key in it.
        EXPECT_EQ(groupWrites.count() - before, c.writes);
    }
    // The remote group has to be present still and empty; a missing group would also hold no keys
    // and hide a mistake.
    ASSERT_TRUE(started().store().groupWithId("remote"));
    EXPECT_EQ(started().store().groupWithId("remote")->sessionIds, QStringList());
}

TEST_F(Start, TheRecordAndTheBackgroundStart)
{
    // A selected shell comes first so that the background start has a selection and focus it could
    // disturb. Shells do not appear in starts(), so exactly one entry is expected there later.
    const QString shown = actions().startSession(std::nullopt, qs(project), true, std::nullopt,
                                                 "shell-" + SessionActions::newKey());
    ASSERT_TRUE(running(shown));
    // Drops the sound of the first start; what is left at the end belongs to the background one.
    sounds.clear();
    // Lower bound for startedAt, in milliseconds since the epoch; a second clock reading below
    // gives the upper bound.
    const double before = double(QDateTime::currentMSecsSinceEpoch());

    // The prompt begins with a dash on purpose. It must come after the "--" on the command line,
    // or it would be read as an option.
    const QString key = actions().startSession(std::nullopt, qs(project), false, u"-erst lesen"_qs);
    // In the background: no tile, no change of selection or focus, yet the
    // process runs with the first prompt after the options.
    EXPECT_EQ(workspace().selected, QStringList{shown});
    EXPECT_EQ(workspace().focused, shown);
    ASSERT_TRUE(running(key));
    ASSERT_EQ(starts().size(), 1);
    // An entry in starts() is the key, the folder and the arguments joined by "|". The same key is
    // passed as the session id, so the process and the record agree.
    EXPECT_TRUE(starts().first().startsWith(key + '|' + qs(project) + "|--session-id " + key + ' '))
        << starts().first().toStdString();
    EXPECT_TRUE(starts().first().endsWith(" -- -erst lesen")) << starts().first().toStdString();
    EXPECT_EQ(sounds, QStringList{Feedback::themeSoundName(Feedback::Sound::open)});

    const std::optional<QJsonObject> record = stored("sessions.json", key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("sessionId").toString(), key);
    EXPECT_EQ(record->value("cwd").toString(), qs(project));
    // The name is written even while it is empty, unlike the optional fields below, which are left
    // out altogether.
    EXPECT_TRUE(record->contains("name"));
    EXPECT_EQ(record->value("name").toString(), "");
    EXPECT_GE(record->value("startedAt").toDouble(), before);
    EXPECT_LE(record->value("startedAt").toDouble(), double(QDateTime::currentMSecsSinceEpoch()));
    for (const char* absent : {"customName", "host", "tmuxSession", "model"})
        EXPECT_FALSE(record->contains(absent)) << absent;
}

TEST_F(Start, APiSessionStoresItsChosenModel)
{
    struct Case {
        std::optional<LocalModelRef> model;
        std::optional<QString> stored;
    };
    // The model name is the same in both rows, so only the provider before the "|" tells them
    // apart. Without a model the field is missing from the record.
    const QList<Case> cases{{LocalModelRef{LocalProviderKind::llamacpp, "M"}, u"llamacpp|M"_qs},
                            {LocalModelRef{LocalProviderKind::ollama, "M"}, u"ollama|M"_qs},
                            {std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        const QString key = actions().startSession(std::nullopt, qs(project), false, std::nullopt,
                                                   "pi-" + SessionActions::newKey(), c.model);
        const std::optional<QJsonObject> record = stored("sessions.json", key);
        ASSERT_TRUE(record);
        // Turns a missing field into nullopt, so that a stored empty text would not pass for no
        // model.
        EXPECT_EQ(record->contains("model") ? std::optional(record->value("model").toString()) : std::nullopt,
                  c.stored);
    }
}

TEST_F(Start, ASelectedStartBecomesTheOnlyTileOrJoinsTheTilesFocused)
{
    QStringList keys;
    // Each start asks to be selected and none of the earlier tiles is given up, so the selection
    // grows from one to four.
    for (int i = 0; i < 4; ++i) {
        keys.append(actions().startSession(std::nullopt, qs(project), true, std::nullopt,
                                           "shell-" + SessionActions::newKey()));
        // With nothing selected before, the first session is the only tile and has the focus.
        if (i == 0) {
            EXPECT_EQ(workspace().selected, keys);
            EXPECT_EQ(workspace().focused, keys.first());
        }
    }
    // Three were selected: the fourth joins them and has the focus.
    EXPECT_EQ(QSet<QString>(workspace().selected.begin(), workspace().selected.end()),
              QSet<QString>(keys.begin(), keys.end()));
    EXPECT_EQ(workspace().focused, keys.last());
    // Its tile starts its process.
    EXPECT_TRUE(running(keys.last()));
}

TEST_F(Start, BeforeTheRegistryNothingIsWrittenOrStarted)
{
    LogCapture log;
    // Only creates the delegate; started() is left out so that the registry is still missing.
    delegate();
    // A key passed in comes back unchanged although the start is ignored, so a caller gets a key
    // either way.
    EXPECT_EQ(delegate().sessionActions().startSession(std::nullopt, qs(project), true, u"hallo"_qs, u"given"_qs),
              "given");
    // Without a given key a new one is made and returned, though nothing is stored under it.
    const QString fresh = delegate().sessionActions().startSession(std::nullopt, qs(project), false);
    EXPECT_TRUE(lowerUuid.match(fresh).hasMatch()) << fresh.toStdString();
    const auto remote = delegate().sessionActions().startRemoteSession(u"box"_qs, std::nullopt, true);
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->startsWith("ssh-"));

    // One beep for each refused call: two local starts and one remote.
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(log.count("startSession vor dem Start der Registry, ignoriert"), 2);
    EXPECT_EQ(log.count("startRemoteSession vor dem Start der Registry, ignoriert"), 1);
    EXPECT_TRUE(delegate().store().groups().isEmpty());
    // The files must not exist at all, not merely be empty.
    EXPECT_FALSE(std::filesystem::exists(home.dataFolder() / "groups.json"));
    EXPECT_FALSE(std::filesystem::exists(home.dataFolder() / "sessions.json"));
    EXPECT_FALSE(settings.value("remote.recent").isValid());
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(Start, ARemoteTileJoinsItsHostsGroup)
{
    // Names under "invalid" are reserved and never resolve, so ssh can be started without reaching
    // a real machine.
    writeGroups({Group{"box-group", "box", "#89b4fa", "/srv/box", {}, false, u"box.invalid"_qs}});
    started();
    sounds.clear();
    const auto key = actions().startRemoteSession(u"box.invalid"_qs, u"main"_qs, false);
    ASSERT_TRUE(key) << key.error().message;
    EXPECT_TRUE(key->startsWith("ssh-"));
    // Skips the four characters of "ssh-"; what follows has the same form as a local key.
    EXPECT_TRUE(lowerUuid.match(key->mid(4)).hasMatch()) << key->toStdString();
    EXPECT_EQ(started().store().groupWithId("box-group")->sessionIds, QStringList{*key});
    const std::optional<QJsonObject> record = stored("sessions.json", *key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("host").toString(), "box.invalid");
    EXPECT_EQ(record->value("tmuxSession").toString(), "main");
    // The folder comes from the host's group, as the call itself names none.
    EXPECT_EQ(record->value("cwd").toString(), "/srv/box");
    EXPECT_EQ(record->value("sessionId").toString(), *key);
    EXPECT_FALSE(record->contains("model"));
    EXPECT_EQ(settings.value("remote.recent").toStringList(), QStringList{"box.invalid"});
    // No sound, no selection, and the background start reached ssh.
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(workspace().selected.isEmpty());
    // ssh may already have failed by now, so a live terminal and an ended one both prove that it
    // was started.
    EXPECT_TRUE(attach().terminal(*key) || attach().ended().contains(*key));

    // An unknown host gets a remote group of its own in the home folder.
    const auto other = actions().startRemoteSession(u"other.invalid"_qs, std::nullopt, true);
    ASSERT_TRUE(other);
    const std::optional<Group> group = started().store().groupContaining(*other);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->host, u"other.invalid"_qs);
    EXPECT_EQ(group->name, "other.invalid");
    EXPECT_EQ(group->cwd, qs(home.home()));
    EXPECT_EQ(workspace().selected, QStringList{*other});
    // The host used last stands first and the earlier one is kept.
    EXPECT_EQ(settings.value("remote.recent").toStringList(), QStringList({"other.invalid", "box.invalid"}));
}

TEST_F(Start, AHostSshWouldTakeForAnOptionIsRefusedBeforeAnythingIsWritten)
{
    writeGroups({Group{"box-group", "box", "#89b4fa", "/srv/box", {}, false, u"box"_qs}});
    started();
    // Kept as raw text, so that any change in content is noticed later, even one the groups
    // themselves would not show.
    const std::string groupsBefore = readFile(home.dataFolder() / "groups.json");
    // An empty host and one with a leading dash; ssh would read the second as an option instead of
    // a destination.
    for (const QString& host : {u""_qs, u"-oProxyCommand=x"_qs}) {
        SCOPED_TRACE(host.toStdString());
        const auto refused = actions().startRemoteSession(host, std::nullopt, true);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().message.find("Host"), std::string::npos) << refused.error().message;
    }
    // The palette's host choice shows the refusal.
    delegate().paletteCommands().buildSource().onConnect(u"-oProxyCommand=x"_qs, std::nullopt);
    // The palette has no return value to inspect, so the refusal must appear as a question that
    // only informs and that quotes the rejected host.
    ASSERT_NE(question(), nullptr);
    EXPECT_TRUE(question()->question().infoOnly);
    EXPECT_TRUE(question()->question().info.contains("-oProxyCommand=x"));

    // Covers all three attempts together: groups, records, recent hosts and terminals are as they
    // were before the first.
    EXPECT_EQ(readFile(home.dataFolder() / "groups.json"), groupsBefore);
    EXPECT_TRUE(items("sessions.json").isEmpty());
    EXPECT_FALSE(settings.value("remote.recent").isValid());
    EXPECT_TRUE(attach().terminalKeys().isEmpty());
}

TEST_F(Start, TheWindowsEntryPoints)
{
    // The groups have different folders, so a session's group also tells which folder it was
    // started in.
    writeGroups({Group{"local", "project", "#a6e3a1", qs(project), {}, false, std::nullopt},
                 Group{"remote", "box", "#89b4fa", qs(home.home()), {}, true, u"box"_qs}});
    started();

    // A new terminal in a local group runs a shell in the group's folder.
    actions().newTerminalInGroup("local");
    const QStringList inGroup = started().store().groupWithId("local")->sessionIds;
    // The group was empty, so its only key is that of the new shell.
    ASSERT_EQ(inGroup.size(), 1);
    EXPECT_TRUE(inGroup.first().startsWith("shell-"));
    ASSERT_TRUE(running(inGroup.first()));
    // Read from the terminal's output, which shows that the shell really runs in the folder and is
    // not just recorded there.
    EXPECT_TRUE(attach().terminal(inGroup.first())->bufferText().contains(" in " + qs(project)));
    // The remote group offers its host's sessions; an unknown id does nothing.
    actions().newTerminalInGroup("remote");
    actions().newTerminalInGroup("nobody");
    actions().showNewSession(u"remote"_qs);
    // One entry comes from the terminal asked for in the remote group and one from the new session
    // there. The unknown id between them added none.
    EXPECT_EQ(palette, QStringList({"@box:", "@box:"}));

    // A new shell from the menu follows the focused tile's folder.
    delegate().menuCommands().menuNewShell();
    // The new shell has the focus, so its key is read from there; the comparison below makes sure
    // that it is not still the first shell.
    const QString shell = *workspace().focused;
    EXPECT_NE(shell, inGroup.first());
    EXPECT_EQ(started().store().groupContaining(shell)->id, "local");

    // A known local group starts claude there at once.
    const qsizetype before = starts().size();
    actions().showNewSession(u"local"_qs);
    const QString claude = *workspace().focused;
    EXPECT_TRUE(lowerUuid.match(claude).hasMatch()) << claude.toStdString();
    EXPECT_EQ(started().store().groupContaining(claude)->id, "local");
    ASSERT_TRUE(running(claude));
    EXPECT_EQ(starts().size(), before + 1);

    // No group, or one that is gone: the new-session sheet, from the start
    // folder, after forgetting vanished folders; a typed folder and Return
    // close it and start there.
    EXPECT_EQ(overlay->prunes, 0);
    actions().showNewSession(u"gone"_qs);
    EXPECT_EQ(overlay->prunes, 1);
    ASSERT_TRUE(sheet());
    EXPECT_EQ(sheet()->model().startFolder(), Settings::startFolder());
    const std::filesystem::path chosen = home.home() / "chosen";
    // The folder has to exist before its path is typed and submitted.
    std::filesystem::create_directories(chosen);
    sheet()->model().setQuery(qs(chosen));
    sheet()->model().submit();
    // The sheet may close only after events have run, and the focus read next is that of the new
    // session once it is gone.
    EXPECT_TRUE(waitWithEvents([&] { return !sheet(); }));
    const QString inChosen = *workspace().focused;
    // No group had this folder, so a new one was made and named after its last component.
    EXPECT_EQ(started().store().groupContaining(inChosen)->name, "chosen");
    // No entry point was refused, not even the unknown ids.
    EXPECT_EQ(beeps, 0);
}

TEST_F(Start, TheFolderChoiceBeforeTheRegistryOnlyBeeps)
{
    // The sheet itself opens without a registry; only submitting needs one.
    delegate().showNewSession(std::nullopt);
    ASSERT_TRUE(sheet());
    sheet()->model().setQuery(qs(project));
    sheet()->model().submit();
    EXPECT_EQ(beeps, 1);
    // The sheet stays open after the beep, so the typed folder is not lost.
    EXPECT_TRUE(sheet());
    EXPECT_TRUE(delegate().store().groups().isEmpty());
}

}  // namespace
