#include "core/InstanceLock.h"

#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quenmar::acquireInstanceLock;
using quenmar::InstanceLock;
using quenmar::test::readFile;
using quenmar::test::runChild;
using quenmar::test::TempHome;
using quenmar::test::writeFile;
using namespace std::chrono_literals;

namespace {

// Another process of this program that takes the lock and keeps it until
// `release` is called.
class Holder {
public:
    explicit Holder(const fs::path& folder)
    {
        int ready[2], hold[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(hold), 0);
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(hold[1]);
            const InstanceLock outcome = acquireInstanceLock(folder);
            const char answer = outcome.runningInstance || outcome.heldByStranger ? 'n' : 'y';
            (void)!write(ready[1], &answer, 1);
            char byte;
            (void)!read(hold[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(hold[0]);
        m_hold = hold[1];
        char answer = 0;
        EXPECT_EQ(read(ready[0], &answer, 1), 1);
        close(ready[0]);
        m_holds = answer == 'y';
    }
    ~Holder() { release(); }

    void release()
    {
        if (m_hold < 0)
            return;
        close(m_hold);
        m_hold = -1;
        waitpid(m_pid, nullptr, 0);
    }
    int pid() const { return m_pid; }
    bool holds() const { return m_holds; }

private:
    pid_t m_pid = 0;
    int m_hold = -1;
    bool m_holds = false;
};

// What a fresh process of this program learns when it asks for the lock.
InstanceLock askFromOtherProcess(const fs::path& folder)
{
    int answer[2];
    EXPECT_EQ(pipe(answer), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(answer[0]);
        const InstanceLock outcome = acquireInstanceLock(folder);
        const int message[2] = {outcome.runningInstance.value_or(0), outcome.heldByStranger ? 1 : 0};
        (void)!write(answer[1], message, sizeof message);
        _exit(0);
    }
    close(answer[1]);
    int message[2] = {0, 0};
    EXPECT_EQ(read(answer[0], message, sizeof message), static_cast<ssize_t>(sizeof message));
    close(answer[0]);
    waitpid(pid, nullptr, 0);
    InstanceLock outcome;
    if (message[0] > 0)
        outcome.runningInstance = message[0];
    outcome.heldByStranger = message[1] == 1;
    return outcome;
}

class InstanceLockTest : public ::testing::Test {
protected:
    fs::path folder() const { return m_home.dataFolder(); }
    void SetUp() override { fs::create_directories(folder()); }
    TempHome m_home;
};

TEST_F(InstanceLockTest, SecondProcessLearnsTheHoldersPid)
{
    Holder first(folder());
    ASSERT_TRUE(first.holds());
    const fs::path lock = folder() / "quenmar.lock";
    EXPECT_EQ(readFile(lock), std::to_string(first.pid()) + "\n");
    struct stat info {};
    ASSERT_EQ(stat(lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const InstanceLock second = acquireInstanceLock(folder());
    EXPECT_EQ(second.runningInstance, first.pid());
    EXPECT_FALSE(second.heldByStranger);

    // Once the first has ended the lock is free again, and the file names the new holder.
    first.release();
    const InstanceLock third = acquireInstanceLock(folder());
    EXPECT_EQ(third.runningInstance, std::nullopt);
    EXPECT_FALSE(third.heldByStranger);
    EXPECT_EQ(readFile(lock), std::to_string(getpid()) + "\n");
    EXPECT_EQ(askFromOtherProcess(folder()).runningInstance, getpid());
}

TEST_F(InstanceLockTest, ProfilesLockSeparately)
{
    const fs::path other = folder() / "profiles/work";
    fs::create_directories(other);
    Holder first(folder());
    Holder second(other);
    EXPECT_TRUE(first.holds());
    EXPECT_TRUE(second.holds());
}

TEST_F(InstanceLockTest, HolderThatIsNoRunningInstanceIsIgnored)
{
    Holder holder(folder());
    ASSERT_TRUE(holder.holds());
    const fs::path lock = folder() / "quenmar.lock";

    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    const auto foreign = runChild({"/bin/sleep", "30"}, 0ms, true);
    // Until it has started `sleep`, the child still runs this program.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fs::read_symlink("/proc/" + std::to_string(foreign.pid) + "/exe") == fs::read_symlink("/proc/self/exe") &&
           std::chrono::steady_clock::now() < deadline)
        usleep(1000);

    for (const std::string& content : std::vector<std::string>{std::to_string(dead) + "\n", std::to_string(foreign.pid) + "\n", "", "abc", "0\n", "-5"}) {
        writeFile(lock, content);
        const InstanceLock outcome = askFromOtherProcess(folder());
        EXPECT_EQ(outcome.runningInstance, std::nullopt) << content;
        EXPECT_TRUE(outcome.heldByStranger) << content;
    }
    kill(foreign.pid, SIGKILL);
    waitpid(foreign.pid, nullptr, 0);
}

TEST_F(InstanceLockTest, ChildProgramsDoNotInheritTheLock)
{
    ASSERT_FALSE(acquireInstanceLock(folder()).heldByStranger);
    const auto listing = runChild({"/bin/sh", "-c", "ls -l /proc/self/fd/"}, 5s);
    ASSERT_EQ(listing.exitStatus, 0) << listing.output;
    EXPECT_EQ(listing.output.find("quenmar.lock"), std::string::npos) << listing.output;
}

TEST_F(InstanceLockTest, UnopenableFileLetsTheProcessRun)
{
    const InstanceLock outcome = acquireInstanceLock(folder() / "missing");
    EXPECT_EQ(outcome.runningInstance, std::nullopt);
    EXPECT_FALSE(outcome.heldByStranger);
}

}  // namespace
