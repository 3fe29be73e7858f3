#include "core/InstanceLock.h"

#include "LockHolderProcess.h"
#include "support/BackgroundProcess.h"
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
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using quenmar::acquireInstanceLock;
using quenmar::InstanceLock;
using quenmar::test::readFile;
using quenmar::test::LockHolderProcess;
using quenmar::test::runChild;
using quenmar::test::TempHome;
using quenmar::test::waitUntil;
using quenmar::test::writeFile;
using namespace std::chrono_literals;

namespace {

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

// Whether `pid` holds a flock on `file`, as the kernel lists it. The test
// must not try the lock itself: that would take it from the holder for a
// moment.
bool holdsFlock(int pid, const fs::path& file)
{
    struct stat info {};
    if (stat(file.c_str(), &info) != 0)
        return false;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, owner, where;
        fields >> number >> kind >> mode >> access >> owner >> where;
        if (kind == "FLOCK" && owner == std::to_string(pid) && where.ends_with(":" + std::to_string(info.st_ino)))
            return true;
    }
    return false;
}

class InstanceLockTest : public ::testing::Test {
protected:
    fs::path folder() const { return m_home.dataFolder(); }
    // Where copies of the program and of strangers are put.
    fs::path programs() const { return m_home.root() / "programme"; }
    void SetUp() override { fs::create_directories(folder()); }
    TempHome m_home;
};

TEST_F(InstanceLockTest, ACopyInAnotherFolderLearnsTheHoldersPid)
{
    LockHolderProcess first(programs() / "a/quenmar", folder());
    ASSERT_EQ(first.answer(), "frei");
    const fs::path lock = folder() / "quenmar.lock";
    EXPECT_EQ(readFile(lock), std::to_string(first.pid()) + "\n");
    struct stat info {};
    ASSERT_EQ(stat(lock.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An update or a second build is the same program, wherever it lies.
    LockHolderProcess copy(programs() / "b/quenmar", folder());
    EXPECT_EQ(copy.answer(), "läuft " + std::to_string(first.pid()));
    copy.release();
    EXPECT_EQ(readFile(lock), std::to_string(first.pid()) + "\n");

    // Once the first has ended the lock is free again, and the file names the new holder.
    first.release();
    LockHolderProcess third(programs() / "b/quenmar", folder());
    EXPECT_EQ(third.answer(), "frei");
    EXPECT_EQ(readFile(lock), std::to_string(third.pid()) + "\n");
}

TEST_F(InstanceLockTest, ProfilesLockSeparately)
{
    const fs::path other = folder() / "profiles/work";
    fs::create_directories(other);
    LockHolderProcess first(programs() / "quenmar", folder());
    LockHolderProcess second(programs() / "quenmar", other);
    EXPECT_EQ(first.answer(), "frei");
    EXPECT_EQ(second.answer(), "frei");
}

TEST_F(InstanceLockTest, HolderThatIsNoRunningInstanceIsIgnored)
{
    LockHolderProcess holder(programs() / "quenmar", folder());
    ASSERT_EQ(holder.answer(), "frei");
    const fs::path lock = folder() / "quenmar.lock";

    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    // Running programs of other names, each on a lock of its own.
    fs::create_directories(folder() / "x");
    fs::create_directories(folder() / "y");
    LockHolderProcess foreign(programs() / "fremd", folder() / "x");
    LockHolderProcess lookalike(programs() / "quenmar-alt", folder() / "y");
    ASSERT_EQ(foreign.answer(), "frei");
    ASSERT_EQ(lookalike.answer(), "frei");

    for (const std::string& content :
         std::vector<std::string>{std::to_string(dead) + "\n", std::to_string(foreign.pid()) + "\n",
                                  std::to_string(lookalike.pid()), "", "abc", "0\n", "-5"}) {
        writeFile(lock, content);
        const InstanceLock outcome = askFromOtherProcess(folder());
        EXPECT_EQ(outcome.runningInstance, std::nullopt) << content;
        EXPECT_TRUE(outcome.heldByStranger) << content;
    }
}

// Taking the lock and writing the pid into it are two steps. A second
// start, or the client, that looks in between learns the holder's pid all
// the same, whether the file was new or still names the last holder, long
// dead; taking the holder for a stranger there let two instances run.
TEST_F(InstanceLockTest, ALookWhileTheHolderIsNamingItselfFindsTheHolder)
{
    const fs::path lock = folder() / "quenmar.lock";
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    const std::vector<std::pair<std::string, std::function<std::optional<int>()>>> readers{
        {"second start", [&] { return askFromOtherProcess(folder()).runningInstance; }},
        {"client", [&] { return quenmar::findRunningInstance(folder()).value_or(std::nullopt); }},
    };
    const std::vector<std::pair<std::string, std::optional<std::string>>> before{
        {"no file yet", std::nullopt},
        {"the last holder's pid", std::to_string(dead) + "\n"},
    };
    for (const auto& [file, content] : before) {
        for (const auto& [reader, look] : readers) {
            fs::remove(lock);
            if (content)
                writeFile(lock, *content);
            setenv("QUENMAR_TEST_LOCK_WRITE_DELAY_MS", "400", 1);
            LockHolderProcess holder(programs() / "quenmar", folder());
            ASSERT_TRUE(waitUntil([&] { return holdsFlock(holder.pid(), lock); }, 5s));
            unsetenv("QUENMAR_TEST_LOCK_WRITE_DELAY_MS");
            // The holder has the lock and has not written its pid yet.
            EXPECT_EQ(look(), holder.pid()) << reader << ", " << file;
            EXPECT_EQ(holder.answer(), "frei");
        }
    }
}

TEST(InstanceLockName, OnlyTheProgramsFileNameCounts)
{
    const std::vector<std::pair<std::string, bool>> cases{
        {"/usr/bin/quenmar", true},
        {"/home/a/build/bin/quenmar", true},
        {"/opt/quenmar/quenmar (deleted)", true},
        {"quenmar", true},
        {"/usr/bin/quenmar-alt", false},
        {"/opt/quenmar/bin/sleep", false},
        {"/usr/bin/quenmar.old (deleted)", false},
        {"/usr/bin/quenmar (deleted) (deleted)", false},
        {"", false},
    };
    for (const auto& [target, own] : cases)
        EXPECT_EQ(InstanceLock::isOwnExecutable(target), own) << target;
}

TEST_F(InstanceLockTest, ChildProgramsDoNotInheritTheLock)
{
    ASSERT_FALSE(acquireInstanceLock(folder()).heldByStranger);
    const auto listing = runChild({"/bin/sh", "-c", "ls -l /proc/self/fd/"}, 5s);
    ASSERT_EQ(listing.exitStatus, 0) << listing.output;
    EXPECT_EQ(listing.output.find("quenmar.lock"), std::string::npos) << listing.output;
}

// Anything but a lockable regular file would let a second instance run on
// the same profile: the start ends with a reason that names the file, at
// once (a pipe does not hold it up), and the client does not take it for a
// free lock either.
TEST_F(InstanceLockTest, ALockFileThatIsNoFileStopsTheStart)
{
    const fs::path lock = folder() / "quenmar.lock";
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"folder", [&] { fs::create_directories(lock); }},
        {"pipe", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }},
        {"device", [&] { fs::create_symlink("/dev/null", lock); }},
        {"dangling link into a missing folder", [&] { fs::create_symlink(folder() / "weg/quenmar.lock", lock); }},
    };
    for (const auto& [kind, make] : cases) {
        fs::remove_all(lock);
        make();
        const InstanceLock outcome = acquireInstanceLock(folder());
        ASSERT_TRUE(outcome.error) << kind;
        EXPECT_NE(outcome.error->find("Die Sperrdatei " + lock.string()), std::string::npos) << *outcome.error;
        EXPECT_NE(outcome.error->find("Quenmar startet nicht"), std::string::npos) << *outcome.error;
        EXPECT_EQ(outcome.runningInstance, std::nullopt) << kind;
        if (kind != "dangling link into a missing folder")
            EXPECT_FALSE(quenmar::findRunningInstance(folder())) << kind;
    }
    // A data folder that is missing cannot hold the lock either.
    const InstanceLock missing = acquireInstanceLock(folder() / "missing");
    ASSERT_TRUE(missing.error);
    EXPECT_NE(missing.error->find((folder() / "missing" / "quenmar.lock").string() + " lässt sich nicht öffnen"),
              std::string::npos)
        << *missing.error;
}

}  // namespace
