#include "terminal/Pty.h"
#include "terminal/TerminalView.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

using quenmar::Pty;

namespace {

constexpr int kWait = 10000;

bool isZombie(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool gone(pid_t pid)
{
    return QTest::qWaitFor([&] { return ::kill(pid, 0) != 0; }, kWait);
}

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
    const QString script = u"head -c %1 /dev/zero | tr '\\0' x; printf END; exit 7"_qs.arg(c.bytes);
    ASSERT_TRUE(pty.start({u"/bin/sh"_qs, {u"-c"_qs, script}, {u"PATH=/usr/bin:/bin"_qs}, {}, {}}, 24, 80));
    if (c.holdUntilEnded) {
        QElapsedTimer waited;
        waited.start();
        while (!isZombie(pty.pid()) && waited.elapsed() < kWait)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(isZombie(pty.pid()));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.finishedCount > 0; }, kWait));
    EXPECT_EQ(recorder.bytesAtFinish, static_cast<std::size_t>(c.bytes) + 3);
    EXPECT_TRUE(recorder.data.ends_with("xxEND"));
    EXPECT_EQ(recorder.status, std::optional<int>(7));
    EXPECT_FALSE(pty.isRunning());
    QTest::qWait(50);
    EXPECT_EQ(recorder.finishedCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Pty, PtyOutput,
                         ::testing::Values(OutputCase{"AllReadBeforeTheExitIsSeen", 300000, true},
                                           OutputCase{"MoreThanTheReaderHoldsAtOnce", 6000000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST(Pty, DestroyingTheViewWhileTheChildWritesEndsBoth)
{
    auto* view = new quenmar::TerminalView;
    view->resize(400, 300);
    ASSERT_TRUE(view->startProcess(u"/usr/bin/yes"_qs, {}, {}, {}, {}));
    const pid_t pid = view->processId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->bufferText().contains(u"y\ny"); }, kWait));
    QElapsedTimer timer;
    timer.start();
    delete view;
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(gone(pid));
    // Nothing left over reaches a view that no longer exists.
    QTest::qWait(50);
}

}  // namespace
