/*
 * Runs an AttentionTracker through refresh passes and checks which outward effects each pass
 * causes. The fixture replaces the tracker's callbacks with lambdas that append to lists, and
 * `pass` turns a map of statuses into the arguments of one `refresh` call. Effects depend on the
 * change since the previous pass, so a test usually runs a baseline pass first, often clears the
 * records, and then runs the pass it is about. Unseen keys and the tip flag live in a settings
 * object shared by the trackers a test creates, which lets a second tracker stand for a restart.
 */
#include "sessions/AttentionTracker.h"
#include "model/HotkeyAction.h"
#include "model/SettingsDefaults.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

using quenmar::AttentionTracker;
using quenmar::Feedback;
using quenmar::Session;
using quenmar::SessionStatus;
using S = SessionStatus;

namespace {

// Records every outward effect of the tracker.
class AttentionTrackerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path is kept in a member so that a test can open a second settings object on the
        // same file. The settings must exist before `makeTracker`, which dereferences them.
        settingsPath = QString::fromStdString((home.configHome() / "attention.json").string());
        settings = std::make_unique<quenmar::SettingsDefaults>(settingsPath);
        tracker = makeTracker();
    }

    // Each tracker gets the same settings and writes to the same lists, so effects of a second
    // tracker would show up beside those of the first.
    std::unique_ptr<AttentionTracker> makeTracker()
    {
        auto t = std::make_unique<AttentionTracker>(*settings);
        t->onTip = [this](const std::optional<QString>& text) { tips.append(text.value_or("<none>")); };
        t->notify = [this](const QString& key, const Session&, bool waiting) {
            notified.append(key + (waiting ? ":waiting" : ":finished"));
        };
        t->play = [this](Feedback::Sound sound) { sounds.append(sound); };
        t->setBadge = [this](int count) { badges.append(count); };
        t->requestAttention = [this] { ++attentionRequests; };
        t->announce = [this](const QString& text) { announced.append(text); };
        return t;
    }

    // The custom name is what announcements are expected to start with, as in "Title a wartet".
    static Session session(const QString& key)
    {
        Session s;
        s.id = key;
        s.sessionId = key;
        s.cwd = "/w/" + key;
        s.customName = "Title " + key;
        return s;
    }

    QHash<QString, Session> sessions(std::initializer_list<QString> keys)
    {
        QHash<QString, Session> map;
        for (const QString& key : keys)
            map.insert(key, session(key));
        return map;
    }

    // One pass: statuses by key; waiting keys follow from them.
    void pass(const QHash<QString, S>& statuses, QSet<QString> visible = {}, bool windowIsKey = true,
              std::optional<QString> focused = {})
    {
        // Sessions are built only for the keys in `statuses`, so leaving a key out of a pass means
        // that session no longer exists.
        QHash<QString, Session> all;
        QStringList waiting;
        for (auto it = statuses.cbegin(); it != statuses.cend(); ++it) {
            all.insert(it.key(), session(it.key()));
            if (*it == S::waiting)
                waiting.append(it.key());
        }
        // QHash iterates in no fixed order; sorting gives the tracker the same waiting order on
        // every run.
        waiting.sort();
        tracker->refresh(all, statuses, waiting, focused, visible, windowIsKey);
    }

    // Empties only the recorded effects. The tracker keeps its previous statuses and unseen set,
    // so the next pass is still compared with the last one.
    void clearRecords()
    {
        tips.clear(); notified.clear(); sounds.clear(); badges.clear(); announced.clear();
        attentionRequests = 0;
    }

    // Members are destroyed in reverse order: the tracker goes before the settings it was built
    // on, and those before the temporary home.
    quenmar::test::TempHome home;
    QString settingsPath;
    std::unique_ptr<quenmar::SettingsDefaults> settings;
    std::unique_ptr<AttentionTracker> tracker;
    QStringList tips, notified, announced;
    QList<Feedback::Sound> sounds;
    QList<int> badges;
    int attentionRequests = 0;
};

// A key counts only if it has an earlier status: "new" is waiting but absent from `before`, so it
// is ignored. "d" shows that error to waiting counts, while "c", waiting to idle, is not a finish.
// An empty `before` therefore yields nothing.
TEST(FeedbackTransitions, OnlyChangesToWaitingAndRunningToIdleCount)
{
    const QHash<QString, S> before{{"a", S::running}, {"b", S::running}, {"c", S::waiting},
                                   {"d", S::error},   {"e", S::idle},    {"f", S::idle}};
    const QHash<QString, S> after{{"a", S::waiting}, {"b", S::idle}, {"c", S::idle},
                                  {"d", S::waiting}, {"e", S::running}, {"f", S::idle}, {"new", S::waiting}};
    const auto [waiting, finished] = Feedback::statusTransitions(before, after);
    EXPECT_EQ(waiting, QSet<QString>({"a", "d"}));
    EXPECT_EQ(finished, QSet<QString>({"b"}));
    const auto [none, nothing] = Feedback::statusTransitions({}, after);
    EXPECT_TRUE(none.isEmpty() && nothing.isEmpty());
}

TEST_F(AttentionTrackerTest, FirstPassRaisesOnlyBadgeAndAttention)
{
    // With no earlier pass there are no transitions, yet the badge and the attention request still
    // reflect that "a" is waiting now.
    pass({{"a", S::waiting}, {"b", S::running}}, {}, /*windowIsKey=*/false);
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(notified.isEmpty());
    EXPECT_EQ(badges, QList<int>{1});
    EXPECT_EQ(attentionRequests, 1);
}

TEST_F(AttentionTrackerTest, FinishingAndWaitingInOnePass)
{
    pass({{"a", S::running}, {"b", S::running}, {"c", S::running}});
    clearRecords();
    pass({{"a", S::waiting}, {"b", S::waiting}, {"c", S::idle}}, {}, /*windowIsKey=*/false);
    EXPECT_EQ(announced.size(), 3);
    EXPECT_TRUE(announced.contains("Title a wartet"));
    EXPECT_TRUE(announced.contains("Title c fertig"));
    // Two sessions start waiting and one finishes, but the pass plays a single sound, and waiting
    // takes precedence over done.
    EXPECT_EQ(sounds, QList<Feedback::Sound>{Feedback::Sound::waiting});
    ASSERT_EQ(notified.size(), 3);
    // Waiting notifications come before finished ones; the order of "a" and "b" between themselves
    // is left open.
    EXPECT_TRUE(notified[0].endsWith(":waiting") && notified[1].endsWith(":waiting"));
    EXPECT_EQ(notified[2], "c:finished");
    EXPECT_EQ(tracker->unseen(), QSet<QString>({"a", "b", "c"}));
    EXPECT_EQ(attentionRequests, 1);
    EXPECT_EQ(tips.size(), 1);  // the first waiting session ever shows the tip
}

TEST_F(AttentionTrackerTest, IntermediateStatesBetweenPassesRaiseNothing)
{
    pass({{"a", S::running}, {"b", S::waiting}});
    clearRecords();
    pass({{"a", S::running}, {"b", S::idle}});  // a went waiting and back in between; b waiting → idle
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(notified.isEmpty());
}

TEST_F(AttentionTrackerTest, SeenSessionIsAnnouncedButNotSignalled)
{
    pass({{"a", S::running}});
    clearRecords();
    // "a" is visible in the key window, so it counts as seen: the announcement remains, but sound,
    // notification and unseen mark are dropped.
    pass({{"a", S::waiting}}, {"a"}, /*windowIsKey=*/true);
    EXPECT_EQ(announced, QStringList{"Title a wartet"});
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(notified.isEmpty());
    EXPECT_TRUE(tracker->unseen().isEmpty());
}

TEST_F(AttentionTrackerTest, RunningDoneSoundAndUnseenLifecycle)
{
    pass({{"a", S::running}, {"b", S::running}});
    pass({{"a", S::idle}, {"b", S::waiting}}, {}, false);
    EXPECT_EQ(tracker->unseen(), QSet<QString>({"a", "b"}));
    clearRecords();
    // b still waits and is unseen: the badge counts it once.
    pass({{"a", S::idle}, {"b", S::waiting}}, {}, false);
    // Unseen {a, b} joined with waiting {b} gives 2, not 3.
    EXPECT_EQ(badges, QList<int>{2});
    // a works again and leaves unseen in the same pass; b's session is gone.
    tracker->pruneUnseen(sessions({"a"}));
    pass({{"a", S::running}}, {}, false);
    EXPECT_TRUE(tracker->unseen().isEmpty());
    // Only running → idle sounds `done`.
    clearRecords();
    pass({{"a", S::idle}}, {}, false);
    EXPECT_EQ(sounds, QList<Feedback::Sound>{Feedback::Sound::done});
    EXPECT_EQ(notified, QStringList{"a:finished"});
}

TEST_F(AttentionTrackerTest, UnseenPersistsAndEqualSetsWriteNothing)
{
    pass({{"a", S::running}});
    pass({{"a", S::waiting}}, {}, false);
    // Writes pending changes to the file, which the second settings object then reads.
    settings->flush();
    quenmar::SettingsDefaults reread(settingsPath);
    EXPECT_EQ(reread.value(AttentionTracker::unseenKey).toStringList(), QStringList{"a"});
    // Removing the stored value behind the tracker's back makes a write detectable: setting the
    // equal set {"a"} must leave the key absent, and a new tracker then starts empty.
    settings->remove(AttentionTracker::unseenKey);
    tracker->setUnseen({"a"});
    EXPECT_FALSE(settings->value(AttentionTracker::unseenKey).isValid());
    auto restored = makeTracker();
    EXPECT_TRUE(restored->unseen().isEmpty());
    tracker->setUnseen({"b"});
    EXPECT_EQ(makeTracker()->unseen(), QSet<QString>{"b"});
}

TEST_F(AttentionTrackerTest, TipOncePerProfileAndDismissStopsTheTimer)
{
    // Short enough that the 80 ms wait below outlasts the timer.
    tracker->tipDuration = std::chrono::milliseconds(30);
    pass({{"a", S::running}});
    pass({{"a", S::waiting}}, {}, false);
    ASSERT_EQ(tips.size(), 1);
    tracker->dismissTip();
    EXPECT_EQ(tips.last(), "<none>");
    QTest::qWait(80);
    EXPECT_EQ(tips.size(), 2);  // the timer found no tip and called nothing

    // Another change from running to waiting, which would show the tip again if it were not
    // limited to once.
    pass({{"a", S::running}});
    pass({{"a", S::waiting}}, {}, false);
    EXPECT_EQ(tips.size(), 2);
    auto other = makeTracker();  // same profile: still shown only once
    EXPECT_TRUE(settings->value(AttentionTracker::tipShownKey).toBool());
}

// The tip names the key that jumps to the next waiting session as it is
// bound now, in this system's key names, and no key when it is unbound.
TEST_F(AttentionTrackerTest, TipNamesTheCurrentNextWaitingKey)
{
    // The hotkey and tip calls below are static and take no settings, so the redirect has to stay
    // alive until the test ends.
    quenmar::SettingsDefaults::Redirect redirect{*settings};
    using quenmar::Hotkey;
    using quenmar::HotkeyAction;
    const QString colour = "Gelb heißt: Claude wartet auf dich.";
    // No binding has been saved yet, so this is the default key.
    EXPECT_EQ(AttentionTracker::waitingTip(), colour + " Alt+W springt zur nächsten wartenden Session.");

    auto bindings = Hotkey::currentBindings();
    bindings[HotkeyAction::nextWaiting] = Hotkey{Hotkey::control | Hotkey::shift, "j"};
    Hotkey::saveBindings(bindings);
    EXPECT_EQ(AttentionTracker::waitingTip(), colour + " Ctrl+Shift+J springt zur nächsten wartenden Session.");

    // Without an entry for the action the tip shrinks to its first sentence; the passes check that
    // this text also reaches `onTip`.
    bindings.erase(HotkeyAction::nextWaiting);
    Hotkey::saveBindings(bindings);
    pass({{"a", S::running}});
    pass({{"a", S::waiting}}, {}, false);
    EXPECT_EQ(tips, QStringList{colour}) << "the tip shown names no key";
}

TEST_F(AttentionTrackerTest, TipHidesItselfAfterItsTime)
{
    tracker->tipDuration = std::chrono::milliseconds(20);
    tracker->showTip("Hinweis");
    EXPECT_EQ(tracker->tip(), QString("Hinweis"));
    // Waiting keeps the event loop running so the timer can fire; it returns as soon as the tip is
    // gone, and 10 seconds is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tracker->tip(); }, 10000));
    EXPECT_EQ(tips, QStringList({"Hinweis", "<none>"}));
}

TEST_F(AttentionTrackerTest, FocusHookFiresOnNewSessionOrWorktree)
{
    QStringList fired;
    tracker->fireFocusHook = [&](const Session& s) { fired.append(s.id + "@" + s.activeWorktree.value_or("-")); };
    Session a = session("a");
    tracker->noteFocus(a);
    // Same session and same worktree as before, so the hook stays silent. Changing the worktree
    // alone fires it again, and losing focus fires nothing.
    tracker->noteFocus(a);
    a.activeWorktree = "/w/a-wt";
    tracker->noteFocus(a);
    tracker->noteFocus(std::nullopt);
    tracker->noteFocus(session("b"));
    EXPECT_EQ(fired, QStringList({"a@-", "a@/w/a-wt", "b@-"}));
}

}  // namespace
