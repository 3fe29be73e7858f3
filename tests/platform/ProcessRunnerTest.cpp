/*
 * Runs real child programs, mostly /bin/sh scripts, through runProcessWithTimeout and once through
 * execute with a continuation, and compares the status, texts and elapsed times that come back.
 * The shell helper builds the scripted requests, a table covers the stderr modes, and single tests
 * cover limits, failed starts, environment, input and signals. LogCapture lets a test demand one
 * exact log line or none. Environment variables and signal settings belong to the whole test
 * program, so a test that changes them puts them back.
 */
#include "platform/ProcessRunner.h"
#include "support/LogCapture.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>

using namespace quenmar;
using quenmar::test::LogCapture;
using std::chrono::steady_clock;

namespace {

// Environment, folder and input stay at their defaults. The limit of 20 seconds lies far above
// what the scripts using it need, so it ends only a run that hangs.
ProcessRequest shell(const QString& script, StderrMode mode = StderrMode::merge, double limit = 20)
{
    ProcessRequest request;
    request.executable = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), script};
    request.timeLimit = limit;
    request.stderrMode = mode;
    return request;
}

double secondsSince(steady_clock::time_point start)
{
    return std::chrono::duration<double>(steady_clock::now() - start).count();
}

struct OutputCase {
    // GoogleTest builds the test's name from this, so it may hold only letters, digits and
    // underscores.
    const char* name;
    QString script;
    StderrMode mode;
    // The exit code, or the signal's number for a child that a signal ended: the "signalled" case
    // expects SIGTERM itself.
    int status;
    QString output;
    QString errorOutput;
};

// GoogleTest finds this by argument type and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class ProcessOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ProcessOutput, ReturnsStatusAndTexts)
{
    const OutputCase& c = GetParam();
    const Result<ProcessResult> result = runProcessWithTimeout(shell(c.script, c.mode));
    // Stops here on a failed start, since the lines below read through the result.
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->output, c.output);
    EXPECT_EQ(result->errorOutput, c.errorOutput);
}

const QString bothStreams = QStringLiteral("printf out; printf err >&2; exit 3");
// Each stream carries more than a Linux pipe holds by default (65536 bytes). The x's come first: a
// reader that waits for the end of standard output before it touches stderr would leave the child
// stuck writing the y's.
const QString manyBytes = QStringLiteral(
    "head -c 300000 /dev/zero | tr '\\0' x; head -c 300000 /dev/zero | tr '\\0' y >&2");

// In "invalid_utf8" the octal 377 is a byte that UTF-8 does not use, and 303 opens a two-byte
// character that does not follow; each turns into one U+FFFD. Status 3 with its texts shows that a
// failing exit is still a result, not an error.
INSTANTIATE_TEST_SUITE_P(
    Runner, ProcessOutput,
    ::testing::Values(
        OutputCase{"silent", QStringLiteral("exit 0"), StderrMode::capture, 0, {}, {}},
        OutputCase{"merge", bothStreams, StderrMode::merge, 3, QStringLiteral("outerr"), {}},
        OutputCase{"discard", bothStreams, StderrMode::discard, 3, QStringLiteral("out"), {}},
        OutputCase{"capture", bothStreams, StderrMode::capture, 3, QStringLiteral("out"), QStringLiteral("err")},
        OutputCase{"capture_in_many_rounds", manyBytes, StderrMode::capture, 0, QString(300000, u'x'),
                   QString(300000, u'y')},
        OutputCase{"invalid_utf8", QStringLiteral("printf 'a\\377b\\303'"), StderrMode::merge, 0,
                   QStringLiteral("a\uFFFDb\uFFFD"), {}},
        OutputCase{"signalled", QStringLiteral("kill -TERM $$"), StderrMode::merge, SIGTERM, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The background sleep inherits the output pipe and keeps it open for 30 seconds, so the end of
// the output cannot be the sign to return; the end of the shell itself has to be.
TEST(ProcessRunner, DoesNotWaitForADescendantHoldingTheOutput)
{
    const auto start = steady_clock::now();
    const Result<ProcessResult> result = runProcessWithTimeout(shell(QStringLiteral("sleep 30 & echo $!")));
    ASSERT_TRUE(result);
    EXPECT_LT(secondsSince(start), 5);
    EXPECT_EQ(result->status, 0);
    const int grandchild = result->output.trimmed().toInt();
    // toInt gives 0 for text that is no number, and kill with 0 would hit the test's own process
    // group.
    ASSERT_GT(grandchild, 0);
    ::kill(grandchild, SIGKILL);
}

// With exec the sleep takes over the shell's process, so the kill meets the sleep directly and
// leaves no descendant behind.
TEST(ProcessRunner, KillsAtTheLimitAndKeepsWhatWasRead)
{
    // The second child has closed its output and would otherwise be waited for.
    for (const QString& script : {QStringLiteral("echo partial; exec sleep 30 # hunter2"),
                                  QStringLiteral("echo partial; exec >/dev/null 2>&1; exec sleep 30 # hunter2")}) {
        SCOPED_TRACE(script.toStdString());
        // A new capture for each script, so that the count of one line below belongs to this run
        // alone.
        LogCapture log;
        const auto start = steady_clock::now();
        const Result<ProcessResult> result = runProcessWithTimeout(shell(script, StderrMode::merge, 1));
        ASSERT_TRUE(result);
        // A little under the limit of 1 second to allow for timer rounding; the upper bound is far
        // below the 30 seconds of the sleep.
        EXPECT_GE(secondsSince(start), 0.9);
        EXPECT_LT(secondsSince(start), 5);
        EXPECT_EQ(result->status, SIGKILL);
        EXPECT_EQ(result->output, QStringLiteral("partial\n"));

        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines()[0].type, QtCriticalMsg);
        EXPECT_EQ(log.lines()[0].category, QStringLiteral("de.ostrel.quenmar.cli"));
        // The arguments show up only as a placeholder: the whole message is compared, so a script
        // text with its "hunter2" would fail here.
        EXPECT_EQ(log.lines()[0].message, QStringLiteral("/bin/sh <privat>: nach 1 s abgebrochen"));
    }
}

// These values do not fit a clock's duration. The child needs 0.2 seconds before its echo, so a
// limit misread as zero or as negative would cut off the "done".
TEST(ProcessRunner, UnboundedLimitsNeverEndTheChild)
{
    LogCapture log;
    for (const double limit : {std::numeric_limits<double>::infinity(), 1e300, std::nan("")}) {
        const Result<ProcessResult> result =
            runProcessWithTimeout(shell(QStringLiteral("sleep 0.2; echo done"), StderrMode::merge, limit));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->output, QStringLiteral("done\n")) << limit;
    }
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(ProcessRunner, ReportsWhatCannotBeStarted)
{
    quenmar::test::TempHome home;
    const QString notExecutable = QString::fromStdString((home.root() / "plain.txt").string());
    // fopen creates the file without execute permission, which is what makes it unfit to start.
    std::FILE* file = std::fopen(notExecutable.toLocal8Bit().constData(), "w");
    std::fclose(file);

    LogCapture log;
    ProcessRequest missing{QStringLiteral("/no/such/program"), {}, {}, {}, 5, StderrMode::merge, {}};
    ProcessRequest plain{notExecutable, {}, {}, {}, 5, StderrMode::merge, {}};
    ProcessRequest badFolder{QStringLiteral("/bin/true"), {}, {}, QStringLiteral("/no/such/folder"), 5,
                             StderrMode::merge, {}};
    // A bare name: it is refused although PATH normally has a program called true, so executables
    // are not searched for.
    ProcessRequest searched{QStringLiteral("true"), {}, {}, {}, 5, StderrMode::merge, {}};
    for (const ProcessRequest& request : {missing, plain, badFolder, searched}) {
        const Result<ProcessResult> result = runProcessWithTimeout(request);
        ASSERT_FALSE(result) << request.executable.toStdString();
        // The message names the program, also in the case where it is the folder that is missing.
        EXPECT_NE(result.error().message.find(request.executable.toStdString()), std::string::npos);
        EXPECT_NE(result.error().message.find("ließ sich nicht starten"), std::string::npos);
    }
    EXPECT_TRUE(log.lines().isEmpty());
}

// A given environment replaces the inherited one completely, hence the single line from env;
// without one the child sees the variables of the test program.
TEST(ProcessRunner, UsesTheGivenEnvironmentAndFolder)
{
    quenmar::test::TempHome home;
    ProcessRequest environment{QStringLiteral("/usr/bin/env"), {}, ProcessEnvironment{{"ONLY", "this one"}}, {},
                               5, StderrMode::merge, {}};
    EXPECT_EQ(runProcessWithTimeout(environment)->output, QStringLiteral("ONLY=this one\n"));

    ::setenv("QUENMAR_INHERITED", "yes", 1);
    environment.environment.reset();
    EXPECT_TRUE(runProcessWithTimeout(environment)->output.contains(QStringLiteral("QUENMAR_INHERITED=yes\n")));
    ::unsetenv("QUENMAR_INHERITED");

    // /bin/pwd prints the path with links resolved, so the expected folder is resolved as well.
    const QString folder = QString::fromStdString(std::filesystem::canonical(home.home()).string());
    ProcessRequest here{QStringLiteral("/bin/pwd"), {}, {}, folder, 5, StderrMode::merge, {}};
    EXPECT_EQ(runProcessWithTimeout(here)->output, folder + u'\n');
}

TEST(ProcessRunner, FeedsStandardInputOrTheNullDevice)
{
    QByteArray payload;
    // Numbers with a blank after each, "0 1 2 ...", up to at least 1048576 bytes. That is more
    // than the pipes hold, so input must be written while output is read, or cat and the caller
    // would block each other.
    for (int i = 0; payload.size() < 1 << 20; ++i)
        payload += QByteArray::number(i) + ' ';
    ProcessRequest echo{QStringLiteral("/bin/cat"), {}, {}, {}, 20, StderrMode::merge, payload};
    EXPECT_EQ(runProcessWithTimeout(echo)->output.toLatin1(), payload);

    // A child that stops reading early does not take the application down.
    ProcessRequest early{QStringLiteral("/usr/bin/head"), {QStringLiteral("-c"), QStringLiteral("3")}, {}, {}, 20,
                         StderrMode::merge, payload};
    // The first three bytes of the payload are "0", a blank and "1".
    EXPECT_EQ(runProcessWithTimeout(early)->output, QStringLiteral("0 1"));

    // Without a payload cat must meet the end of input at once; left waiting for some, it would
    // run into the limit of 20 seconds.
    echo.standardInput.clear();
    const auto start = steady_clock::now();
    EXPECT_EQ(runProcessWithTimeout(echo)->output, QString());
    EXPECT_LT(secondsSince(start), 5);
}

// Blocked and ignored signals pass through exec, so the test blocks SIGUSR1 and ignores SIGPIPE in
// itself and reads from the child's own status whether either arrived.
TEST(ProcessRunner, ChildStartsWithDefaultSignals)
{
    sigset_t blocked, previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    const auto previousPipe = ::signal(SIGPIPE, SIG_IGN);

    const Result<ProcessResult> result =
        runProcessWithTimeout(shell(QStringLiteral("grep -E '^Sig(Blk|Ign)' /proc/self/status")));

    ::signal(SIGPIPE, previousPipe);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    // Checked only after the signal settings are back, because a failing ASSERT leaves the test at
    // once.
    ASSERT_TRUE(result);
    const QStringList lines = result->output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("SigBlk:\t0000000000000000"));
    // glibc's own signals 32 and 33 come out of posix_spawn ignored; every
    // program built on glibc installs its handlers for them again.
    const qulonglong glibcInternal = (1ULL << 31) | (1ULL << 32);
    // Bit n-1 stands for signal n: an ignored SIGPIPE, number 13, would show as hexadecimal 1000.
    EXPECT_EQ(lines[1].section(u'\t', 1).toULongLong(nullptr, 16) & ~glibcInternal, 0U) << lines[1].toStdString();
}

TEST(ProcessRunner, ExecuteContinuesOnTheCallersThread)
{
    QObject context;
    // The continuation is delivered to the thread of its context object through that thread's
    // events, so this loop has to run for it to arrive.
    QEventLoop loop;
    QThread* continuedOn = nullptr;
    std::optional<Result<ProcessResult>> outcome;
    execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo hello; echo oops >&2")},
            std::nullopt, std::nullopt, 20, StderrMode::capture)
        .then(&context, [&](const Result<ProcessResult>& result) {
            continuedOn = QThread::currentThread();
            outcome = result;
            loop.quit();
        });
    // Ends the loop if no continuation comes; outcome is then empty and the ASSERT below reports
    // it.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ(continuedOn, QThread::currentThread());
    EXPECT_EQ((*outcome)->output, QStringLiteral("hello\n"));
    EXPECT_EQ((*outcome)->errorOutput, QStringLiteral("oops\n"));

    // result() blocks this thread without an event loop, so the run must finish without help from
    // its caller. A failed start arrives as an error inside the result.
    const Result<ProcessResult> failed =
        execute(QStringLiteral("/no/such/program"), {}, std::nullopt, std::nullopt, 5, StderrMode::merge).result();
    EXPECT_FALSE(failed);
}

}  // namespace
