#include "core/ClaudeLaunch.h"
#include "model/TerminalTheme.h"
#include "model/Settings.h"
#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/SessionRegistry.h"
#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

using quenmar::AttachManager;
using quenmar::ClaudeCLI;
using quenmar::Session;
using quenmar::Settings;
using quenmar::SettingsDefaults;
using namespace std::chrono_literals;

namespace {

// Milliseconds, as an upper bound only: the waits return as soon as their condition holds.
constexpr int kWait = 10000;

QString q(const std::filesystem::path& p)
{
    return QString::fromStdString(p.string());
}

// Stands in for claude: records its arguments and environment (NUL
// separated), says READY and exits with the status it reads.
constexpr const char* fakeClaude = R"(#!/bin/sh
printf '%s\0' "$@" > "$FAKE_RECORD.args"
env -0 > "$FAKE_RECORD.env"
echo READY
read status
exit "$status"
)";

// Declared ahead because commandLine uses it: /proc separates arguments with NUL bytes just as the
// script's records do.
QStringList readNulSeparated(const std::filesystem::path& path);

// The argument vector a running process was started with.
QStringList commandLine(pid_t pid)
{
    return readNulSeparated("/proc/" + std::to_string(pid) + "/cmdline");
}

QStringList readNulSeparated(const std::filesystem::path& path)
{
    const std::string text = quenmar::test::readFile(path);
    QStringList parts = QString::fromStdString(text).split(QChar(u'\0'));
    // Each entry ends with a NUL, so the split leaves one empty part at the end: "a", NUL, "b",
    // NUL gives a, b and an empty one. Only that part goes; an empty argument further in stays. An
    // empty text gives an empty list.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

class AttachManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        quenmar::test::writeFile(home.root() / "claude", fakeClaude);
        // A freshly written script has no execute permission and could not be started.
        std::filesystem::permissions(home.root() / "claude", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(project());
        std::filesystem::create_directories(configDir());
        // CLAUDECODE and CLAUDE_PID are put in on purpose, so that a test can see them missing in
        // the child. FAKE_RECORD tells the script where to write its records.
        manager = std::make_unique<AttachManager>(
            ClaudeCLI(q(home.root() / "claude"), {{"PATH", "/usr/bin:/bin"},
                                                 {"HOME", q(home.home())},
                                                 {"CLAUDE_CONFIG_DIR", q(configDir())},
                                                 {"CLAUDECODE", "1"},
                                                 {"CLAUDE_PID", "42"},
                                                 {"SHELL", "/bin/sh"},
                                                 {"FAKE_RECORD", q(home.root() / "record")}}),
            clock);
        // Keeps repeats, so a key reported twice would show up twice.
        manager->onEnded = [this](const QString& key) { endedCalls.append(key); };
    }
    // The negative id reaches the whole process group of a terminal's child, and SIGKILL also ends
    // the ones that ignore a hang-up. The manager is reset here because endedCalls, which onEnded
    // appends to, is declared after it and would otherwise be destroyed first.
    void TearDown() override
    {
        for (const QString& key : manager->terminalKeys())
            ::kill(-manager->terminal(key)->processId(), SIGKILL);
        manager.reset();
    }

    std::filesystem::path project() const { return home.root() / "project"; }
    std::filesystem::path configDir() const { return home.root() / "claude-config"; }

    // Without a conversation of its own a session uses its key for both ids. The folder is the one
    // made in SetUp; a session whose folder is missing would not start.
    Session session(const QString& key, const QString& conversation = {}) const
    {
        Session s;
        s.id = key;
        s.sessionId = conversation.isEmpty() ? key : conversation;
        s.cwd = q(project());
        return s;
    }
    // The number fills the last digit of the first group, so 1 gives 00000001-aaaa and so on.
    // Sessions with such an id run claude, while the tests' "shell-" keys run the user's shell.
    Session claudeSession(int n = 1) const
    {
        return session(QStringLiteral("0000000%1-aaaa-4bbb-8ccc-dddddddddddd").arg(n));
    }

    // Looks the terminal up again on each try, since it may not exist yet or may be gone. qWaitFor
    // keeps the event loop going, which the terminal needs to receive output.
    bool shows(const QString& key, const QString& text)
    {
        return QTest::qWaitFor(
            [&] {
                auto* view = manager->terminal(key);
                return view && view->bufferText().contains(text);
            },
            kWait);
    }
    // Starts the fake claude and waits until it has recorded its call.
    void startClaude(const Session& s)
    {
        manager->startAgentSession(s);
        // READY is printed after both records are written, so they are complete once it shows. A
        // failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(shows(s.id, u"READY"_qs));
    }
    QStringList recordedArguments() const { return readNulSeparated(home.root() / "record.args"); }
    QMap<QString, QString> recordedEnvironment() const
    {
        QMap<QString, QString> environment;
        for (const QString& entry : readNulSeparated(home.root() / "record.env")) {
            // Splits at the first equals sign, because a value may contain more of them.
            const qsizetype eq = entry.indexOf(u'=');
            environment.insert(entry.left(eq), entry.mid(eq + 1));
        }
        return environment;
    }
    // A transcript for the conversation is what turns a start into a resume.
    void writeTranscript(const QString& conversation)
    {
        quenmar::test::writeFile(configDir() / "projects/-project" / (conversation.toStdString() + ".jsonl"),
                                 "{\"type\":\"user\"}\n");
    }
    bool waitEnded(const QString& key)
    {
        return QTest::qWaitFor([&] { return endedCalls.contains(key); }, kWait);
    }

    // The order matters: store needs the home's path and redirect needs store. Members are
    // destroyed in reverse, so the settings are released before the folder they live in.
    quenmar::test::TempHome home;
    std::unique_ptr<SettingsDefaults> store =
        std::make_unique<SettingsDefaults>(q(home.configHome() / "settings.json"));
    SettingsDefaults::Redirect redirect{*store};
    quenmar::test::ManualClock clock;
    std::unique_ptr<AttachManager> manager;
    QStringList endedCalls;
};

// Asks the same function that the program uses, so the table need not repeat the hook settings'
// text.
QStringList hookArguments()
{
    QStringList list;
    for (const std::string& part : quenmar::hookSettingsArgument())
        list << QString::fromStdString(part);
    return list;
}

struct ClaudeCase {
    const char* name;
    bool transcriptExists;
    // No value means that no prompt was left for the session.
    std::optional<QString> prompt;
    bool bypass;
    // Empty leaves the --permission-mode option out.
    QString mode;
    QStringList expectedStart;  // before the hook settings
    QStringList expectedEnd;    // after them
};

void PrintTo(const ClaudeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ClaudeArguments : public AttachManagerTest, public ::testing::WithParamInterface<ClaudeCase> {};

// Transcript, prompt and settings have to be in place before the start, which is when the
// arguments are put together. The table's ID is a placeholder for the session's real id.
TEST_P(ClaudeArguments, ConversationPairOptionsHookSettingsAndPrompt)
{
    const ClaudeCase& c = GetParam();
    const Session s = claudeSession();
    if (c.transcriptExists)
        writeTranscript(s.sessionId);
    if (c.prompt)
        manager->initialPrompts.insert(s.id, *c.prompt);
    Settings::setClaudeAllowBypass(c.bypass);
    Settings::setClaudeMode(c.mode);

    startClaude(s);

    QStringList expected;
    // Taken by value because replace changes the string, and the table's cases are const.
    for (QString part : c.expectedStart)
        expected << part.replace(u"ID"_qs, s.sessionId);
    expected << hookArguments() << c.expectedEnd;
    EXPECT_EQ(recordedArguments(), expected);
    // The prompt is used up either way.
    EXPECT_FALSE(manager->initialPrompts.contains(s.id));
}

// The "--" ends the options, so a prompt such as "-rf everything" is taken as text. With an
// existing transcript the prompt is not passed at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ClaudeArguments,
    ::testing::Values(
        ClaudeCase{"new", false, std::nullopt, false, {}, {"--session-id", "ID"}, {}},
        ClaudeCase{"resumed", true, std::nullopt, false, {}, {"--resume", "ID"}, {}},
        ClaudeCase{"newWithPrompt", false, u"fix the build"_qs, false, {}, {"--session-id", "ID"},
                   {"--", "fix the build"}},
        ClaudeCase{"newWithDashPrompt", false, u"-rf everything"_qs, false, {}, {"--session-id", "ID"},
                   {"--", "-rf everything"}},
        ClaudeCase{"resumedDropsPrompt", true, u"hello"_qs, false, {}, {"--resume", "ID"}, {}},
        ClaudeCase{"launchOptions", false, std::nullopt, true, u"plan"_qs,
                   {"--session-id", "ID", "--allow-dangerously-skip-permissions", "--permission-mode", "plan"},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachManagerTest, ClaudeEnvironmentCarriesTheSessionVariables)
{
    const Session s = claudeSession();
    startClaude(s);
    const auto environment = recordedEnvironment();

    EXPECT_EQ(environment.value(u"QUENMAR_SESSION_KEY"_qs), s.id);
    EXPECT_EQ(environment.value(u"QUENMAR_SOCKET"_qs), q(home.dataFolder() / "quenmar.sock"));
    const auto client = quenmar::test::binaryFolder() / "quenmar";
    // The client program may not have been built next to the tests; the variable must then be
    // absent rather than point at nothing.
    if (std::filesystem::exists(client))
        EXPECT_EQ(environment.value(u"QUENMAR"_qs), q(client));
    else
        EXPECT_FALSE(environment.contains(u"QUENMAR"_qs));
    EXPECT_EQ(environment.value(u"TERM"_qs), u"xterm-256color");
    EXPECT_EQ(environment.value(u"COLORTERM"_qs), u"truecolor");
    EXPECT_EQ(environment.value(u"LANG"_qs), u"en_US.UTF-8");
    EXPECT_EQ(environment.value(u"CLAUDE_CODE_NO_FLICKER"_qs), u"1");
    // Both were in the environment given to the manager in SetUp, so they must have been taken out
    // on the way.
    EXPECT_FALSE(environment.contains(u"CLAUDECODE"_qs));
    EXPECT_FALSE(environment.contains(u"CLAUDE_PID"_qs));
    EXPECT_EQ(manager->terminal(s.id)->linkBase, q(project()));
}

TEST_F(AttachManagerTest, FullscreenOffLeavesFlickerVariableOut)
{
    // The counterpart of the test above, where the untouched setting puts the variable in as 1.
    Settings::setClaudeFullscreen(false);
    startClaude(claudeSession());
    EXPECT_FALSE(recordedEnvironment().contains(u"CLAUDE_CODE_NO_FLICKER"_qs));
}

TEST_F(AttachManagerTest, SocketPathTooLongForAnAddressIsLeftOut)
{
    // A data folder deep enough that "<folder>/quenmar.sock" passes 107 bytes.
    const auto deep = home.root() / std::string(110, 'd');
    qputenv("XDG_DATA_HOME", q(deep).toUtf8());
    // A Unix socket address has room for 108 bytes with the closing NUL. The folder's name alone
    // has 110 characters, so no path below it can fit.
    EXPECT_FALSE(AttachManager::socketPath().has_value());
    startClaude(claudeSession());
    EXPECT_FALSE(recordedEnvironment().contains(u"QUENMAR_SOCKET"_qs));
}

TEST_F(AttachManagerTest, ShellSessionRunsTheUsersShellAsLoginShell)
{
    // Replaces the fixture's manager to name bash as the shell. The new one has no onEnded, so
    // nothing arrives in endedCalls here.
    manager = std::make_unique<AttachManager>(
        ClaudeCLI(q(home.root() / "claude"), {{"PATH", "/usr/bin:/bin"}, {"SHELL", "/bin/bash"}}), clock);
    manager->startAgentSession(session(u"shell-1"_qs));
    auto* view = manager->terminal(u"shell-1"_qs);
    ASSERT_NE(view, nullptr);
    // The leading "-" of argv[0] is what makes bash a login shell.
    EXPECT_TRUE(QTest::qWaitFor([&] { return commandLine(view->processId()) == QStringList{u"-bash"_qs}; }, kWait))
        << commandLine(view->processId()).join(u' ').toStdString();
}

TEST_F(AttachManagerTest, SecondStartOfAKeyDoesNothing)
{
    const Session s = claudeSession();
    startClaude(s);
    auto* first = manager->terminal(s.id);
    manager->startAgentSession(s);
    // The same pointer means that the running terminal was neither replaced nor started anew.
    EXPECT_EQ(manager->terminal(s.id), first);
}

// A start in a missing folder makes no terminal and marks the key both as ended and as lacking its
// folder. Starting again once the folder exists has to clear both marks.
TEST_F(AttachManagerTest, MissingFolderEndsTheSessionUntilTheFolderIsBack)
{
    Session s = session(u"shell-gone"_qs);
    s.cwd = q(home.root() / "deleted");
    manager->startAgentSession(s);
    EXPECT_EQ(manager->terminal(s.id), nullptr);
    EXPECT_TRUE(manager->ended().contains(s.id));
    EXPECT_TRUE(manager->missingFolder().contains(s.id));

    std::filesystem::create_directories(home.root() / "deleted");
    manager->startAgentSession(s);
    EXPECT_NE(manager->terminal(s.id), nullptr);
    EXPECT_FALSE(manager->ended().contains(s.id));
    EXPECT_FALSE(manager->missingFolder().contains(s.id));
}

TEST_F(AttachManagerTest, QueueStartsFourThenFourThenTwoHalfASecondApart)
{
    QList<Session> sessions;
    for (int i = 0; i < 10; ++i)
        sessions.append(session(u"shell-%1"_qs.arg(i)));
    manager->queueStarts(sessions);

    auto started = [&] { return manager->terminalKeys().size(); };
    // The first batch of four needs no move of the clock; the later ones each wait for 500 ms of
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return started() == 4; }, kWait));
    // Real time passes and events are handled, but the manual clock stands still, so a fifth
    // terminal would mean the pause is not measured by that clock.
    QTest::qWait(150);
    EXPECT_EQ(started(), 4) << "the clock has not moved";
    EXPECT_NE(manager->terminal(u"shell-3"_qs), nullptr) << "the queue keeps its order";

    clock.advance(500ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return started() == 8; }, kWait));
    QTest::qWait(150);
    EXPECT_EQ(started(), 8);

    clock.advance(500ms);
    // Only two of the ten are left for the third batch, after 4 and 8.
    EXPECT_TRUE(QTest::qWaitFor([&] { return started() == 10; }, kWait));
    EXPECT_TRUE(manager->queue().isEmpty());
}

TEST_F(AttachManagerTest, QueueSkipsStartedAndEndedKeysAndLosesDirectStarts)
{
    Session gone = session(u"shell-gone"_qs);
    gone.cwd = q(home.root() / "deleted");
    manager->startAgentSession(gone);
    manager->startAgentSession(session(u"shell-0"_qs));

    QList<Session> sessions{gone, session(u"shell-0"_qs)};
    for (int i = 1; i <= 6; ++i)
        sessions.append(session(u"shell-%1"_qs.arg(i)));
    manager->queueStarts(sessions);
    // Eight sessions were offered; the ended one and the started shell-0 are left out. The event
    // loop has not run since, so no batch has been taken from the queue yet.
    ASSERT_EQ(manager->queue().size(), 6);

    // A direct start takes its key out of the queue, or the same session would come up there a
    // second time.
    manager->startAgentSession(session(u"shell-6"_qs));
    EXPECT_EQ(manager->queue().size(), 5);
    // shell-0 and shell-6 were started directly, and the first batch adds shell-1 to shell-4: six
    // in all.
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->terminalKeys().size() == 6; }, kWait));
    EXPECT_EQ(manager->terminal(u"shell-5"_qs), nullptr) << "the fifth queued key waits for the next batch";
}

struct EndCase {
    const char* name;
    // How far the manual clock moves between the start and the end of the child.
    std::chrono::seconds after;
    // Typed into the terminal, where the script reads it and exits with it.
    const char* status;
    // The exit code the manager should keep, or no value if it should keep none.
    std::optional<int> recorded;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class EarlyExit : public AttachManagerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EarlyExit, OnlyAFailureWithinFiveSecondsKeepsItsStatus)
{
    const EndCase& c = GetParam();
    const Session s = claudeSession();
    startClaude(s);
    // The carriage return is what the Enter key sends; the terminal turns it into the line end
    // that read waits for.
    manager->terminal(s.id)->sendText(u"%1\r"_qs.arg(QString::fromLatin1(c.status)));
    // The clock moves before waitEnded runs the event loop, so the manager sees the end at the
    // later time.
    clock.advance(c.after);
    ASSERT_TRUE(waitEnded(s.id));

    EXPECT_EQ(manager->exitCode(s.id), c.recorded);
    EXPECT_TRUE(manager->ended().contains(s.id));
    EXPECT_EQ(manager->terminal(s.id), nullptr);
    EXPECT_TRUE(manager->snapshots().value(s.id).contains(u"READY"_qs));
    // Leaves time for a second report, which the exact comparison below would catch.
    QTest::qWait(50);
    EXPECT_EQ(endedCalls, QStringList{s.id}) << "the end is reported once";
}

// With a limit of five seconds, status 1 after 2 seconds is kept and after 10 it is not. Status 0
// is no failure, however early it comes.
INSTANTIATE_TEST_SUITE_P(Table, EarlyExit,
                         ::testing::Values(EndCase{"failedAfterTwoSeconds", 2s, "1", 1},
                                           EndCase{"failedAfterTenSeconds", 10s, "1", std::nullopt},
                                           EndCase{"succeededEarly", 2s, "0", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachManagerTest, StopKeepsTheCompactScreenAndReportsTheEnd)
{
    const Session s = claudeSession();
    startClaude(s);
    quenmar::test::LogCapture log;
    // The terminal goes at once and its screen is stored, while the process moves to closing until
    // it has really ended; only then does onEnded report the key.
    manager->stop(s.id);

    EXPECT_EQ(manager->terminal(s.id), nullptr);
    EXPECT_TRUE(manager->ended().contains(s.id));
    EXPECT_EQ(manager->snapshots().value(s.id), QStringList{u"READY"_qs});
    EXPECT_TRUE(manager->closing().contains(s.id));
    ASSERT_TRUE(waitEnded(s.id)) << "the hang-up ends the child";
    EXPECT_FALSE(manager->closing().contains(s.id));
    // The clock has not moved since the start, yet an end that was asked for does not count as an
    // early failure.
    EXPECT_FALSE(manager->exitCode(s.id).has_value());
    EXPECT_EQ(log.count(u"beendet"_qs), 0);
}

TEST_F(AttachManagerTest, DetachKeepsTheTrimmedScreenAndHangsUp)
{
    // Replaces the fake with one that writes a file on SIGHUP, which proves that the signal
    // arrived. A shell runs its trap only between commands, hence the short sleeps.
    quenmar::test::writeFile(home.root() / "claude", R"(#!/bin/sh
trap 'echo hup > "$FAKE_RECORD.hup"; exit 0' HUP
printf 'one  \n\ntwo\n'
while :; do sleep 0.1; done
)");
    const Session s = claudeSession();
    // Started directly because this script prints no READY, which startClaude would wait for.
    manager->startAgentSession(s);
    ASSERT_TRUE(shows(s.id, u"two"_qs));
    manager->detach(s.id);

    EXPECT_EQ(manager->terminal(s.id), nullptr);
    EXPECT_TRUE(manager->ended().contains(s.id));
    // Trimmed, not compact: the empty line between stays, trailing blanks go.
    EXPECT_EQ(manager->snapshots().value(s.id), (QStringList{u"one"_qs, QString(), u"two"_qs}));
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return std::filesystem::exists(home.root() / "record.hup"); }, 5s));
    ASSERT_TRUE(waitEnded(s.id));
    // The end of the process must not overwrite the stored screen; the compact form would have two
    // lines instead of three.
    EXPECT_EQ(manager->snapshots().value(s.id).size(), 3);
}

TEST_F(AttachManagerTest, CloseHangsUpDropsTheSnapshotAndReportsNothing)
{
    const Session s = claudeSession();
    startClaude(s);
    // Read before the close, which takes the terminal away together with its process id.
    const pid_t pid = manager->terminal(s.id)->processId();
    manager->close(s.id, true);

    EXPECT_EQ(manager->terminal(s.id), nullptr);
    EXPECT_FALSE(manager->snapshots().contains(s.id));
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(pid); }, 5s));
    EXPECT_TRUE(QTest::qWaitFor([&] { return manager->closing().isEmpty(); }, kWait));
    // Unlike stop, close ends the session without telling onEnded, even after the process has
    // gone.
    EXPECT_TRUE(endedCalls.isEmpty());
}

// The end of a stopped session's old process must not take the terminal of
// the process that has since been started for the same key.
TEST_F(AttachManagerTest, OldProcessEndingLeavesTheRestartedTerminalAlone)
{
    const Session s = session(u"shell-again"_qs);
    manager->startAgentSession(s);
    auto* old = manager->terminal(s.id);
    ASSERT_NE(old, nullptr);
    ::kill(-old->processId(), SIGSTOP);  // holds the hang-up until the restart is done
    manager->stop(s.id);
    manager->startAgentSession(s);
    auto* fresh = manager->terminal(s.id);
    ASSERT_NE(fresh, nullptr);
    // The restart leaves the old process listed in closing under the same key, which is where its
    // id can still be found.
    const pid_t oldPid = manager->closing().value(s.id);
    ::kill(-oldPid, SIGCONT);
    ::kill(-oldPid, SIGKILL);
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(oldPid); }, 5s));
    // Gives the manager time to handle the old process's end, the moment when it could wrongly
    // remove the new terminal.
    QTest::qWait(200);

    EXPECT_EQ(manager->terminal(s.id), fresh);
    EXPECT_TRUE(fresh->isProcessRunning());
    EXPECT_FALSE(manager->ended().contains(s.id));
    EXPECT_TRUE(endedCalls.isEmpty());
}

TEST_F(AttachManagerTest, PruneWithNoSessionsClosesAndForgetsEverything)
{
    Session gone = session(u"shell-gone"_qs);
    gone.cwd = q(home.root() / "deleted");
    manager->startAgentSession(gone);
    manager->startAgentSession(session(u"shell-1"_qs));
    const Session kept = session(u"shell-2"_qs);
    manager->startAgentSession(kept);

    // Whatever is not in the list goes: the running shell-1 is closed, and the marks of shell-gone
    // are dropped although it had no terminal.
    manager->prune({kept});
    EXPECT_EQ(manager->terminalKeys(), QStringList{kept.id});
    EXPECT_TRUE(manager->ended().isEmpty());
    EXPECT_TRUE(manager->missingFolder().isEmpty());

    manager->prune({});
    EXPECT_TRUE(manager->terminalKeys().isEmpty());
}

TEST_F(AttachManagerTest, ShutdownWithNothingRunningReturnsAtOnce)
{
    // With no child to wait for, the future is finished on return, without the event loop.
    auto done = manager->shutdown(5);
    EXPECT_TRUE(done.isFinished());
    manager->startAgentSession(session(u"shell-late"_qs));
    EXPECT_EQ(manager->terminal(u"shell-late"_qs), nullptr) << "nothing starts after the shutdown";
}

TEST_F(AttachManagerTest, ShutdownReturnsAsSoonAsEveryChildHasHungUp)
{
    manager->startAgentSession(session(u"shell-1"_qs));
    manager->startAgentSession(session(u"shell-2"_qs));
    // The 5 seconds run on the manual clock, which stands still here, so only the ends of the
    // children can finish the future.
    auto done = manager->shutdown(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, kWait)) << "the clock never moved";
    EXPECT_TRUE(manager->closing().isEmpty());
}

TEST_F(AttachManagerTest, ShutdownKillsAChildThatIgnoresTheHangUp)
{
    const Session s = session(u"shell-stubborn"_qs);
    manager->startAgentSession(s);
    auto* view = manager->terminal(s.id);
    // exec puts a shell that ignores SIGHUP in place of the first one. The quotes inside TRAP""PED
    // keep the typed line from matching, so TRAPPED appears only as output, when the trap is
    // already set.
    view->sendText(u"exec sh -c 'trap \"\" HUP; echo TRAP\"\"PED; while :; do sleep 1; done'\r"_qs);
    ASSERT_TRUE(shows(s.id, u"TRAPPED"_qs));
    const pid_t pid = view->processId();

    quenmar::test::LogCapture log;
    auto done = manager->shutdown(5);
    // Real time for the hang-up to take effect if it could; the limit on the manual clock has not
    // begun to run out.
    QTest::qWait(300);
    EXPECT_FALSE(done.isFinished());
    EXPECT_FALSE(quenmar::test::hasEnded(pid));

    // Reaches the limit given to shutdown, after which SIGKILL ends the child and is logged once.
    clock.advance(5s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, kWait));
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(pid); }, 5s));
    EXPECT_EQ(log.count(u"reagiert nicht auf SIGHUP, SIGKILL"_qs), 1);
}

struct LinesCase {
    const char* name;
    // The screen's rows as the terminal holds them, with their trailing blanks.
    QStringList rows;
    QStringList compact;
    QStringList trimmed;
};

void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScreenLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ScreenLines, CompactAndTrimmedForms)
{
    const LinesCase& c = GetParam();
    // The flag chooses the form: false drops the blank rows and leaves the others as they are,
    // true strips trailing blanks and keeps empty rows between texts.
    EXPECT_EQ(AttachManager::screenLines(c.rows, false), c.compact);
    EXPECT_EQ(AttachManager::screenLines(c.rows, true), c.trimmed);
}

// In the last case the rows x, blank, y with a tab and two blank ones become x and y with its tab
// when compact, and x, an empty line and y when trimmed.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenLines,
    ::testing::Values(LinesCase{"blankRows", {"", "   ", "\t"}, {}, {}},
                      LinesCase{"letterBetweenBlanks", {"  a  "}, {"  a  "}, {"  a"}},
                      LinesCase{"innerEmptyLineKeptWhenTrimmed", {"x", " ", "y\t", "", " "}, {"x", "y\t"},
                                {"x", "", "y"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttachManagerTest, BlankScreenGivesNoLines)
{
    const Session s = session(u"shell-blank"_qs);
    manager->startAgentSession(s);
    auto* view = manager->terminal(s.id);
    // exec leaves no shell that could draw a prompt on the cleared screen.
    view->sendText(u"clear; exec sleep 60\r"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return AttachManager::terminalLines(*view, false).isEmpty(); }, kWait));
    EXPECT_TRUE(AttachManager::terminalLines(*view, true).isEmpty());
}

TEST_F(AttachManagerTest, ThemeChangeRecoloursOnceAndUnchangedAppearanceTouchesNothing)
{
    // The provider is shared by the whole program, so it is set back to null at the end. The light
    // theme gets colours of its own, which the checks below can recognise.
    quenmar::TerminalTheme::provider = [] {
        const QString id = Settings::colorTheme();
        quenmar::TerminalTheme theme = quenmar::TerminalTheme::builtIn(id);
        if (id == u"light") {
            theme.fg = QColor(0x10, 0x20, 0x30);
            theme.ansi[1] = QColor(255, 0, 0);
        }
        return theme;
    };
    manager->startAgentSession(session(u"shell-1"_qs));
    manager->startAgentSession(session(u"shell-2"_qs));

    Settings::setColorTheme(u"light"_qs);
    manager->applyAppearance();
    for (const QString& key : manager->terminalKeys()) {
        auto* view = manager->terminal(key);
        EXPECT_EQ(view->foregroundColor(), QColor(0x10, 0x20, 0x30));
        EXPECT_EQ(view->cursorColor(), QColor(0x10, 0x20, 0x30));
        // The palette has 16 bits for each channel, so 255 becomes 65535.
        EXPECT_EQ(view->ansiPalette().at(1), QRgba64::fromRgba64(65535, 0, 0, 65535));
    }

    auto* view = manager->terminal(u"shell-1"_qs);
    // Values set by hand serve as markers: they survive an applyAppearance that finds nothing
    // changed, and are overwritten by one that applies its part again.
    view->setForegroundColor(Qt::green);
    view->setScrollbackLimit(1234);
    manager->applyAppearance();
    EXPECT_EQ(view->foregroundColor(), QColor(Qt::green));
    EXPECT_EQ(view->scrollbackLimit(), 1234);

    // Only the scrollback setting changes, so the green must stay.
    Settings::setTerminalScrollback(20000);
    manager->applyAppearance();
    EXPECT_EQ(view->scrollbackLimit(), 20000);
    EXPECT_EQ(view->foregroundColor(), QColor(Qt::green)) << "the theme did not change again";
    quenmar::TerminalTheme::provider = nullptr;
}

TEST_F(AttachManagerTest, SnapshotsOnlyForTerminalsOutsideAWindow)
{
    manager->startAgentSession(session(u"shell-1"_qs));
    manager->startAgentSession(session(u"shell-2"_qs));
    QWidget tile;
    // Having a parent widget is what counts as being in a window here.
    manager->terminal(u"shell-2"_qs)->setParent(&tile);
    for (const QString& key : manager->terminalKeys())
        manager->terminal(key)->sendText(u"clear; echo SHOWN-$((20+1)); exec sleep 60\r"_qs);
    // The sum $((20+1)) is worked out by the shell, so SHOWN-21 appears only as output and not in
    // the echoed command line.
    ASSERT_TRUE(shows(u"shell-1"_qs, u"SHOWN-21"_qs));
    ASSERT_TRUE(shows(u"shell-2"_qs, u"SHOWN-21"_qs));

    int changes = 0;
    manager->onChange = [&] { ++changes; };
    manager->refreshSnapshots();
    EXPECT_EQ(manager->snapshots().value(u"shell-1"_qs), QStringList{u"SHOWN-21"_qs});
    EXPECT_FALSE(manager->snapshots().contains(u"shell-2"_qs));
    EXPECT_EQ(changes, 1);
    // The screens are the same as before, so a second pass must not call onChange.
    manager->refreshSnapshots();
    EXPECT_EQ(changes, 1) << "nothing new to store";
    // Taken out of the tile before the tile goes out of scope, since a QWidget deletes its
    // children.
    manager->terminal(u"shell-2"_qs)->setParent(nullptr);
}

}  // namespace

namespace {

// The application feeds the status pass with the terminals' children: a
// reported "waiting" holds while the process lives and goes with it.
TEST_F(AttachManagerTest, ReportsHoldWhileTheTerminalsChildLives)
{
    const Session s = claudeSession();
    startClaude(s);
    const pid_t pid = manager->terminal(s.id)->processId();
    ASSERT_GT(pid, 0);
    // Maps each child's process id to the key of its session.
    EXPECT_EQ(manager->childPids(), (QMap<qint64, QString>{{pid, s.id}}));

    quenmar::SessionRegistry registry(
        ClaudeCLI(q(home.root() / "claude"), {{"CLAUDE_CONFIG_DIR", q(configDir())}}),
        q(home.dataFolder() / "sessions.json"), clock);
    // Asked through a callback, so that a pass sees the children that live at that time. The
    // registry is local to the test and is gone before TearDown resets the manager.
    registry.setPids([this] { return manager->childPids(); });
    registry.add(s);
    registry.applyReportedStatus(s.id, "waiting", {}, {}, QStringLiteral("Erlaubnis"));
    // Three passes, two seconds apart on the manual clock, because a report could hold once and be
    // lost by a later pass.
    for (int pass = 0; pass < 3; ++pass) {
        clock.advance(2s);
        QFuture<void> done = registry.poll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, kWait));
        const Session& now = registry.sessions().front();
        EXPECT_EQ(now.rawStatus, "waiting") << "pass " << pass;
        EXPECT_EQ(now.waitingFor, "Erlaubnis") << "pass " << pass;
        EXPECT_EQ(now.pid, pid) << "pass " << pass;
    }

    // Makes the script exit with 0. The pass below may run only after the manager has noticed
    // this, or it would still be given the old process id.
    manager->terminal(s.id)->sendText(u"0\r"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->childPids().isEmpty(); }, kWait));
    QFuture<void> done = registry.poll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, kWait));
    // With the process gone the status is empty, and the stored report is dropped too, so it
    // cannot come back with a later process.
    EXPECT_EQ(registry.sessions().front().rawStatus, std::nullopt);
    EXPECT_FALSE(registry.reported().contains(s.id));
}

}  // namespace
