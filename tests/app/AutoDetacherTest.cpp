/*
 * Runs AutoDetacher against real child processes while a hand-moved clock decides how long they
 * have been idle. The detacher reaches its surroundings through four callbacks: one names the
 * detachable sessions, one the focused ones, one detaches a key and one refreshes the window. The
 * tests change the session map, the focus of the two views and the clock, then call pass() and
 * read the keys it detached. The child script records its hang-up in a file, so a detach shows in
 * the manager and in the process itself.
 */
#include "app/AutoDetacher.h"

#include "model/Settings.h"
#include "sessions/AttachManager.h"
#include "workspace/WorkspaceView.h"

#include "support/EventLoopWait.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>

using quenmar::AutoDetacher;
using quenmar::Session;
using quenmar::Settings;
using quenmar::test::waitFor;
using namespace std::chrono_literals;

namespace {

// Stands in for claude: shows a line with trailing blanks, stays idle and
// notes the hang-up it gets.
constexpr const char* idleClaude = R"(#!/bin/sh
trap 'echo hup > "$FAKE_RECORD.$QUENMAR_SESSION_KEY"; exit 0' HUP
echo "screen of $QUENMAR_SESSION_KEY   "
while :; do sleep 0.1; done
)";

QString q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The session map is a QHash, whose order is unspecified, so results with several keys are sorted
// before they are compared. The list comes by value and the caller's stays as it was.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

class AutoDetacherTest : public ::testing::Test {
protected:
    AutoDetacherTest()
    {
        quenmar::test::writeFile(home.root() / "claude", idleClaude);
        std::filesystem::permissions(home.root() / "claude", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(home.root() / "project");
        attach = std::make_unique<quenmar::AttachManager>(
            quenmar::ClaudeCLI(q(home.root() / "claude"), {{"PATH", "/usr/bin:/bin"},
                                                          {"HOME", q(home.home())},
                                                          {"SHELL", "/bin/sh"},
                                                          {"FAKE_RECORD", q(home.root() / "hup")}}),
            clock);
        // a, b, c and the remote one run claude, the shell its shell;
        // "none" has no terminal.
        for (const QString& key : {a, b, c, remote, shell, none}) {
            Session session;
            session.id = key;
            session.sessionId = key;
            session.cwd = q(home.root() / "project");
            sessions.insert(key, session);
        }
        // The remote session is started here while its host is still unset, so its terminal is an
        // ordinary local one. Only afterwards does the map entry get a host, which is what the
        // detachable check sees.
        for (const QString& key : {a, b, c, remote, shell})
            attach->startAgentSession(sessions[key]);
        // The script sets its HUP trap before it prints, so once the text is on screen a hang-up
        // is sure to be recorded. The plain shell prints no such line and is not waited for.
        for (const QString& key : {a, b, c, remote})
            EXPECT_TRUE(waitFor([&] {
                return attach->terminal(key) && attach->terminal(key)->bufferText().contains(u"screen of"_qs);
            })) << key.toStdString();
        // The window's copy says the remote one runs on a host.
        sessions[remote].host = "build-box";
    }
    // A negative process id addresses the whole process group, which takes the script's sleep
    // child along. Terminals a test has detached are no longer among the keys.
    ~AutoDetacherTest() override
    {
        for (const QString& key : attach->terminalKeys())
            ::kill(-attach->terminal(key)->processId(), SIGKILL);
    }

    // The trap writes its file some time after the signal, so a positive answer has to be awaited
    // with waitFor.
    bool hungUp(const QString& key) const { return std::filesystem::exists(home.root() / ("hup." + key.toStdString())); }

    const QString a = "aaaaaaaa-0000-4000-8000-000000000001", b = "bbbbbbbb-0000-4000-8000-000000000002",
                  c = "cccccccc-0000-4000-8000-000000000003", remote = "dddddddd-0000-4000-8000-000000000004",
                  shell = "shell-1", none = "eeeeeeee-0000-4000-8000-000000000005";
    quenmar::test::TempHome home;
    quenmar::test::ManualClock clock;
    std::unique_ptr<quenmar::AttachManager> attach;
    QHash<QString, Session> sessions;
    quenmar::WorkspaceView first{"", nullptr, clock};
    quenmar::WorkspaceView second{".2", nullptr, clock};
    int refreshes = 0;
    // The callbacks read the members anew at each call, so a test changes a status or a focus
    // simply by assigning it before the next pass.
    AutoDetacher detacher{{[this] { return AutoDetacher::detachableKeys(sessions, attach.get()); },
                           [this] { return AutoDetacher::focusedKeys({&first, &second}); },
                           [this](const QString& key) { attach->detach(key); }, [this] { ++refreshes; }},
                          clock};
};

}  // namespace

TEST_F(AutoDetacherTest, OnlyIdleLocalClaudeTerminalsCount)
{
    // None of the sessions has a status yet, and a missing status counts as idle. The remote one
    // drops out for its host, the shell for not running claude, the last for having no terminal.
    EXPECT_EQ(sorted(AutoDetacher::detachableKeys(sessions, attach.get())), (QStringList{a, b, c}));
    EXPECT_TRUE(AutoDetacher::detachableKeys(sessions, nullptr).isEmpty());
    sessions[a].rawStatus = "working";
    sessions[b].rawStatus = "waiting";
    EXPECT_EQ(AutoDetacher::detachableKeys(sessions, attach.get()), QStringList{c});
}

TEST_F(AutoDetacherTest, DetachesAfterTheMinutesUnlessFocusedAndRestartsAfterWork)
{
    Settings::setAutoDetachMinutes(10);
    second.focused = b;
    quenmar::test::LogCapture log;
    detacher.start();
    EXPECT_TRUE(detacher.isRunning());
    // start() already notes the idle sessions, without waiting for a first pass.
    EXPECT_EQ(sorted(detacher.idleSince().keys()), (QStringList{a, b, c}));

    // One pass sees c working; its idle time starts again on the next.
    clock.advance(300s);
    sessions[c].rawStatus = "working";
    detacher.pass();
    EXPECT_FALSE(detacher.idleSince().contains(c));
    clock.advance(30s);
    sessions[c].rawStatus.reset();
    detacher.pass();

    clock.advance(240s);  // 570 s
    EXPECT_TRUE(detacher.pass().isEmpty());
    clock.advance(30s);  // 600 s
    // The limit is inclusive: a has been idle for exactly 600 s. By then b has been idle as long
    // but is focused, and c counts from 330 s, which makes 270 s.
    EXPECT_EQ(detacher.pass(), QStringList{a});
    EXPECT_EQ(log.count("automatisch getrennt nach 10 min: 1 Session(s)"), 1);
    // The earlier passes detached nothing and so caused no refresh.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(attach->terminal(a), nullptr);
    EXPECT_TRUE(attach->ended().contains(a));
    // The snapshot lacks the three blanks the script printed after the key, and the empty rows
    // below the line.
    EXPECT_EQ(attach->snapshots().value(a), QStringList{"screen of " + a});
    EXPECT_TRUE(waitFor([&] { return hungUp(a); }));
    // The focused tile in the second window stays, however long.
    clock.advance(1h);
    sessions[a].rawStatus = "idle";
    // Session a is idle again by status but has no terminal left, so it is not reported a second
    // time.
    EXPECT_EQ(detacher.pass(), QStringList{c});
    second.focused.reset();
    first.focused = remote;
    clock.advance(30s);
    // Only 30 s after losing the focus b is detached: focus holds the detaching back but does not
    // restart the idle time.
    EXPECT_EQ(detacher.pass(), QStringList{b});
    EXPECT_TRUE(waitFor([&] { return hungUp(b) && hungUp(c); }));
    EXPECT_NE(attach->terminal(remote), nullptr);
    EXPECT_FALSE(hungUp(remote));
    detacher.stop();
    EXPECT_FALSE(detacher.isRunning());
}

TEST_F(AutoDetacherTest, AtZeroNothingIsDetachedButIdleTimeCounts)
{
    Settings::setAutoDetachMinutes(0);
    detacher.start();
    clock.advance(2h);
    EXPECT_TRUE(detacher.pass().isEmpty());
    EXPECT_EQ(refreshes, 0);
    EXPECT_NE(attach->terminal(a), nullptr);
    // Raised later, the time counts from the first pass that saw them idle.
    Settings::setAutoDetachMinutes(10);
    // The idle time has run since start(), here 7200 s, so the first pass with a limit of 600 s
    // detaches all three at once.
    EXPECT_EQ(sorted(detacher.pass()), (QStringList{a, b, c}));
}
