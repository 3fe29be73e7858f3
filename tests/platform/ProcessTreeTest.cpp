/*
 * Builds small families of real processes and checks two things on them: that killProcessTree ends
 * the descendants and spares the root, and that the lookups for children, parent, path, folder,
 * arguments and start time agree with how a process was started. Starting and ending take their
 * own time, so the tests poll with waitUntil before they compare. BackgroundProcess and
 * ForkedFamily own the processes they start.
 */
#include "platform/ProcessInfo.h"
#include "platform/ProcessTree.h"
#include "support/BackgroundProcess.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

using namespace quenmar;
using quenmar::test::BackgroundProcess;
using quenmar::test::hasEnded;
using quenmar::test::waitUntil;

namespace {

// A file that does not exist yet gives an empty list, and reading stops at the first thing that is
// no number, so this can be polled while the scripts still write.
std::vector<int> readPids(const std::filesystem::path& file)
{
    std::vector<int> pids;
    std::ifstream in(file);
    for (int pid; in >> pid;)
        pids.push_back(pid);
    return pids;
}

TEST(ProcessTree, KillsThreeGenerationsAndSparesTheRoot)
{
    quenmar::test::TempHome home;
    // Each level notes its descendant's id and waits; the root outlives its
    // child so that it can be seen to survive.
    quenmar::test::writeFile(home.root() / "level.sh",
                             "if [ \"$1\" -gt 0 ]; then /bin/sh ./level.sh $(($1 - 1)) & else sleep 30 & fi\n"
                             "echo $! >> pids\n"
                             "wait\n"
                             "[ \"$1\" = 2 ] && exec sleep 30\n");
    BackgroundProcess root({"/bin/sh", "./level.sh", "2"}, {.folder = home.root(), .input = {}, .captureOutput = false});
    // Level 2 starts level 1, that starts level 0, and that starts the sleep: three noted ids,
    // none of them the root's.
    ASSERT_TRUE(waitUntil([&] { return readPids(home.root() / "pids").size() == 3; }));
    const std::vector<int> descendants = readPids(home.root() / "pids");
    // An id is known from the fork on, while the process still runs the shell's program; this
    // waits until the exec has happened.
    ASSERT_TRUE(waitUntil([&] { return processExecutablePath(descendants.back()).value_or("").endsWith("sleep"); }));

    killProcessTree(root.pid());

    EXPECT_TRUE(waitUntil([&] { return std::ranges::all_of(descendants, hasEnded); }));
    EXPECT_FALSE(hasEnded(root.pid()));
}

// A process with many children that only wait, forked without exec so that
// building it stays quick on a busy machine.
class ForkedFamily {
public:
    explicit ForkedFamily(int children)
    {
        // The new process becomes the root and does not leave this constructor: it loops in pause,
        // and so do its children.
        m_root = ::fork();
        // Parent and child both set the group, so it exists whichever of them runs first. The
        // children forked below inherit it.
        if (m_root == 0) {
            ::setpgid(0, 0);
            for (int i = 0; i < children; ++i) {
                if (::fork() == 0) {
                    for (;;)
                        ::pause();
                }
            }
            // pause returns after a handled signal, hence the loop around it.
            for (;;)
                ::pause();
        }
        ::setpgid(m_root, m_root);
    }
    // The negative id addresses the whole group, which also ends the children that a test left
    // alive. Only the root is this process's child, so only the root is waited for.
    ~ForkedFamily()
    {
        ::kill(-m_root, SIGKILL);
        ::waitpid(m_root, nullptr, 0);
    }
    int root() const { return m_root; }

private:
    // The root's process id and at the same time the id of its group.
    pid_t m_root;
};

TEST(ProcessTree, ReachesAtMost256ChildrenOfAProcess)
{
    ForkedFamily family(300);
    // Three hundred forks and their ends take a while on a busy machine.
    ASSERT_TRUE(waitUntil([&] { return childPids(family.root()).size() == 300; }, std::chrono::seconds(60)));
    // Noted before the kill, so that the count covers the same 300 processes afterwards.
    const QList<int> children = childPids(family.root());

    killProcessTree(family.root());

    const auto ended = [&] { return std::ranges::count_if(children, hasEnded); };
    EXPECT_TRUE(waitUntil([&] { return ended() == 256; }, std::chrono::seconds(60)));
    // Counted once more, so that a 257th end is noticed; 44 of the 300 are left to the destructor.
    EXPECT_EQ(ended(), 256);
    EXPECT_FALSE(hasEnded(family.root()));
}

TEST(ProcessInfo, DescribesARunningProcess)
{
    quenmar::test::TempHome home;
    ::setenv("QUENMAR_PROBE", "visible", 1);
    // The child gets its copy of the environment at the start, so the variable can be removed
    // right after. The last argument has a blank in it to show that arguments are kept apart by
    // NUL bytes.
    BackgroundProcess process({"/bin/sh", "-c", "sleep 30 & sleep 30 & wait", "with space"},
                              {.folder = home.home(), .input = {}, .captureOutput = false});
    ::unsetenv("QUENMAR_PROBE");
    const double startedNear = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

    ASSERT_TRUE(waitUntil([&] { return childPids(process.pid()).size() == 2; }));
    for (const int child : childPids(process.pid())) {
        EXPECT_TRUE(childPids(child).isEmpty());
        EXPECT_EQ(parentPid(child), process.pid());
    }
    EXPECT_EQ(parentPid(process.pid()), ::getpid());

    // /bin/sh is often a link, and the running process reports the file behind it.
    EXPECT_EQ(processExecutablePath(process.pid()),
              QString::fromStdString(std::filesystem::canonical("/bin/sh").string()));
    EXPECT_EQ(processWorkingDirectory(process.pid()),
              QString::fromStdString(std::filesystem::canonical(home.home()).string()));

    const std::optional<QByteArray> block = processArgumentBlock(process.pid());
    ASSERT_TRUE(block);
    // The length is given because a QByteArray made from a plain literal would end at the first
    // NUL.
    EXPECT_TRUE(block->startsWith(QByteArray("/bin/sh\0-c\0sleep 30 & sleep 30 & wait\0with space\0", 46)));
    // The environment follows the arguments in the same block. The NUL on each side makes sure
    // that a whole entry matches.
    EXPECT_TRUE(block->contains(QByteArray("\0QUENMAR_PROBE=visible\0", 23)));

    const std::optional<double> started = processStartTime(process.pid());
    ASSERT_TRUE(started);
    // Both are seconds since 1970; two seconds allow for coarse clock ticks and a slow start.
    EXPECT_NEAR(*started, startedNear, 2.0);
}

TEST(ProcessInfo, AProcessThatHasGoneHasNothing)
{
    int gone = 0;
    {
        BackgroundProcess process({"/bin/true"});
        gone = process.pid();
    }
    // An id whose process has ended, and two numbers that name no single process.
    for (const int pid : {gone, 0, -1}) {
        EXPECT_TRUE(childPids(pid).isEmpty()) << pid;
        EXPECT_FALSE(processExecutablePath(pid)) << pid;
        EXPECT_FALSE(processArgumentBlock(pid)) << pid;
        EXPECT_FALSE(processWorkingDirectory(pid)) << pid;
        EXPECT_FALSE(processStartTime(pid)) << pid;
        EXPECT_FALSE(parentPid(pid)) << pid;
    }
}

// The command name sits in brackets and may itself hold ") 9 9 ": only the
// last bracket ends it.
TEST(ProcessInfo, ParentOfAProcessWithBracketsInItsName)
{
    quenmar::test::TempHome home;
    // Ending the name at its first bracket would make the first 7 the state and the second 7 the
    // parent.
    const auto program = home.root() / "x) 7 7 (y";
    std::filesystem::copy_file("/bin/sleep", program);
    BackgroundProcess process({program.string(), "30"});
    // Until the exec the child still carries the name of the program that started it.
    ASSERT_TRUE(waitUntil([&] { return processExecutablePath(process.pid()) == QString::fromStdString(program.string()); }));
    EXPECT_EQ(parentPid(process.pid()), ::getpid());
}

}  // namespace
