// The palette's remote hosts through the application: the hosts it offers,
// and the tmux sessions of a real sshd on 127.0.0.1 as "@host:" lists them.
#include "app/AppDelegate.h"
#include "model/Settings.h"
#include "model/SSHConfig.h"
#include "model/SettingsDefaults.h"

#include "EventWait.h"
#include "support/Fixtures.h"
#include "support/QtPrint.h"
#include "support/RemoteHost.h"
#include "support/TempHome.h"

#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include <malloc.h>

#include <time.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace quenmar;
using namespace quenmar::test;

namespace {

QString q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

class PaletteRemote : public ::testing::Test {
protected:
    PaletteRemote() { fs::create_directories(home.dataFolder()); }

    AppDelegate& delegate()
    {
        if (!m_delegate) {
            m_delegate = std::make_unique<AppDelegate>();
            m_delegate->restoreWindows();
        }
        return *m_delegate;
    }
    PaletteWindow& palette() { return delegate().palette(); }
    QStringList labels() { return labelsOf(palette().items()); }
    static QStringList labelsOf(const QList<PaletteItem>& items)
    {
        QStringList labels;
        for (const PaletteItem& item : items)
            labels.append(item.label);
        return labels;
    }
    void type(const QString& text)
    {
        palette().field()->setText(text);
        palette().refresh();
    }

    TempHome home;
    SettingsDefaults settings{q(home.configHome() / "palette-remote-test.json")};
    SettingsDefaults::Redirect redirect{settings};

private:
    std::unique_ptr<AppDelegate> m_delegate;
};

TEST_F(PaletteRemote, RecentHostsComeFirstThenTheConfiguredOnesWithoutRepeats)
{
    writeFile(home.home() / ".ssh/config", "Host build-box web-*\nInclude config.d/*\nHost pi\n");
    writeFile(home.home() / ".ssh/config.d/10-lab", "Host lab pi build-box\n");
    Settings::setRemoteRecent({"pi", "old-box"});

    delegate().showPalette("@");

    // The files are read on the pool; the palette shows that it waits.
    EXPECT_EQ(labels(), QStringList{"lädt …"});
    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(10)));
    EXPECT_EQ(labels(), (QStringList{"pi", "old-box", "build-box", "lab"}));
}

// A FIFO among the included files once froze the window as "@" was typed.
TEST_F(PaletteRemote, AFifoAmongTheIncludedFilesIsLeftOut)
{
    writeFile(home.home() / ".ssh/config", "Host vorher\nInclude config.d/*\nHost nachher\n");
    fs::create_directories(home.home() / ".ssh/config.d");
    ASSERT_EQ(::mkfifo((home.home() / ".ssh/config.d/10-fifo").c_str(), 0600), 0);
    writeFile(home.home() / ".ssh/config.d/20-lab", "Host lab\n");

    delegate().showPalette("@");

    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(10)));
    EXPECT_EQ(labels(), (QStringList{"vorher", "lab", "nachher"}));
}

// The main thread's longest run between two turns of its event loop, in
// processor time: a timer notes the thread's time at every turn, so a
// machine busy with other work does not make a turn look long. A step the
// test itself runs counts as a turn of its own.
//
// Memory the heap takes fresh from the system costs a page fault a page, and
// in a virtual machine a fault can cost ten microseconds: ten thousand lines
// would then time the machine's faults, not the work. The heap is filled and
// kept once before the turns are timed.
class LongestTurn {
public:
    LongestTurn()
    {
        warmHeap();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_timer.start();
        m_last = threadTime();
    }
    template <class Step>
    void step(Step work)
    {
        turn();
        work();
        turn();
    }
    std::chrono::microseconds longest() const { return m_longest; }

private:
    static void warmHeap()
    {
        constexpr std::size_t kWarm = 64 * 1024 * 1024;
        constexpr std::size_t kBlock = 4096;
        ::mallopt(M_MMAP_THRESHOLD, int(kWarm));
        ::mallopt(M_TRIM_THRESHOLD, int(2 * kWarm));
        // Small blocks, as lines and their texts take them.
        std::vector<std::unique_ptr<char[]>> blocks(kWarm / kBlock);
        for (auto& block : blocks) {
            block = std::make_unique<char[]>(kBlock);
            std::memset(block.get(), 1, kBlock);
        }
    }
    static std::chrono::microseconds threadTime()
    {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                                      std::chrono::nanoseconds(now.tv_nsec));
    }
    void turn()
    {
        const auto now = threadTime();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    std::chrono::microseconds m_last{};
    std::chrono::microseconds m_longest{};
};

// 185,600 hosts in one included file took the window 34 s at "@", the hosts
// compared with each other on the main thread. The list is cut to its bound
// on the pool; the window keeps turning within a frame.
TEST_F(PaletteRemote, AMebibyteOfHostsAnswersWithinASecondAndTheWindowKeepsTurning)
{
    writeFile(home.home() / ".ssh/config", "Include w/*\n");
    writeFile(home.home() / ".ssh/w/hosts", sshHostLines(185'600));
    Settings::setRemoteRecent({"pi", "0001"});
    palette();
    // The window's first paint, whatever the hosts, is not what is timed.
    waitWithEvents([] { return false; }, std::chrono::milliseconds(300));

    LongestTurn turns;
    const auto began = std::chrono::steady_clock::now();
    turns.step([&] { delegate().showPalette("@"); });
    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(10)));
    const auto answered = std::chrono::steady_clock::now() - began;
    const QStringList offered = labels();
    // The last host kept and the first one cut.
    turns.step([&] { type("@07pq"); });
    const QStringList last = labels();
    turns.step([&] { type("@07ps"); });
    const QStringList beyond = labels();
    // Paints and whatever else the answer set off.
    waitWithEvents([] { return false; }, std::chrono::milliseconds(200));

    std::cout << "answered after " << std::chrono::duration_cast<std::chrono::milliseconds>(answered).count()
              << " ms, longest turn " << turns.longest().count() << " µs\n";
    EXPECT_LT(answered, std::chrono::seconds(1));
    EXPECT_LT(turns.longest(), std::chrono::microseconds(16'667));
    ASSERT_EQ(offered.size(), 1 + SSHConfigLimits::hosts);
    EXPECT_EQ(offered.mid(0, 3), (QStringList{"pi", "0001", "0000"}));
    EXPECT_EQ(last, QStringList{"07pq"});
    EXPECT_EQ(beyond, QStringList{});
}

class PaletteOnHost : public PaletteRemote {
protected:
    void SetUp() override
    {
        ASSERT_EQ(host.problem(), "");
        delegate().paletteCommands().sshProgram = q(host.ssh());
    }

    RemoteHost host{home.root() / "ssh"};
};

TEST_F(PaletteOnHost, TheHostsSessionsReplaceTheLoadingLineAndAreAskedOnce)
{
    for (const char* name : {"alpha", "beta"})
        ASSERT_EQ(host.tmux({"new-session", "-d", "-s", name, "sleep 60"}).exitStatus, 0);

    delegate().showPalette("@remote-test:");
    EXPECT_EQ(labels(), QStringList{"lädt …"});
    EXPECT_EQ(palette().items().first().sub, "tmux ls auf remote-test");
    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(60)));
    EXPECT_EQ(labels(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(palette().items().first().sub, "tmux-Session auf remote-test");

    // Typing on filters what came; ssh does not run again.
    type("@remote-test:al");
    EXPECT_EQ(labels(), (QStringList{"Neu: al", "alpha"}));
    type("@remote-test: ");
    EXPECT_EQ(labels(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(host.sshRuns(), 1);
}

TEST_F(PaletteOnHost, AHostThatDoesNotAnswerIsUnreachable)
{
    host.stop();
    delegate().showPalette("@remote-test:");
    ASSERT_TRUE(waitWithEvents([&] { return labels() != QStringList{"lädt …"}; }, std::chrono::seconds(60)));
    EXPECT_EQ(labels(), QStringList{"remote-test nicht erreichbar"});
    EXPECT_EQ(palette().items().first().sub, "„Neu: …“ versucht es trotzdem");
}

}  // namespace
