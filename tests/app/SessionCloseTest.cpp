// Stopping and closing sessions and groups through the delegate, with and
// without the questions, and what happens when a session's process ends.
#include "SessionKit.h"

#include "model/Settings.h"
#include "ui/Localization.h"

#include "support/QtPrint.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>

using namespace quenmar;
using namespace quenmar::test;

namespace {

// Runs real child processes through closing, stopping and ending, then compares the window's
// tiles, the attached terminals, the JSON files on disk and the hup file that a hung-up process
// leaves behind. A test starts its sessions with the start helpers, acts through the delegate or
// the session actions, and clicks the buttons of the view that question() finds. After a close or
// a stop the window and terminals are checked at once, while the process's end is waited for with
// events. Tests that count changes or writes let the list settle before they begin counting.
class Close : public SessionKit {
protected:
    // Returns once the shell's first line, which contains the key, is on the screen, so its
    // hang-up trap is already set. A shell that never shows it fails the test but still hands back
    // its key.
    QString startShell(const std::optional<Group>& group = std::nullopt)
    {
        const QString key = actions().startSession(group, qs(project), true, std::nullopt,
                                                   "shell-" + SessionActions::newKey());
        EXPECT_TRUE(running(key)) << key.toStdString();
        return key;
    }
    QString startClaude(const std::optional<Group>& group = std::nullopt)
    {
        const QString key = actions().startSession(group, qs(project), true);
        EXPECT_TRUE(running(key)) << key.toStdString();
        return key;
    }
    // Counts the registry's change reports while passing them on.
    void countChanges()
    {
        // started() has to come first: the registry is null until the services run.
        AppDelegate* app = &started();
        app->sessionRegistry()->setOnChange([this, app](const QList<Session>& sessions) {
            ++changes;
            app->applySessionList(sessions);
        });
    }
    // True only when the record has left one file and reached the other; a key found in both or in
    // neither counts as not closed. Both lookups wait for pending writes of the list first.
    bool closed(const QString& key) const
    {
        return !stored("sessions.json", key) && stored("closed.json", key).has_value();
    }
    // Reads the file rather than the store, so a removal counts only once it is on disk.
    QStringList groupIds() const
    {
        QStringList ids;
        for (const QJsonValue& group : items("groups.json"))
            ids.append(group.toObject().value("id").toString());
        return ids;
    }

    // Stays 0 until countChanges() is called, so sessions started before that call do not count.
    int changes = 0;
};

TEST_F(Close, ForcedRemoteAndSwitchedOffClosesHappenAtOnce)
{
    struct Case {
        const char* name;
        bool force;
        bool ask;
        enum { shell, claude, remote } kind;
    };
    // Each case has its own reason to skip the question: the first is forced although asking is
    // on, the second has asking switched off, and the third is neither, so being remote alone must
    // suffice.
    const QList<Case> cases{{"forced", true, true, Case::shell},
                            {"switched off", false, false, Case::claude},
                            {"remote", false, true, Case::remote}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::setShouldAsk(Settings::Ask::closeSession, c.ask);
        QString key;
        if (c.kind == Case::shell)
            key = startShell();
        else if (c.kind == Case::claude)
            key = startClaude();
        else
            key = *actions().startRemoteSession(u"box.invalid"_qs, std::nullopt, true);
        // Taken before the close, since afterwards no group contains the key to find it by.
        const QString group = started().store().groupContaining(key)->id;
        // Drops what the start may have played, so the list compared below holds the close alone.
        sounds.clear();

        delegate().confirmCloseSession(key, c.force);
        EXPECT_EQ(question(), nullptr);
        EXPECT_EQ(attach().terminal(key), nullptr);
        EXPECT_FALSE(workspace().sessions.contains(key));
        EXPECT_TRUE(closed(key));
        EXPECT_EQ(sounds, QStringList{Feedback::themeSoundName(Feedback::Sound::close)});
        // The emptied group stays (the registry holds nothing else that
        // would make the tree tidy it away).
        ASSERT_TRUE(started().store().groupWithId(group));
        EXPECT_FALSE(started().store().groupWithId(group)->sessionIds.contains(key));
        if (c.kind != Case::remote)
            EXPECT_TRUE(waitWithEvents([&] { return hungUp(key); }));
    }
    // The switches were left as the user set them.
    EXPECT_TRUE(Settings::shouldAsk(Settings::Ask::closeSession));
}

TEST_F(Close, TheQuestionNamesTheSessionAndOnlyConfirmingCloses)
{
    const QString key = startClaude();
    delegate().confirmCloseSession(key, false);
    ConfirmView* asked = question();
    ASSERT_NE(asked, nullptr);
    // The title is the project folder's name and the first four characters of the key: a key
    // beginning 3f2a gives "project · 3f2a".
    const QString title = u"project \u00B7 "_qs + key.left(4);
    EXPECT_EQ(asked->question().title, u"\u201E"_qs + title + u"\u201C beenden und entfernen?"_qs);
    EXPECT_EQ(asked->question().info, "Claude wird beendet und die Kachel entfernt. Die Konversation bleibt erhalten: "
                                      "claude --resume " + key);
    ASSERT_NE(asked->dontAskBox(), nullptr);
    EXPECT_EQ(asked->dontAskBox()->text(), "Nicht mehr fragen");
    EXPECT_TRUE(asked->question().destructive);

    // Cancelling must leave both terminal and record, which the second round below needs to ask
    // about the same session again.
    asked->cancelButton()->click();
    EXPECT_EQ(question(), nullptr);
    EXPECT_NE(attach().terminal(key), nullptr);
    EXPECT_TRUE(stored("sessions.json", key).has_value());

    delegate().confirmCloseSession(key, false);
    ASSERT_NE(question(), nullptr);
    question()->confirmButton()->click();
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(closed(key));
    EXPECT_TRUE(waitWithEvents([&] { return hungUp(key); }));

    // A key the window does not hold closes nothing, forced or not.
    delegate().confirmCloseSession(u"nobody"_qs, true);
    EXPECT_EQ(question(), nullptr);
}

TEST_F(Close, AGroupAsksForTheSessionsStillThereAndGoesInOneRemoval)
{
    // As at launch: German carries the forms of its counted texts.
    Localization::apply(Settings::Language::de);
    // Written before the delegate first exists, so the group is there when the store is asked for
    // it. No session has the id "dangling".
    writeGroups({Group{"g", "Gruppe", "#a6e3a1", qs(project), {"dangling"}, false, std::nullopt}});
    const std::optional<Group> group = started().store().groupWithId("g");
    const QString held = startShell(group);
    // The group now lists two ids but only one has a session, which is why the question below says
    // "1 Session".
    ASSERT_EQ(started().store().groupWithId("g")->sessionIds, QStringList({"dangling", held}));
    // The start's own write may still be pending on a pool thread. If it landed after the counter
    // began watching, the count below would be 2 instead of 1.
    listWritten();
    countChanges();
    WriteCounter sessionWrites(home.dataFolder(), "sessions.json");

    delegate().confirmCloseGroup("g", false);
    ASSERT_NE(question(), nullptr);
    EXPECT_EQ(question()->question().title, u"Gruppe \u201EGruppe\u201C mit 1 Session schlie\u00DFen?"_qs);
    EXPECT_EQ(question()->question().button, "Schließen");
    // Asking alone must not touch the list; the single change comes from the confirmation.
    EXPECT_EQ(changes, 0);
    question()->confirmButton()->click();

    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(groupIds().contains("g"));
    EXPECT_TRUE(closed(held));
    // groupIds() and closed() have waited for the list to be written, so the replacement has
    // already happened when the counter is read.
    EXPECT_EQ(sessionWrites.count(), 1);
    EXPECT_TRUE(waitWithEvents([&] { return hungUp(held); }));
}

TEST_F(Close, AForcedGroupCloseEndsAllItsSessionsAtOnce)
{
    writeGroups({Group{"g", "Gruppe", "#a6e3a1", qs(project), {}, false, std::nullopt}});
    const std::optional<Group> group = started().store().groupWithId("g");
    const QStringList keys{startShell(group), startClaude(group)};
    listWritten();
    countChanges();
    WriteCounter sessionWrites(home.dataFolder(), "sessions.json");
    sounds.clear();

    delegate().confirmCloseGroup("g", true);
    EXPECT_EQ(question(), nullptr);
    // Both go in one change and one write; what the ending programs report
    // afterwards may change the list again, but never brings them back.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(groupIds().contains("g"));
    EXPECT_EQ(sessionWrites.count(), 1);
    for (const QString& key : keys) {
        EXPECT_TRUE(closed(key)) << key.toStdString();
        EXPECT_TRUE(waitWithEvents([&] { return hungUp(key); })) << key.toStdString();
    }
    // Checked a second time because both processes have hung up by now, so a late report from
    // either would show here if it restored a record.
    for (const QString& key : keys)
        EXPECT_TRUE(closed(key)) << key.toStdString();
    // Two sessions went, yet the sound is played once for the whole group.
    EXPECT_EQ(sounds, QStringList{Feedback::themeSoundName(Feedback::Sound::close)});
}

TEST_F(Close, AGroupWithoutSessionsGoesWithoutQuestionOrSound)
{
    // Neither group has a live session: "g" holds an id without a record and "h" holds none. Only
    // the one named in the call may go, so "h" has to survive although it is empty.
    writeGroups({Group{"g", "Gruppe", "#a6e3a1", qs(project), {"dangling"}, false, std::nullopt},
                 Group{"h", "Andere", "#89b4fa", qs(home.home()), {}, true, std::nullopt}});
    started();
    countChanges();
    delegate().confirmCloseGroup("unknown", false);
    EXPECT_EQ(groupIds(), QStringList({"g", "h"}));
    delegate().groupMenu().close("g");
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(groupIds(), QStringList{"h"});
    // Removing the group took no session out of the registry, so there is no change to report.
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(Close, StoppingKeepsRecordGroupAndScreen)
{
    Settings::setShouldAsk(Settings::Ask::stopSession, false);
    const QString key = startClaude();
    const QString group = started().store().groupContaining(key)->id;
    sounds.clear();

    // The session is looked up in the workspace and dereferenced, which works again for the second
    // stop below because stopping keeps the record.
    actions().confirmStopSession(*workspace().session(key));
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(attach().terminal(key), nullptr);
    // The terminal is gone, so the text comes from the snapshot kept under the key; it must still
    // hold the line the program printed at its start.
    EXPECT_TRUE(attach().snapshots().value(key).join('\n').contains("screen of " + key));
    EXPECT_TRUE(waitWithEvents([&] { return hungUp(key); }));
    EXPECT_TRUE(stored("sessions.json", key).has_value());
    EXPECT_EQ(started().store().groupContaining(key)->id, group);
    EXPECT_TRUE(workspace().selected.contains(key));
    EXPECT_TRUE(sounds.isEmpty());

    // Without a terminal there is nothing to stop.
    actions().confirmStopSession(*workspace().session(key));
    EXPECT_EQ(beeps, 1);

    // Closed afterwards, it goes to the closed list.
    delegate().confirmCloseSession(key, true);
    EXPECT_TRUE(closed(key));
}

TEST_F(Close, TickingNotAgainHoldsOnlyWhenTheStopIsConfirmed)
{
    const QString key = startClaude();
    // Cancel comes first because it leaves the session running for the second round; after a
    // confirmed stop there would be no terminal left to ask about.
    for (const bool confirm : {false, true}) {
        // The session menu's "Stoppen" asks the same question.
        delegate().sessionMenu().stop(key);
        ASSERT_NE(question(), nullptr);
        ASSERT_NE(question()->dontAskBox(), nullptr);
        question()->dontAskBox()->click();
        // The tick takes effect at once, before either button is pressed.
        EXPECT_FALSE(Settings::shouldAsk(Settings::Ask::stopSession));
        (confirm ? question()->confirmButton() : question()->cancelButton())->click();
        EXPECT_EQ(question(), nullptr);
        // Cancelling turns asking back on, so the next round gets its question; confirming leaves
        // it off. With confirm false this expects true, with confirm true it expects false.
        EXPECT_EQ(Settings::shouldAsk(Settings::Ask::stopSession), !confirm);
        EXPECT_EQ(attach().terminal(key) == nullptr, confirm);
    }
}

TEST_F(Close, AShellThatEndsClosesItsTileAClaudeSessionStays)
{
    const QString shell = startShell();
    // The script looks for its end file about every 0.1 seconds and then exits by itself, without
    // a hang-up.
    end(shell);
    EXPECT_TRUE(waitWithEvents([&] { return !workspace().sessions.contains(shell); }));
    EXPECT_TRUE(closed(shell));

    // Claude's end leaves the tile showing the ended process.
    const QString kept = startClaude();
    end(kept);
    ASSERT_TRUE(waitWithEvents([&] { return attach().ended().contains(kept); }));
    EXPECT_TRUE(workspace().selected.contains(kept));

    // With "closeTileOnExit" it leaves every window's selection; the record stays.
    Settings::setCloseTileOnExit(true);
    const QString leaving = startClaude();
    // Held as a reference before the second window opens, because workspace() looks up the current
    // window anew on each call and might then return the other one.
    WorkspaceView& first = workspace();
    WorkspaceView& second = *AppDelegate::workspaceOf(delegate().openWindow(1));
    second.select({leaving}, false, false);
    end(leaving);
    EXPECT_TRUE(waitWithEvents(
        [&] { return !first.selected.contains(leaving) && !second.selected.contains(leaving); }));
    EXPECT_TRUE(stored("sessions.json", leaving).has_value());
    // This session ended before the setting was switched on, so its tile is not cleared along with
    // the other.
    EXPECT_TRUE(first.selected.contains(kept));
}

TEST_F(Close, AQuestionAskedDuringTheStatisticsPanelShowsAfterIt)
{
    const QString key = startShell();
    SheetPresenter& sheets = delegate().sheets();
    sheets.setPanelContent(SheetPresenter::Panel::stats, {[] { return new QLabel(u"Statistik"_qs); }});
    sheets.toggle(SheetPresenter::Panel::stats);
    ASSERT_EQ(sheets.openPanel(), SheetPresenter::Panel::stats);

    delegate().confirmCloseSession(key, false);
    // The open panel occupies the overlay, so the question is held back as pending rather than
    // replacing it.
    EXPECT_EQ(question(), nullptr);
    EXPECT_TRUE(sheets.hasPending());

    // The second toggle closes the panel, and the pending question must appear within that call,
    // as no events are processed before the check.
    sheets.toggle(SheetPresenter::Panel::stats);
    ASSERT_NE(question(), nullptr);
    question()->confirmButton()->click();
    EXPECT_TRUE(closed(key));
}

}  // namespace
