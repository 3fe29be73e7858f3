// The client's decisions: whether it may start the application, how long it
// waits, and that looking for a running instance leaves its lock alone.
#include "core/CommandLineClient.h"
#include "core/InstanceLock.h"
#include "support/BackgroundProcess.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct MarkerCase {
    const char* name;
    std::optional<std::string> profile;
    std::optional<std::chrono::seconds> quitAgo;  // no marker when absent
    bool blocks;
};

void PrintTo(const MarkerCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuitMarkerRule : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(QuitMarkerRule, DecidesWhetherTheClientMayStartTheApplication)
{
    quenmar::test::TempHome home;
    const auto now = std::chrono::system_clock::now();
    const fs::path folder = home.root() / "daten";
    fs::create_directories(folder);
    if (GetParam().quitAgo) {
        const auto at = std::chrono::duration<double>((now - *GetParam().quitAgo).time_since_epoch()).count();
        quenmar::test::writeFile(folder / "quit.marker", std::to_string(at));
    }
    EXPECT_EQ(quenmar::quitMarkerBlocksStart(GetParam().profile, folder, now), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuitMarkerRule,
    ::testing::Values(MarkerCase{"no_marker", std::nullopt, std::nullopt, false},
                      MarkerCase{"recent_quit", std::nullopt, 60s, true},
                      MarkerCase{"named_profile_recent_quit", "arbeit", 599s, true},
                      MarkerCase{"quit_long_ago", std::nullopt, 601s, false},
                      MarkerCase{"temporary_profile_ignores_it", "tmp", 60s, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineClient, LaunchCommandCarriesTheProfile)
{
    EXPECT_EQ(quenmar::launchCommand("/opt/q/quenmar", std::nullopt), std::vector<std::string>{"/opt/q/quenmar"});
    EXPECT_EQ(quenmar::launchCommand("/opt/q/quenmar", "arbeit"),
              (std::vector<std::string>{"/opt/q/quenmar", "--profile", "arbeit"}));
}

TEST(CommandLineClient, WaitingGivesUpAfterThirtySecondsOfRetries)
{
    quenmar::test::TempHome home;
    quenmar::test::ManualClock clock;
    int attempts = 0;
    const auto last = quenmar::waitForApplication(
        std::nullopt, quenmar::ControlRequest{{"ls"}, "/", std::nullopt}, (home.root() / "niemand.sock").string(),
        clock, [&](std::chrono::milliseconds interval) {
            EXPECT_EQ(interval, 250ms);
            ++attempts;
            clock.advance(interval);
        });
    ASSERT_TRUE(last);
    EXPECT_FALSE(*last);
    EXPECT_EQ(attempts, 120);
}

TEST(CommandLineClient, AnAnswerEndsTheWaitAtOnce)
{
    quenmar::test::ManualClock clock;
    const auto last = quenmar::waitForApplication(quenmar::ControlResponse::ok("da"), quenmar::ControlRequest{{"ls"}, "/"},
                                                  "/nirgends.sock", clock, [](auto) { FAIL() << "slept"; });
    ASSERT_TRUE(last && *last);
    EXPECT_EQ((*last)->standardOutput, "da\n");
}

TEST(CommandLineClient, SocketErrorsAreReported)
{
    const std::string tooLong = "/tmp/" + std::string(120, 'x');
    const auto reply = quenmar::sendControlRequest(quenmar::ControlRequest{{"ls"}, "/"}, tooLong, 1s);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "Socket-Pfad zu lang: " + tooLong);
}

// A child of this test program holds the profile's lock, as a running
// instance would.
TEST(RunningInstance, IsFoundWithoutTakingItsLock)
{
    quenmar::test::TempHome home;
    const fs::path folder = home.root() / "daten";
    fs::create_directories(folder);
    EXPECT_EQ(quenmar::findRunningInstance(folder), std::nullopt);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        (void)quenmar::acquireInstanceLock(folder);
        (void)!::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(quenmar::findRunningInstance(folder), holder);
    EXPECT_EQ(quenmar::acquireInstanceLock(folder).runningInstance, holder) << "the look took the lock";

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(quenmar::findRunningInstance(folder), std::nullopt);
}

std::optional<int> lockHolder(const fs::path& folder)
{
    std::error_code error;
    if (!fs::exists(folder / "quenmar.lock", error))
        return std::nullopt;
    const std::string text = quenmar::test::readFile(folder / "quenmar.lock");
    int pid = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), pid).ec != std::errc() || pid <= 0)
        return std::nullopt;
    return pid;
}

TEST(CommandLineClient, StartsTheApplicationWhenNothingRuns)
{
    quenmar::test::TempHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string quenmar = (quenmar::test::binaryFolder() / "quenmar").string();
    auto client = quenmar::test::runChild({quenmar, "ls"}, 1500ms, /*keepRunning=*/true);

    std::optional<int> instance;
    EXPECT_TRUE(quenmar::test::waitUntil(
        [&] { return (instance = lockHolder(home.dataFolder())) && !quenmar::test::hasEnded(*instance); }, 20s));
    if (instance) {
        // Not our child: ended by its pid and watched until it is gone.
        std::error_code error;
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*instance) + "/exe", error).string(), quenmar);
        ::kill(*instance, SIGKILL);
        quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(*instance); }, 10s);
    }
    if (!client.exitStatus) {
        ::kill(client.pid, SIGKILL);
        ::waitpid(client.pid, nullptr, 0);
    }
    EXPECT_NE(client.output.find("quenmar: starte Quenmar …"), std::string::npos) << client.output;
}

}  // namespace
