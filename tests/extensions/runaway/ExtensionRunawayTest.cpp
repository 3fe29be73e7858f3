// Misbehaving extensions in the real host with the real prelude, run by a
// small owner that keeps the supervisor's owner rules. Each is stopped with
// its end report and restart rule, leaves no process behind, and the main
// thread stays responsive meanwhile.
#include "core/ProcessTree.h"
#include "extensions/ExtensionProcess.h"
#include "extensions/ExtensionSupervisor.h"
#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

using namespace quenmar;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Owns one extension's supervisor and process: performs the actions in
// order, feeds `exit` only for its current process and logs each new state.
class TestOwner {
public:
    explicit TestOwner(fs::path folder) : m_folder(std::move(folder)) {}

    // Compares the state before and after the transition, so the log gains a label only when the
    // state really changed. Performing an action can call feed again (a failed start, or a
    // Terminate without a process). That nested call runs to its end while this loop still walks
    // its own copy of the actions, so the remaining actions follow after it.
    void feed(const SupervisorEvent& event)
    {
        const ExtensionState before = supervisor.state;
        const auto actions = supervisor.transition(event, std::chrono::steady_clock::now());
        if (!(supervisor.state == before))
            log.append(supervisor.state.label());
        for (const SupervisorAction& action : actions)
            perform(action);
    }

    ExtensionSupervisor supervisor;
    std::shared_ptr<ExtensionProcess> process;
    // Delays are only recorded here and no timer acts on them, so a crashed extension stays down
    // and a test can compare the whole list.
    std::vector<double> restarts;
    // State labels, lines from the extension's stderr and exit texts share this list in order of
    // arrival. Failed checks print it.
    QStringList log;
    std::vector<ExtensionMessage> messages;
    // Set only when the current process reports its exit. A start that fails feeds an Exit event
    // but leaves this false.
    bool exited = false;

private:
    void perform(const SupervisorAction& action)
    {
        // With no process there is nobody to report an exit, so Terminate then answers itself with
        // an Exit marked as stopping; otherwise the supervisor would wait for an event that never
        // comes.
        if (const auto* restart = std::get_if<SupervisorAction::ScheduleRestart>(&action.value))
            restarts.push_back(restart->delay);
        else if (std::holds_alternative<SupervisorAction::Spawn>(action.value))
            spawn();
        else if (std::holds_alternative<SupervisorAction::Terminate>(action.value))
            process ? process->stop() : feed({SupervisorEvent::Exit{true, {}}});
    }

    void spawn()
    {
        // The child gets a copy of the environment as it is at this moment, so variables must be
        // set before the spawn to reach it.
        QMap<QString, QString> environment;
        const auto system = QProcessEnvironment::systemEnvironment();
        for (const QString& key : system.keys())
            environment.insert(key, system.value(key));
        const QString folder = QString::fromStdString(m_folder.string());
        auto started = ExtensionProcess::create(
            folder, QString::fromStdString((quenmar::test::binaryFolder() / "quenmar").string()), environment);
        // The handlers are stored in the process itself, so capturing the shared pointer would
        // make it keep itself alive. The weak one also tells whether a callback comes from the
        // current process or an earlier one.
        std::weak_ptr<ExtensionProcess> weak = started;
        // Every message is kept for the tests, but Ready counts only from the current process, so
        // a late one cannot mark its successor as running.
        started->onMessage = [this, weak](const ExtensionMessage& message) {
            messages.push_back(message);
            if (std::holds_alternative<ExtensionMessage::Ready>(message.value) && weak.lock() == process)
                feed({SupervisorEvent::Ready{}});
        };
        started->onStderr = [this](const QString& line) { log.append(line); };
        // The exit of a replaced process returns before it touches anything. For the current one
        // the text is logged before the event is fed, so it stands in the log ahead of the state
        // label that follows from it.
        started->onExit = [this, weak](bool stopping, const quenmar::DeferredText& text) {
            if (weak.lock() != process)
                return;
            exited = true;
            log.append(text.shown());
            feed({SupervisorEvent::Exit{stopping, text}});
        };
        // Must come before start(): the handlers compare against this member and would drop a
        // callback that arrives while it still holds the old process.
        process = started;
        // The name is the last part of the folder path, so a path ending in extensions/runaway
        // greets the host as "runaway", with its storage folder below it.
        const auto result = started->start(HostMessage{HostMessage::Hello{
            1, folder.section('/', -1), folder, folder + "/storage", {}, "de", {}}});
        // A start that fails is turned into an unplanned Exit carrying the error text, so the
        // supervisor handles it by the same rules as a crash.
        if (!result)
            feed({SupervisorEvent::Exit{false, QString::fromStdString(result.error().message)}});
    }

    fs::path m_folder;
};

// Each test supplies Lua code and then checks the returned owner. The checks shared by all of them
// (the end in time, a responsive main thread, no process left) are made inside runUntilEnd.
class Runaway : public ::testing::Test {
protected:
    // Runs the extension until its process has ended, watching a 10 ms timer
    // on the main thread; returns the owner.
    std::unique_ptr<TestOwner> runUntilEnd(const std::string& init, std::chrono::seconds limit = 20s,
                                           const std::function<void(TestOwner&)>& whileRunning = {})
    {
        const fs::path folder = m_home.root() / "extensions" / "runaway";
        // A program of the extension, recognisable by its unusual argument.
        const std::string marker = "60." + std::to_string(::getpid()) + std::to_string(++m_runs);
        // The sleep is started ahead of the test's own code, so it already exists when that code
        // misbehaves. With pid 1234 and the first run the argument is "60.12341", which sleep
        // reads as about a minute, far longer than the wait that checks it is gone.
        quenmar::test::writeFile(folder / "init.lua",
                                 "quenmar.exec({'/bin/sleep', '" + marker + "'}, function() end)\n" + init);
        auto owner = std::make_unique<TestOwner>(folder);

        QElapsedTimer sinceTick;
        qint64 worstLate = 0;
        QTimer probe;
        probe.setInterval(10);
        probe.setTimerType(Qt::PreciseTimer);
        QElapsedTimer sinceStart;
        sinceStart.start();
        qint64 worstAt = 0;
        // Starting value of the kernel's counter; each tick subtracts only what was added since
        // the tick before.
        qint64 waited = runQueueWaitMs();
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // Time spent waiting for a processor on a busy machine is not
            // time this code held the thread up.
            const qint64 nowWaited = runQueueWaitMs();
            // Example: 35 ms since the last tick, less the 10 ms interval and 5 ms spent waiting
            // for a processor, counts as 20 ms late.
            const qint64 late = sinceTick.restart() - probe.interval() - (nowWaited - waited);
            waited = nowWaited;
            if (late > worstLate) {
                worstLate = late;
                worstAt = sinceStart.elapsed();
            }
        });
        // Needs to run before the first tick, because restart() returns the time since this start.
        sinceTick.start();
        probe.start();

        // Enabling has to spawn the process within this call, since the next line already reads
        // its pid. The pid is kept because the checks after the loop need it once the process has
        // ended.
        owner->feed({SupervisorEvent::Enable{}});
        const int host = owner->process->pid();
        // The limit only ends the loop; that the extension did not finish is reported by the check
        // on exited below.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!owner->exited && std::chrono::steady_clock::now() < end) {
            // Timer ticks and the callbacks of the process are delivered here, on this thread. The
            // bound of 5 ms lets the loop come round to the memory sample and the caller's hook.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // A sampled peak: a short spike between two passes can be missed. Once the process is
            // gone the sample is 0 and cannot lower the maximum.
            peakRssKb = std::max(peakRssKb, residentKb(host));
            if (whileRunning)
                whileRunning(*owner);
            // Keeps the loop from spinning and is short enough not to disturb the 10 ms probe.
            std::this_thread::sleep_for(1ms);
        }
        // Stopped before the waits below, so that they are not measured as the main thread being
        // held up.
        probe.stop();
        EXPECT_TRUE(owner->exited) << owner->log.join('\n').toStdString();
        EXPECT_LE(worstLate, 100) << "the main thread was held up at " << worstAt << " ms";
        // The reported exit alone does not prove that the system has let go of the process, so
        // both the host and its sleep get up to 5 s to vanish.
        EXPECT_TRUE(quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(host); }, 5s));
        EXPECT_TRUE(quenmar::test::waitUntil([&] { return !runningWithArgument(marker); }, 5s))
            << "the extension's program outlived it";
        return owner;
    }

    // For tests whose report is fixed text. The final state must carry it, exactly one restart
    // must have been asked for, with a delay of 1, and the log must show that the state was
    // entered.
    static void expectCrash(const TestOwner& owner, const QString& text)
    {
        EXPECT_EQ(owner.supervisor.state.label(), "Fehler: " + text);
        EXPECT_EQ(owner.restarts, std::vector<double>{1});
        EXPECT_TRUE(owner.log.contains("Fehler: " + text)) << owner.log.join('\n').toStdString();
    }

    // How long the main thread has waited for a processor, from the kernel's
    // scheduler statistics.
    static qint64 runQueueWaitMs()
    {
        // The first two numbers are the thread's time on a processor and its time waiting for one,
        // in nanoseconds: 12500000 becomes 12 ms. If nothing can be parsed both stay 0 and the
        // lateness is simply not corrected.
        const std::string stat = quenmar::test::readFile("/proc/thread-self/schedstat");
        unsigned long long running = 0, waiting = 0;
        std::sscanf(stat.c_str(), "%llu %llu", &running, &waiting);
        return static_cast<qint64>(waiting / 1000000);
    }

    static long residentKb(int pid)
    {
        const fs::path status = "/proc/" + std::to_string(pid) + "/status";
        std::error_code error;
        // The process may end between two samples; that counts as no memory rather than as an
        // error.
        if (!fs::exists(status, error))
            return 0;
        const std::string text = quenmar::test::readFile(status);
        const auto at = text.find("VmRSS:");
        // Skips the six characters of "VmRSS:". atol then passes over the blanks and stops before
        // the unit, so "VmRSS:  5120 kB" gives 5120. An ended process not yet reaped has no such
        // line and gives 0.
        return at == std::string::npos ? 0 : std::atol(text.c_str() + at + 6);
    }

    // Whether any process on the machine runs with `argument`.
    static bool runningWithArgument(const std::string& argument)
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            // Only folders named by digits alone are processes; this passes over entries such as
            // "self" and also keeps std::stoi below from meeting a name it cannot convert.
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string cmdline = quenmar::test::readProcessFile(entry.path() / "cmdline");
            // The kernel separates arguments with zero bytes, which does not hinder a search for
            // one argument within the whole string. A process that has ended but is still listed
            // does not count.
            if (cmdline.find(argument) != std::string::npos && !quenmar::test::hasEnded(std::stoi(name)))
                return true;
        }
        return false;
    }

    // Keeps the markers of several runs within one test apart.
    int m_runs = 0;
    long peakRssKb = 0;
    quenmar::test::TempHome m_home;
};

TEST_F(Runaway, InitLuaThatNeverEnds)
{
    // The chunk never returns, so the host never gets as far as Ready and the start deadline ends
    // it.
    auto owner = runUntilEnd("while true do end");
    expectCrash(*owner, "Startet nicht (kein Ready binnen 3 s)");
}

TEST_F(Runaway, AHandlerThatNeverEnds)
{
    // The hook runs on every pass of the loop, so this flag limits it to one event. It waits for
    // Running because init.lua must have registered the handler first.
    bool sent = false;
    auto owner = runUntilEnd("quenmar.on('spin', function() while true do end end)", 20s, [&](TestOwner& owner) {
        if (!sent && owner.supervisor.state.is<ExtensionState::Running>()) {
            sent = true;
            owner.process->send(HostMessage{HostMessage::Event{"spin", JSONValue()}});
        }
    });
    expectCrash(*owner, "Antwortet nicht mehr (kein Pong binnen 5 s)");
}

// Looks through the messages sent by the extension, not the owner's log, because Lua's error
// arrives as a log message of level "error".
bool loggedMemoryError(const TestOwner& owner)
{
    return std::ranges::any_of(owner.messages, [](const ExtensionMessage& m) {
        const auto* log = std::get_if<ExtensionMessage::Log>(&m.value);
        return log && log->level == "error" && log->text.contains("not enough memory");
    });
}

// The cap holds and the error reaches the log; a host that can still answer
// pings lives on (one that cannot ends at the pong deadline), so the owner
// switches it off.
TEST_F(Runaway, ATableGrowingWithoutEnd)
{
    // The delay lets init.lua return before the table starts to fill. Each round adds a new string
    // of a little over 4 KiB, so some 16000 rounds are enough to reach 64 MiB.
    auto owner = runUntilEnd(R"(
hoard = {}
quenmar.after(0.3, function()
  while true do hoard[#hoard + 1] = string.rep("x", 4096) .. #hoard end
end)
)",
                             20s, [](TestOwner& owner) {
                                 // Runs on every pass, so Disable may be fed more than once until
                                 // the state is Off.
                                 if (loggedMemoryError(owner) && !owner.supervisor.state.is<ExtensionState::Off>())
                                     owner.feed({SupervisorEvent::Disable{}});
                             });
    EXPECT_TRUE(loggedMemoryError(*owner)) << owner->log.join('\n').toStdString();
    EXPECT_TRUE(owner->log.contains("Gestoppt") || owner->log.contains("Fehler: Antwortet nicht mehr (kein Pong binnen 5 s)"))
        << owner->log.join('\n').toStdString();
    // Lua's 64 MiB plus the program around it.
    EXPECT_GT(peakRssKb, 40 * 1024);
    // In kB, like the samples. The lower bound shows that the table really filled up, since a run
    // that ended early would pass the upper one with ease.
    EXPECT_LT(peakRssKb, 120 * 1024);
}

TEST_F(Runaway, FiftyOneStatusLinesInASecond)
{
    // One message more than the 50 allowed, all sent from a single callback so that they fall
    // within the same second.
    auto owner = runUntilEnd(R"(quenmar.after(0, function()
  for i = 1, 51 do __quenmar_send('{"t":"status","item":{"text":"' .. i .. '"}}') end
end))");
    expectCrash(*owner, "Zu viele Nachrichten (mehr als 50 pro Sekunde)");
}

TEST_F(Runaway, ALineOfTwoMebibytes)
{
    // 2 << 20 is 2097152 characters in one line, about twice the limit.
    auto owner = runUntilEnd(R"(quenmar.after(0, function()
  __quenmar_send('{"t":"log","text":"' .. string.rep("x", 2 << 20) .. '"}')
end))");
    expectCrash(*owner, "Nachricht zu groß (über 1 MB)");
}

TEST_F(Runaway, OsExit)
{
    auto owner = runUntilEnd("quenmar.after(0.5, function() os.exit(3) end)");
    // Only the beginning of the text is compared, so expectCrash, which wants the whole label,
    // does not fit here.
    EXPECT_TRUE(owner->supervisor.state.is<ExtensionState::Failed>());
    const QString text = std::get<ExtensionState::Failed>(owner->supervisor.state.value).text.shown();
    EXPECT_TRUE(text.startsWith("Beendet mit Status 3")) << text.toStdString();
    EXPECT_EQ(owner->restarts, std::vector<double>{1});
}

}  // namespace
