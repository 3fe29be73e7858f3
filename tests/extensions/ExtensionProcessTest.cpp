// The application's side of one running extension, against small scripted
// children in place of the host; the test's clock drives every deadline.
#include "extensions/ExtensionProcess.h"
#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/ManualClock.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace quenmar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Callbacks append to the three lists, tests wait with spin until a list holds what they expect,
// and advance moves the deadlines by hand. Children run in real time while the deadlines follow
// the manual clock, so waiting in spin brings no deadline nearer.
class Lifecycle : public ::testing::Test {
protected:
    // A child that runs `body` under /bin/sh.
    std::shared_ptr<ExtensionProcess> child(const std::string& body)
    {
        const fs::path path = m_home.root() / "child.sh";
        // The script first changes into the temporary home, so a relative name such as `pid` ends
        // up where pidFromFile looks for it.
        quenmar::test::writeFile(path, "#!/bin/sh\ncd " + m_home.root().string() + "\n" + body);
        ::chmod(path.c_str(), 0755);
        return make(QString::fromStdString(path.string()));
    }

    std::shared_ptr<ExtensionProcess> make(const QString& executable)
    {
        auto process = ExtensionProcess::create("/tmp/ext", executable, {{"PATH", "/usr/bin:/bin"}}, m_clock);
        process->onMessage = [this](const ExtensionMessage& message) { messages.push_back(message); };
        process->onStderr = [this](const QString& line) { diagnostics.append(line); };
        process->onExit = [this](bool stopping, const quenmar::DeferredText& text) {
            exits.push_back({stopping, text.shown()});
        };
        return process;
    }

    static HostMessage hello() { return HostMessage{HostMessage::Hello{1, "ext", "/tmp/ext", "/tmp", {}, "de", {}}}; }

    // Serves the event loop until `condition` holds or `limit` passes.
    static bool spin(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
    {
        // The limit runs on the real clock, since the manual one may stand still for the whole
        // wait. A condition that already holds returns true without serving an event.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    bool received(const auto& matches)
    {
        return std::ranges::any_of(messages, [&](const ExtensionMessage& m) { return matches(m); });
    }

    // Checks the deadlines right after moving the clock instead of waiting for a real timer. Tests
    // follow up with spin, because the child's end takes real time.
    void advance(std::shared_ptr<ExtensionProcess>& process, std::chrono::milliseconds by)
    {
        m_clock.advance(by);
        process->runDueTimers();
    }

    int pidFromFile()
    {
        int pid = 0;
        // The script writes the file at its own pace. A missing or still empty file gives 0 and
        // the wait goes on; after ten seconds without a number the result is 0 too.
        spin([&] {
            const fs::path file = m_home.root() / "pid";
            pid = fs::exists(file) ? std::atoi(quenmar::test::readFile(file).c_str()) : 0;
            return pid > 0;
        });
        return pid;
    }

    struct Exit {
        bool stopping;
        QString text;
    };
    std::vector<ExtensionMessage> messages;
    QStringList diagnostics;
    std::vector<Exit> exits;
    quenmar::test::TempHome m_home;
    quenmar::test::ManualClock m_clock;
};

const auto isReady = [](const ExtensionMessage& m) { return std::holds_alternative<ExtensionMessage::Ready>(m.value); };
const auto isPong = [](const ExtensionMessage& m) { return std::holds_alternative<ExtensionMessage::Pong>(m.value); };

TEST_F(Lifecycle, AMissingExecutableStartsNothing)
{
    auto process = make("/no/such/quenmar");
    const auto started = process->start(hello());
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().message.find("ließ sich nicht starten"), std::string::npos) << started.error().message;
    EXPECT_LE(process->pid(), 0);
    EXPECT_TRUE(exits.empty());
}

TEST_F(Lifecycle, NoReadyWithinThreeSecondsKillsTheTree)
{
    auto process = child("sleep 30 &\necho $! > pid\nwait\n");
    ASSERT_TRUE(process->start(hello()));
    const int sleeper = pidFromFile();
    // One millisecond short of the limit nothing may happen, and 200 ms of real time let a
    // premature kill show. The next millisecond makes 3000, so reaching the limit already counts
    // as too late.
    advance(process, 2999ms);
    EXPECT_FALSE(spin([&] { return !exits.empty(); }, 200ms));
    advance(process, 1ms);
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_EQ(exits.size(), 1u);
    EXPECT_FALSE(exits[0].stopping);
    EXPECT_EQ(exits[0].text, "Startet nicht (kein Ready binnen 3 s)");
    // Left alone the sleeper would run for 30 seconds, so its end within five shows that the kill
    // reached the whole tree and not just the shell.
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(sleeper); }, 5s));
}

// Sends ready, then answers each line that carries an id. For a ping with id 7, sed prints 7 and
// the reply is a pong with id 7; a line without an id gives an empty string and no reply. If FIXED
// is set beforehand, that number is sent instead.
constexpr const char* answerPings = R"(read hello
echo '{"t":"ready"}'
while read -r line; do
  id=$(printf '%s' "$line" | sed -n 's/.*"id":\([0-9]*\).*/\1/p')
  [ -n "$id" ] && echo "{\"t\":\"pong\",\"id\":${FIXED:-$id}}"
done
)";

TEST_F(Lifecycle, AMatchingPongKeepsTheProcessAlive)
{
    auto process = child(answerPings);
    process->start(hello());
    ASSERT_TRUE(spin([&] { return received(isReady); }));
    advance(process, 5s);
    // This pong must be handled before the clock moves again: at ten seconds the first ping's time
    // is up and the second ping is due, so an unhandled reply would count as silence.
    ASSERT_TRUE(spin([&] { return received(isPong); }));
    EXPECT_EQ(messages.back(), ExtensionMessage{ExtensionMessage::Pong{1}});
    advance(process, 5s);
    EXPECT_FALSE(spin([&] { return !exits.empty(); }, 300ms));
    ASSERT_TRUE(spin([&] { return std::ranges::count_if(messages, isPong) == 2; }));
    EXPECT_EQ(messages.back(), ExtensionMessage{ExtensionMessage::Pong{2}});
}

TEST_F(Lifecycle, APongWithAnotherIdDoesNot)
{
    // The assignment stands ahead of the script, so the ping with id 1 is answered with id 2. That
    // pong still reaches onMessage but does not satisfy the ping.
    auto process = child(std::string("FIXED=2\n") + answerPings);
    process->start(hello());
    ASSERT_TRUE(spin([&] { return received(isReady); }));
    advance(process, 5s);
    ASSERT_TRUE(spin([&] { return received(isPong); }));
    advance(process, 5s);
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_EQ(exits[0].text, "Antwortet nicht mehr (kein Pong binnen 5 s)");
}

TEST_F(Lifecycle, StopEscalatesFromTerminateToKill)
{
    // The shell ignores TERM, and the loop around `wait` keeps it running even after the sleeper
    // has gone, so it takes a signal that cannot be ignored to end it.
    auto process = child(R"(trap '' TERM
read hello
echo '{"t":"ready"}'
sleep 30 &
echo $! > pid
while :; do wait; done
)");
    process->start(hello());
    ASSERT_TRUE(spin([&] { return received(isReady); }));
    const int sleeper = pidFromFile();
    process->stop();
    EXPECT_TRUE(process->stopping());
    // After the first second the sleeper is gone but the shell lives on; after another the shell
    // ends too. The report then says it was stopped and names no signal.
    advance(process, 1s);
    EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(sleeper); }, 5s));
    EXPECT_FALSE(spin([&] { return !exits.empty(); }, 300ms)) << "the child ignores TERM";
    advance(process, 1s);
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_TRUE(exits[0].stopping);
    EXPECT_EQ(exits[0].text, "Gestoppt");
}

struct EndCase {
    const char* name;
    const char* body;
    const char* text;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndReport : public Lifecycle, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndReport, NamesTheCause)
{
    auto process = child(GetParam().body);
    process->start(hello());
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_EQ(exits[0].text, QString::fromUtf8(GetParam().text));
    EXPECT_FALSE(exits[0].stopping);
    // A condition that stays false turns spin into a plain wait that serves events, so a second
    // exit report would have time to show up.
    spin([] { return false; }, 100ms);
    EXPECT_EQ(exits.size(), 1u);
}

// The rows fix which cause is named. An error log beats a later stderr line, and the first line of
// its text that is not empty is taken, here boom. Without such a log the last stderr line counts,
// x and not first. The signal and the clean end get no addition.
INSTANTIATE_TEST_SUITE_P(
    Table, EndReport,
    ::testing::Values(
        EndCase{"error log", "read hello\nprintf '%s\\n' '{\"t\":\"log\",\"level\":\"error\",\"text\":\"\\nboom\\nmore\"}'\n"
                             "echo x >&2\nexit 1\n",
                "Beendet mit Status 1: boom"},
        EndCase{"diagnostic", "read hello\necho first >&2\necho x >&2\nexit 1\n", "Beendet mit Status 1: x"},
        EndCase{"signal", "read hello\nkill -9 $$\n", "Beendet durch Signal 9"},
        EndCase{"clean", "read hello\n", "Beendet mit Status 0"}));

TEST_F(Lifecycle, AChildThatNeverReadsIsKilledForAFullInput)
{
    auto process = child("exec sleep 30\n");
    process->start(hello());
    const QString payload(300000, u'x');
    // Three messages of about 300000 bytes stay below 1 MB and a fourth exceeds it; ten leave room
    // for what the pipe takes in. Serving events between sends lets the exit arrive and end the
    // loop.
    for (int i = 0; i < 10 && exits.empty(); ++i) {
        process->send(HostMessage{HostMessage::Event{"big", JSONValue(payload)}});
        spin([] { return false; }, 20ms);
    }
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_EQ(exits[0].text, "Nimmt keine Nachrichten mehr an (über 1 MB unverarbeitet)");
}

TEST_F(Lifecycle, AfterAKillMessagesAreDroppedButDiagnosticsStillArrive)
{
    auto process = child("read hello\necho '{\"t\":\"status\"}'\necho late >&2\nsleep 30\n");
    process->start(hello());
    // Let the reader queue both events without handling them yet.
    std::this_thread::sleep_for(500ms);
    // The deadline passes while both events still wait in the queue, so they are handled after the
    // kill. The status is then dropped, but the stderr line still gets through.
    advance(process, 3s);
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(diagnostics.contains("late")) << diagnostics.join('|').toStdString();
    EXPECT_EQ(exits[0].text, "Startet nicht (kein Ready binnen 3 s)");
}

TEST_F(Lifecycle, TheChildGetsExactlyItsArgumentsEnvironmentAndThreeDescriptors)
{
    // All output goes to stderr and so arrives as diagnostic lines. With exec, ls takes over the
    // same process and lists the descriptors the child was given.
    auto process = child("read hello\necho \"args $1 $2\" >&2\nenv >&2\nexec ls /proc/self/fd >&2\n");
    process->start(hello());
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_TRUE(diagnostics.contains("args ext-host /tmp/ext")) << diagnostics.join('|').toStdString();
    EXPECT_TRUE(diagnostics.contains("PATH=/usr/bin:/bin"));
    EXPECT_FALSE(std::ranges::any_of(diagnostics, [](const QString& line) { return line.startsWith("HOME="); }));
    // ls itself opens descriptor 3 for the folder it lists.
    for (const char* fd : {"0", "1", "2"})
        EXPECT_TRUE(diagnostics.contains(fd)) << fd;
    // toInt sets `number` before && reads it, so the order of the two operands matters. Text that
    // is no number gives 0 and false; a number above 3 would be a descriptor inherited from the
    // test program.
    EXPECT_FALSE(std::ranges::any_of(diagnostics, [](const QString& line) {
        bool number = false;
        return line.toInt(&number) > 3 && number;
    })) << diagnostics.join('|').toStdString();
}

TEST_F(Lifecycle, SkippedLogsAreReportedWhenTheWindowEndsWithoutFurtherInput)
{
    // The clock stands still, so all 60 logs fall into one window: 50 pass and 10 are dropped. The
    // closing sleep keeps the child alive but silent, so no later line can trigger the report.
    auto process = child("read hello\ni=0\nwhile [ $i -lt 60 ]; do\n  echo '{\"t\":\"log\",\"text\":\"x\"}'\n"
                         "  i=$((i + 1))\ndone\nexec sleep 30\n");
    process->start(hello());
    const auto logCount = [&] {
        return std::ranges::count_if(messages, [](const ExtensionMessage& m) {
            return std::holds_alternative<ExtensionMessage::Log>(m.value);
        });
    };
    ASSERT_TRUE(spin([&] { return logCount() == 50; }));
    EXPECT_FALSE(spin([&] { return !diagnostics.isEmpty(); }, 300ms));
    // The clock moves without runDueTimers, so the report has to come without that call. One
    // second also stays below the three allowed for Ready, which this child does not send.
    m_clock.advance(1s);
    ASSERT_TRUE(spin([&] { return !diagnostics.isEmpty(); }, 5s));
    EXPECT_EQ(diagnostics, QStringList{"10 Zeilen übersprungen"});
    EXPECT_EQ(logCount(), 50);
    process->kill();
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_EQ(exits[0].text, "Gestoppt");
}

TEST_F(Lifecycle, InvalidLinesAreReported)
{
    auto process = child("read hello\necho 'not json'\necho '{\"t\":\"ready\"}'\nexit 0\n");
    process->start(hello());
    ASSERT_TRUE(spin([&] { return !exits.empty(); }));
    EXPECT_TRUE(diagnostics.contains("ungültige Nachricht verworfen")) << diagnostics.join('|').toStdString();
    EXPECT_TRUE(received(isReady));
}

}  // namespace
