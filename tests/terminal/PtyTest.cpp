/*
 * Runs real programs on pseudo-terminals and checks how their output and their end reach the event
 * loop. Callbacks collect the bytes and the exit status while the tests spin the loop, so order,
 * completeness and timing can be compared afterwards. The cases cover output still waiting at the
 * exit, background programs that outlive the shell, several terminals writing at once, and a view
 * deleted in the middle of a flood.
 */
#include "terminal/Pty.h"
#include "terminal/TerminalView.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using quenmar::Pty;

namespace {

// Milliseconds; an upper limit for waits that normally end far sooner.
constexpr int kWait = 10000;

// Reads the state letter that follows the command name in /proc/<pid>/stat. The name may itself
// contain a parenthesis, hence the search from the right: in "123 (sh) Z" the last one is at 7 and
// the state at 9. A process that no longer exists yields an empty line and so false.
bool isZombie(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Signal 0 delivers nothing and just tests whether the pid exists. A zombie still exists, so this
// turns true once the child has been reaped, not merely killed.
bool gone(pid_t pid)
{
    return QTest::qWaitFor([&] { return ::kill(pid, 0) != 0; }, kWait);
}

// Notes what a Pty reports. bytesAtFinish freezes the amount of data at the moment of the exit,
// which shows whether output was delivered before it. The callbacks keep a pointer to this object,
// so it must not move after attach().
struct Recorder {
    std::string data;
    int finishedCount = 0;
    std::optional<int> status;
    std::size_t bytesAtFinish = 0;

    void attach(Pty& pty)
    {
        pty.onData = [this](std::string_view bytes) { data.append(bytes); };
        pty.onFinished = [this](std::optional<int> s) {
            ++finishedCount;
            status = s;
            bytesAtFinish = data.size();
        };
    }
};

struct OutputCase {
    const char* name;
    int bytes;
    // Hold the event loop until the child has ended, so its exit and all its
    // output are waiting at the same moment.
    bool holdUntilEnded;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.name;
}

class PtyOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(PtyOutput, DeliversAllOutputBeforeTheExitOnce)
{
    const OutputCase& c = GetParam();
    Pty pty;
    Recorder recorder;
    recorder.attach(pty);
    // The exit status 7 cannot be mistaken for a default of 0, and END marks the last bytes, which
    // a lost tail would take with it.
    const QString script = u"head -c %1 /dev/zero | tr '\\0' x; printf END; exit 7"_qs.arg(c.bytes);
    ASSERT_TRUE(pty.start({u"/bin/sh"_qs, {u"-c"_qs, script}, {u"PATH=/usr/bin:/bin"_qs}, {}, {}}, 24, 80));
    // This loop sleeps without handling events. The child can finish writing 300000 bytes, far
    // more than the kernel buffers for a terminal, only if they are read outside the event loop
    // meanwhile. It stays a zombie until somebody collects its status.
    if (c.holdUntilEnded) {
        QElapsedTimer waited;
        waited.start();
        while (!isZombie(pty.pid()) && waited.elapsed() < kWait)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(isZombie(pty.pid()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.finishedCount > 0; }, kWait));
    // The 3 is the length of END: 300000 bytes of x make 300003.
    EXPECT_EQ(recorder.bytesAtFinish, static_cast<std::size_t>(c.bytes) + 3);
    EXPECT_TRUE(recorder.data.ends_with("xxEND"));
    EXPECT_EQ(recorder.status, std::optional<int>(7));
    EXPECT_FALSE(pty.isRunning());
    // Gives a second exit report the time to show up before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(recorder.finishedCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Pty, PtyOutput,
                         ::testing::Values(OutputCase{"AllReadBeforeTheExitIsSeen", 300000, true},
                                           OutputCase{"MoreThanTheReaderHoldsAtOnce", 6000000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The shell ignores HUP and its background part inherits that, so it survives the end of the
// session leader and writes 0.3 s later. The exit must be reported without waiting for it, and the
// terminal must go on reading afterwards.
TEST(Pty, OutputOfProgramsLeftBehindStillArrivesAfterTheExit)
{
    Pty pty;
    Recorder recorder;
    recorder.attach(pty);
    ASSERT_TRUE(pty.start({u"/bin/sh"_qs, {u"-c"_qs, u"trap '' HUP; (sleep 0.3; printf late) & printf early; exit 0"_qs},
                           {u"PATH=/usr/bin:/bin"_qs}, {}, {}},
                          24, 80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.finishedCount > 0; }, kWait));
    EXPECT_EQ(recorder.data, "early");
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.data == "earlylate"; }, kWait)) << recorder.data;
    EXPECT_EQ(recorder.finishedCount, 1);
}

// Stands for the terminal's work on output: about 40 ms a MiB, a little
// slower than the screen parses a flood of short lines.
void workOn(std::string_view bytes)
{
    // Nanoseconds per byte: 1 MiB takes 1048576 * 40, about 42 ms. It spins instead of yielding,
    // so the event loop is as busy as it would be with real parsing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(40 * bytes.size());
    while (std::chrono::steady_clock::now() < until) {
    }
}

TEST(Pty, TerminalsFloodingAtOnceShareTheEventLoopFairlyAndLeaveItsTurnsShort)
{
    constexpr int kFloods = 6;
    std::vector<std::unique_ptr<Pty>> floods;
    std::vector<std::size_t> received(kFloods, 0);
    for (int i = 0; i < kFloods; ++i) {
        auto pty = std::make_unique<Pty>();
        // Each callback adds to its own slot. The vector has its final size before the first
        // callback is set, so the slots stay where they are.
        pty->onData = [&received, i](std::string_view bytes) {
            received[std::size_t(i)] += bytes.size();
            workOn(bytes);
        };
        ASSERT_TRUE(pty->start({u"/usr/bin/yes"_qs, {}, {u"PATH=/usr/bin:/bin"_qs}, {}, {}}, 24, 80));
        floods.push_back(std::move(pty));
    }
    // Let every terminal's share fill up before timing the turns.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::all_of(received, [](std::size_t bytes) { return bytes > 1024 * 1024; }); },
        kWait));
    // The counts start again here, so that the start-up phase does not blur the comparison of
    // shares.
    std::ranges::fill(received, 0);

    // A timer of no interval runs once each turn of the event loop: the gap
    // between two runs is what a typed key or a frame could wait.
    QTimer turn;
    QElapsedTimer sinceLast;
    qint64 longest = 0;
    // restart() returns the milliseconds since the previous run and starts over, so longest ends
    // up as the widest gap between two turns.
    QObject::connect(&turn, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceLast.restart());
    });
    sinceLast.start();
    turn.start(0);
    QTest::qWait(1500);
    turn.stop();

    // Before, one turn handed on a full share of every terminal: 6 MiB, a
    // quarter of a second of work.
    EXPECT_LT(longest, 100);
    // The lower limit of 4 MiB keeps short turns from being bought by hardly reading at all. At 40
    // ns a byte it is about 170 ms of work within the 1500 ms.
    const std::size_t total = std::accumulate(received.begin(), received.end(), std::size_t(0));
    EXPECT_GT(total, 4u * 1024 * 1024) << "the floods were held back";
    // Each terminal must get more than a third of an even share: of 36 MiB in total an even share
    // is 6 MiB, and the limit is 2 MiB.
    for (int i = 0; i < kFloods; ++i)
        EXPECT_GT(received[std::size_t(i)], total / (3 * kFloods)) << "terminal " << i << " starved";
}

TEST(Pty, OutputOfTerminalsStreamingAtOnceArrivesWholeAndInOrder)
{
    constexpr int kTerminals = 4;
    std::vector<std::unique_ptr<Pty>> ptys;
    std::vector<Recorder> recorders(kTerminals);
    for (int i = 0; i < kTerminals; ++i) {
        auto pty = std::make_unique<Pty>();
        recorders[std::size_t(i)].attach(*pty);
        // Each sequence starts at a different number, so output that reached the wrong terminal
        // would show up as a difference.
        ASSERT_TRUE(pty->start({u"/usr/bin/seq"_qs, {u"%1"_qs.arg(i + 1), u"400000"_qs}, {u"PATH=/usr/bin:/bin"_qs}, {}, {}},
                               24, 80));
        ptys.push_back(std::move(pty));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::all_of(recorders, [](const Recorder& r) { return r.finishedCount > 0; }); },
        kWait * 3));
    for (int i = 0; i < kTerminals; ++i) {
        std::string expected;
        // The terminal's line discipline turns each newline of seq into carriage return and
        // newline.
        for (int n = i + 1; n <= 400000; ++n)
            expected += std::to_string(n) + "\r\n";
        // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of
        // numbers.
        EXPECT_TRUE(recorders[std::size_t(i)].data == expected) << "terminal " << i << ": "
                                                                << recorders[std::size_t(i)].data.size() << " of "
                                                                << expected.size() << " bytes";
    }
}

TEST(Pty, DestroyingTheViewWhileTheChildWritesEndsBoth)
{
    auto* view = new quenmar::TerminalView;
    view->resize(400, 300);
    ASSERT_TRUE(view->startProcess(u"/usr/bin/yes"_qs, {}, {}, {}, {}));
    // Taken while the view still exists; afterwards the pid is the one handle left on the child.
    const pid_t pid = view->processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->bufferText().contains(u"y\ny"); }, kWait));
    QElapsedTimer timer;
    timer.start();
    // The child never stops writing by itself, so the destructor must end it and cannot wait for
    // the end of its output.
    delete view;
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(gone(pid));
    // Nothing left over reaches a view that no longer exists.
    QTest::qWait(50);
}

}  // namespace
