// Our own llama-server process, with a compiled stand-in that records how it
// was started and misbehaves on request.
#include "localmodels/LlamaClient.h"
#include "localmodels/LlamaServerProcess.h"
#include "platform/ClockTimer.h"

#include "support/AwaitFuture.h"
#include "support/HttpTestServer.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <signal.h>
#include <sys/wait.h>

using namespace quenmar;
using namespace std::chrono_literals;

namespace {

const QString fake = QStringLiteral(QUENMAR_FAKE_LLAMA_SERVER);

// A process that has ended and been reaped has no /proc entry, so a failed open counts as ended.
bool alive(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The command name stands in parentheses and may itself hold spaces or brackets, so the state
    // letter is counted from the last ')': "42 (a) b) S 1" gives "S".
    const QByteArray text = stat.readAll();
    // A zombie has ended; only its parent has not looked yet.
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

bool listening(quint16 port)
{
    QFile table("/proc/net/tcp");
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The table writes ports as four upper-case hex digits after a colon: 8091 becomes ":1F9B ".
    // The colon and the space keep a port from matching inside a longer number.
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
    for (const QByteArray& line : table.readAll().split('\n')) {
        // Field 3, after the row number and the local and remote addresses, is the state, and 0A
        // means listening. Without it, a connection that merely uses the port would count.
        if (line.contains(local) && line.simplified().split(' ').value(3) == "0A")
            return true;
    }
    return false;
}

class LlamaServerProcessTest : public ::testing::Test {
protected:
    // This is the whole environment of the child, not an addition to the test's own. An empty mode
    // leaves the variable out altogether.
    ProcessEnvironment environment(const QString& mode = {}) const
    {
        ProcessEnvironment variables{{"PATH", "/usr/bin:/bin"}, {"FAKE_LLAMA_RECORD", recordPath}};
        if (!mode.isEmpty())
            variables.insert("FAKE_LLAMA_MODE", mode);
        return variables;
    }

    // Returns what follows the prefix on each matching line, in file order. A missing file gives
    // an empty list, so this can be polled before the child has written. Lines of several launches
    // pile up in the one record.
    QStringList recorded(const QString& prefix) const
    {
        QFile file(recordPath);
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The prefix is cut off by its length in characters while the line is in bytes, so
            // prefixes must be plain ASCII.
            if (line.startsWith(prefix.toUtf8()))
                lines << QString::fromUtf8(line.mid(prefix.size())).trimmed();
        }
        return lines;
    }

    QByteArray pidFileText() const
    {
        QFile file(pidPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    void writePidFile(const QByteArray& text)
    {
        QFile file(pidPath);
        // ASSERT_TRUE leaves only this helper, and it compiles here because the helper returns
        // void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Folds both outcomes into one text, so a start that succeeds by mistake shows up as
    // "<started>" in the failed comparison.
    QString failureOf(QFuture<LocalResult<QUrl>> future)
    {
        const LocalResult<QUrl> result = test::await(future, 60s);
        return result ? QStringLiteral("<started>") : LocalModelError::wrap(result.error());
    }

    // The order of these members matters: both paths are built from home, and server from network
    // and pidPath. Destruction runs backwards, so the server goes while its network and folder
    // still exist.
    test::TempHome home;
    QString recordPath = QString::fromStdString((home.root() / "record.txt").string());
    QString pidPath = QString::fromStdString((home.root() / "llama-server.pid").string());
    QNetworkAccessManager network;
    LlamaServerProcess server{network, pidPath};
};

}  // namespace

TEST_F(LlamaServerProcessTest, StartsReusesAndRelaunchesOnANewFolder)
{
    const auto first = test::await(server.start(fake, "", environment()), 60s);
    // The text after << is evaluated only when the check fails, which is when error() may be read.
    ASSERT_TRUE(first.has_value()) << LocalModelError::wrap(first.error()).toStdString();
    const int pid = *server.pid();
    EXPECT_EQ(pidFileText(), QByteArray::number(pid));
    const QStringList arguments = recorded("ARG ");
    ASSERT_EQ(arguments.size(), 8);
    // The port is chosen inside start(), so it is read back from the fourth argument and fed to
    // launchArguments() to rebuild the full list.
    EXPECT_EQ(arguments, LlamaServerProcess::launchArguments(arguments[3].toUShort(), ""));
    EXPECT_EQ(first->toString(), "http://127.0.0.1:" + arguments[3]);
    // Exactly the environment given, nothing added.
    QStringList expected;
    const ProcessEnvironment given = environment();
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        expected << it.key() + '=' + it.value();
    QStringList received = recorded("ENV ");
    received.sort();
    EXPECT_EQ(received, expected);

    // Taken before the second start, so that a single further check during reuse would change the
    // count.
    const int checks = recorded("HEALTH").size();
    EXPECT_EQ(test::await(server.start(fake, "", environment())), first);
    EXPECT_EQ(*server.pid(), pid);
    EXPECT_EQ(recorded("HEALTH").size(), checks) << "reuse makes no health check";

    // Only the models folder differs, and that is enough for a new process. The spaces, the tilde
    // and the trailing slash are all resolved before the launch.
    const auto second = test::await(server.start(fake, " ~/models/ ", environment()), 60s);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*server.pid(), pid);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(pid); }, 10'000));
    // The old process has ended by now, and its end must not have taken the new server's record
    // with it.
    EXPECT_EQ(pidFileText(), QByteArray::number(*server.pid()));
    // The first mid(8) skips the first launch, the second the eight arguments both launches share,
    // which leaves the two that the folder adds.
    EXPECT_EQ(recorded("ARG ").mid(8).mid(8), (QStringList{"--models-dir", QDir::homePath() + "/models"}));

    server.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(pidPath); }, 10'000));
}

// Both calls are made before the event loop runs again, so the second finds the first still
// waiting for its server.
TEST_F(LlamaServerProcessTest, AStartDuringAnothersWaitTakesItsServer)
{
    QFuture<LocalResult<QUrl>> first = server.start(fake, "", environment());
    QFuture<LocalResult<QUrl>> second = server.start(fake, "", environment());
    const auto firstURL = test::await(first, 60s);
    ASSERT_TRUE(firstURL.has_value());
    EXPECT_EQ(test::await(second, 60s), firstURL);
    EXPECT_EQ(recorded("ARG ").size(), 8) << "one launch only";
    EXPECT_TRUE(server.isRunning());
}

// An empty path gives the bare message, while a path that leads nowhere is named in front of it.
TEST_F(LlamaServerProcessTest, MissingExecutable)
{
    EXPECT_EQ(failureOf(server.start("", "", environment())), "llama-server nicht gefunden");
    EXPECT_EQ(failureOf(server.start("/nowhere/llama-server", "", environment())),
              "/nowhere/llama-server: llama-server nicht gefunden");
}

TEST_F(LlamaServerProcessTest, EarlyExitFailsAndLeavesNothing)
{
    EXPECT_EQ(failureOf(server.start(fake, "", environment("exit"))), "llama-server startet nicht");
    // Asked right after the failure came in: by then the object must have forgotten the child.
    // Only the pid file may take longer.
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(server.url());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(pidPath); }, 10'000));
}

// The health checks run on a manual clock, so the whole waiting time passes without being waited
// for.
TEST_F(LlamaServerProcessTest, GivesUpAfterSixtyChecks)
{
    test::ManualClock clock;
    LlamaServerProcess timed(network, pidPath, clock);
    // recheck is static and so shared by all timers in the program. The old value is kept to be
    // put back.
    const auto previous = ClockTimer::recheck;
    ClockTimer::recheck = 5ms;
    QFuture<LocalResult<QUrl>> future = timed.start(fake, "", environment("503"));
    // Time moves only once the stand-in listens, so every check but the
    // first (made at once) reaches it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return recorded("ARG ").size() >= 4 && listening(recorded("ARG ")[3].toUShort()); }, 30'000));
    // qWaitFor calls this again and again while it runs the event loop. Each call moves the clock
    // by 250 ms, and the loop in between lets the replies arrive.
    const bool finished = QTest::qWaitFor(
        [&] {
            clock.advance(250ms);
            return future.isFinished();
        },
        120'000);
    ClockTimer::recheck = previous;
    ASSERT_TRUE(finished);
    ASSERT_FALSE(future.result().has_value());
    EXPECT_EQ(LocalModelError::wrap(future.result().error()), "llama-server startet nicht");
    const qsizetype reached = recorded("HEALTH").size();
    EXPECT_GE(reached, LlamaServerProcess::healthChecks - 1);
    EXPECT_LE(reached, LlamaServerProcess::healthChecks);
    EXPECT_FALSE(timed.isRunning());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(pidPath); }, 10'000));
}

// Stopping must reach the processes the server itself started, not just the direct child.
TEST_F(LlamaServerProcessTest, StopEndsGrandchildren)
{
    ASSERT_TRUE(test::await(server.start(fake, "", environment("grandchild")), 60s).has_value());
    const QStringList grandchildren = recorded("GRANDCHILD ");
    ASSERT_EQ(grandchildren.size(), 1);
    const int grandchild = grandchildren[0].toInt();
    // Read before stop(), while the object still has a child to name.
    const int child = *server.pid();
    // Without this, a grandchild that had not been running at all would pass the check at the end.
    EXPECT_TRUE(alive(grandchild));
    server.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(grandchild) && !alive(child); }, 10'000));
}

TEST_F(LlamaServerProcessTest, PidFileStaysUntilASlowChildHasEnded)
{
    const QString release = QString::fromStdString((home.root() / "release").string());
    ProcessEnvironment variables = environment("slowterm");
    variables.insert("FAKE_LLAMA_RELEASE", release);
    ASSERT_TRUE(test::await(server.start(fake, "", variables), 60s).has_value());
    const int pid = *server.pid();
    server.stop();
    // Runs the event loop long enough for the request to end to reach the child, so that the next
    // checks see a server that is ending.
    QTest::qWait(300);
    EXPECT_TRUE(alive(pid));
    EXPECT_EQ(pidFileText(), QByteArray::number(pid)) << "a server still ending keeps its record";
    // The file's existence is the signal. The temporary QFile creates it empty and closes it at
    // the end of the statement.
    QFile(release).open(QIODevice::WriteOnly);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(pidPath); }, 10'000));
}

TEST_F(LlamaServerProcessTest, AKilledChildIsRelaunched)
{
    ASSERT_TRUE(test::await(server.start(fake, "", environment()), 60s).has_value());
    const int pid = *server.pid();
    ::kill(pid, SIGKILL);
    // The object learns of the death through the event loop. The next start is made once it has
    // noticed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.isRunning(); }, 10'000));
    const auto again = test::await(server.start(fake, "", environment()), 60s);
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(*server.pid(), pid);
    // A real request to the new address shows that it is being served, not just that an address
    // was returned.
    EXPECT_EQ(test::await(LlamaClient(*again, network).health()), true);
}

// The foreign server holds the port and answers the health check with "ok", so a healthy answer
// alone must not count as a successful start.
TEST_F(LlamaServerProcessTest, AForeignServerOnThePortIsNotTakenForOurs)
{
    test::HttpTestServer foreign;
    foreign.setReply("/health", test::HttpTestServer::json(200, R"({"status":"ok"})"));
    server.choosePort = [&foreign] { return std::optional(foreign.port()); };
    EXPECT_EQ(failureOf(server.start(fake, "", environment())), "llama-server startet nicht");
    EXPECT_FALSE(server.isRunning());
}

TEST_F(LlamaServerProcessTest, WithoutAFreePortAsksFor8091)
{
    server.choosePort = [] { return std::optional<quint16>(); };
    // The outcome is dropped, so the test does not depend on 8091 being free on this machine. Only
    // the arguments count.
    test::await(server.start(fake, "", environment()), 60s);
    EXPECT_EQ(recorded("ARG ").mid(2, 2), (QStringList{"--port", "8091"}));
}

TEST(LlamaServerPidFile, ParsesOnlyPositiveNumbers)
{
    // Zero and negative numbers are refused because kill() takes them as process groups: 0 would
    // signal our own. The last number does not fit an int.
    const QList<std::pair<QByteArray, std::optional<int>>> cases{
        {"  42\n", 42}, {"+7", 7}, {"-5", std::nullopt}, {"0", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt}, {"4 2", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LlamaServerProcess::parsePid(text), expected) << text.toStdString();
}

TEST(LlamaServerSearch, FindsOnPathThenTheFixedFolders)
{
    test::TempHome home;
    const QString folder = QString::fromStdString((home.root() / "bin").string());
    QDir().mkpath(folder);
    QFile::copy(fake, folder + "/llama-server");
    const QString homeFolder = QString::fromStdString(home.home().string());
    // The empty entries around the folder in PATH must not end the search.
    EXPECT_EQ(LlamaServerProcess::findLlamaServer({{"PATH", "::" + folder + "::"}}, homeFolder), folder + "/llama-server");
    QDir().mkpath(homeFolder + "/.local/bin");
    QFile::copy(fake, homeFolder + "/.local/bin/llama-server");
    // With no PATH at all, the search falls back to fixed folders, .local/bin under the given home
    // among them.
    EXPECT_EQ(LlamaServerProcess::findLlamaServer({}, homeFolder), homeFolder + "/.local/bin/llama-server");
}

// A server left behind by a crashed run is ended only when it is ours.
class StaleServerTest : public LlamaServerProcessTest {
protected:
    // Starts the stand-in outside the object, as an earlier run would have.
    int leftBehind(const QStringList& arguments, QProcess& process)
    {
        process.setProgram(fake);
        process.setArguments(arguments);
        process.start();
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(process.waitForStarted());
        return static_cast<int>(process.processId());
    }

    // The command line an earlier run would have used, on a port that is free now. Together with
    // the program it marks a process as ours.
    static QStringList ours() { return LlamaServerProcess::launchArguments(*LlamaServerProcess::freeLocalPort(), ""); }
};

TEST_F(StaleServerTest, OursFromACrashedRunIsEnded)
{
    QProcess process;
    const int pid = leftBehind(ours(), process);
    // The blanks around the number are accepted, as parsePid() ignores them.
    writePidFile(" " + QByteArray::number(pid) + "\n");
    server.killStaleLlamaServer();
    EXPECT_TRUE(process.waitForFinished(10'000));
    EXPECT_FALSE(QFile::exists(pidPath));
}

// The data folder may hold anything in the record's place; reading it never
// waits, and what is no record is left there.
TEST_F(StaleServerTest, ARecordThatIsNoFileIsLeftAlone)
{
    QFile::remove(pidPath);
    // Opening a FIFO for reading normally blocks until someone writes to it, so a plain read of
    // the record would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pidPath).constData(), 0600), 0);
    server.killStaleLlamaServer();
    EXPECT_TRUE(QFileInfo(pidPath).exists());
}

TEST_F(StaleServerTest, OthersUnderThatPidAreLeftAlone)
{
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        qint64 fileAge;  // seconds the pid file is older than the process
    };
    // Each case breaks one condition: other arguments, another program, or a start an hour after
    // the record was written, as when the system has given the pid to a new process.
    const QList<Case> cases{
        {"the user's own llama-server", fake, {"--port", QString::number(*LlamaServerProcess::freeLocalPort()), "-m", "model.gguf"}, 0},
        {"another program", "/bin/sleep", {"30"}, 0},
        {"a process newer than the record", fake, ours(), 3600},
    };
    for (const Case& c : cases) {
        QProcess process;
        process.setProgram(c.program);
        process.setArguments(c.arguments);
        process.start();
        ASSERT_TRUE(process.waitForStarted()) << c.name;
        writePidFile(QByteArray::number(process.processId()));
        QFile file(pidPath);
        // ReadWrite keeps the content where WriteOnly would empty the file, and the file has to be
        // open for its time to be set.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-c.fileAge), QFileDevice::FileModificationTime);
        file.close();
        server.killStaleLlamaServer();
        // False means the process was still running after half a second.
        EXPECT_FALSE(process.waitForFinished(500)) << c.name;
        // The record goes even though the process is spared, since it names no server of ours.
        EXPECT_FALSE(QFile::exists(pidPath)) << c.name;
        process.kill();
        // Waits for the end, so the process is reaped before the next case starts.
        process.waitForFinished();
    }
}

TEST_F(StaleServerTest, BadRecordsStayAndOurCurrentChildIsSpared)
{
    // None of these is a pid, so nothing is signalled and the file keeps its bytes, even when
    // there are none.
    for (const QByteArray& text : {QByteArray("-5"), QByteArray("0"), QByteArray("abc"), QByteArray("")}) {
        writePidFile(text);
        server.killStaleLlamaServer();
        EXPECT_EQ(pidFileText(), text);
    }
    ASSERT_TRUE(test::await(server.start(fake, "", environment()), 60s).has_value());
    // The pid file now names the object's own child, which matches in program, arguments and time.
    // It must be spared because it is the current one.
    server.killStaleLlamaServer();
    // Time for a wrongly sent signal to take effect and be noticed.
    QTest::qWait(200);
    EXPECT_TRUE(server.isRunning());
    EXPECT_EQ(pidFileText(), QByteArray::number(*server.pid()));
}
