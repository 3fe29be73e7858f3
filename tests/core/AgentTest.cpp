// Claude Code's status files: decoding, staleness, and generated names.
#include "core/Agent.h"
#include "core/ProcessStartTime.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using nlohmann::json;
using quenmar::Agent;
using quenmar::readAgentFile;

namespace {

// Wall-clock seconds with a fraction, the unit the tests also expect from processStartTime. Status
// files hold milliseconds, so callers multiply by 1000 before they write a time.
double secondsSince1970()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A child that waits until it is killed.
pid_t startWaitingChild()
{
    pid_t child = ::fork();
    // The child is a copy of the whole test process. It leaves through _exit, so it neither
    // flushes the inherited output buffers a second time nor runs the test program's exit
    // handlers.
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    return child;
}

// The waitpid matters as much as the signal: a killed child keeps its entry in the process table
// until it is waited for. Callers rely on the pid having no start time once this returns.
void killChild(pid_t child)
{
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(AgentRecord, DecodesTheRecordedStatusFile)
{
    auto agent = Agent::fromJson(json::parse(quenmar::test::fixture("claude/status-file.json")));
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->shortId, std::nullopt);
    EXPECT_EQ(agent->cwd, "/tmp/i5rec/proj");
    EXPECT_EQ(agent->kind, "interactive");
    // Times stay in the file's own milliseconds, held as a double; nothing is converted to seconds
    // on decoding.
    EXPECT_EQ(agent->startedAt, 1797396309416.0);
    EXPECT_EQ(agent->sessionId, "5d0c3a1e-7b2f-4e8a-9c6d-1f2e3a4b5c6d");
    EXPECT_EQ(agent->name, "proj-39");
    EXPECT_EQ(agent->status, "idle");
    EXPECT_EQ(agent->pid, 7103);
    EXPECT_EQ(agent->statusUpdatedAt, 1797396321127.0);
}

TEST(AgentRecord, MissingKeysTakeTheirDefaultsInOrder)
{
    Agent onlyId;
    onlyId.shortId = "bg7";
    onlyId.sessionId = "bg7";
    onlyId.name = "bg7";
    // A lone "id" also fills the session id and the name, so all three are equal.
    EXPECT_EQ(Agent::fromJson(json{{"id", "bg7"}}), onlyId);

    EXPECT_EQ(Agent::fromJson(json::object()), Agent{});
    // A null counts as missing and not as a value of the wrong kind. With no "id", the name falls
    // back to the session id.
    EXPECT_EQ(Agent::fromJson(json{{"sessionId", "s1"}, {"name", nullptr}})->name, "s1");
    // For the name, "id" goes before "sessionId".
    EXPECT_EQ(Agent::fromJson(json{{"id", "bg7"}, {"sessionId", "s1"}})->name, "bg7");
    // A whole number written as a float is accepted as a pid, while 1.5 in the next test is not.
    EXPECT_EQ(Agent::fromJson(json{{"pid", 12.0}})->pid, 12);
}

TEST(AgentRecord, OneValueOfTheWrongKindFailsTheWholeObject)
{
    // Unlike a missing key, a value of the wrong kind is not replaced by its default, even where
    // the field is optional. The last two entries are valid JSON but no objects.
    for (const json& object : {json{{"pid", "12708"}}, json{{"startedAt", "gestern"}}, json{{"name", 5}},
                               json{{"cwd", true}}, json{{"pid", 1.5}}, json{{"statusUpdatedAt", json::array()}},
                               json::array(), json("text")})
        EXPECT_EQ(Agent::fromJson(object), std::nullopt) << object.dump();
}

class AgentFiles : public ::testing::Test {
protected:
    std::string config() const { return (home.root() / "claude").string(); }
    void write(std::int64_t pid, const json& status)
    {
        // The file is placed with the library's own path function, so a changed folder layout
        // moves both together; the exact path is pinned in the trailing slash test.
        quenmar::test::writeFile(quenmar::agentStatusFilePath(pid, config()), status.dump());
    }

    quenmar::test::TempHome home;
};

TEST_F(AgentFiles, StaleWhenTheProcessStartedMoreThanASecondAfterTheFile)
{
    // In seconds, as the start times are; the file gets the same moment times 1000.
    const double fileTime = 1'700'000'000.0;
    write(4000, {{"sessionId", "s"}, {"startedAt", fileTime * 1000}});
    // The limit of one second is inclusive. A process started at 1'700'000'001.0 still matches the
    // file, one started at 1'700'000'001.001 must be a later process that was given the same pid.
    struct Case {
        double startedAfter;
        bool kept;
    } cases[] = {{-5.0, true}, {0.5, true}, {1.0, true}, {1.001, false}, {30.0, false}};
    for (auto c : cases) {
        // The start time is handed in, so no process 4000 has to exist and the limit can be tested
        // to the millisecond.
        auto start = [&](std::int64_t) { return std::optional(fileTime + c.startedAfter); };
        EXPECT_EQ(readAgentFile(4000, config(), start).has_value(), c.kept) << c.startedAfter;
    }
    // A process that has ended cannot be compared: the file counts.
    EXPECT_TRUE(readAgentFile(4000, config(), [](std::int64_t) { return std::optional<double>(); }));
}

TEST_F(AgentFiles, RunningProcessIsComparedWithTheRealStartTime)
{
    // Taken before the fork, so the child starts at or after this moment and, unless the machine
    // stalls, well within the allowed second.
    const double before = secondsSince1970();
    pid_t child = startWaitingChild();
    write(child, {{"sessionId", "s"}, {"startedAt", before * 1000}});
    EXPECT_TRUE(readAgentFile(child, config()));
    // Left by an earlier process of the same id.
    write(child, {{"sessionId", "s"}, {"startedAt", (before - 2) * 1000}});
    EXPECT_FALSE(readAgentFile(child, config()));
    // Without "startedAt" the file names 1970.
    write(child, {{"sessionId", "s"}});
    // A missing "startedAt" decodes as 0, and the child started far more than a second after that.
    EXPECT_FALSE(readAgentFile(child, config()));

    // Once the child is reaped there is no start time to compare with, so the very file refused a
    // moment ago is now accepted.
    killChild(child);
    auto ended = readAgentFile(child, config());
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->startedAt, 0);
}

TEST_F(AgentFiles, UnreadableOrUndecodableFilesGiveNoRecord)
{
    EXPECT_FALSE(readAgentFile(4001, config()));
    quenmar::test::writeFile(quenmar::agentStatusFilePath(4001, config()), "{\"pid\": 40");
    EXPECT_FALSE(readAgentFile(4001, config()));
    write(4001, {{"pid", "4001"}});
    EXPECT_FALSE(readAgentFile(4001, config()));
    // Ids no process can have read nothing, whatever lies on disk.
    for (std::int64_t pid : {std::int64_t{0}, std::int64_t{-3}, std::int64_t{1} << 33}) {
        // The file is well formed and the start time is unknown, which would normally keep the
        // record; so it is the pid itself that must be refused. 1 << 33 does not fit a 32-bit
        // pid_t and would become 0 if it were cut down.
        write(pid, {{"sessionId", "s"}});
        EXPECT_FALSE(readAgentFile(pid, config(), [](std::int64_t) { return std::optional<double>(); })) << pid;
    }
}

TEST_F(AgentFiles, ConfigFolderWithTrailingSlashReadsTheSameFile)
{
    write(4002, {{"sessionId", "s"}});
    // The path is joined as plain text and keeps both slashes; the file is still found, because
    // the system treats repeated slashes as one.
    EXPECT_EQ(quenmar::agentStatusFilePath(4002, config() + "/"), config() + "//sessions/4002.json");
    EXPECT_TRUE(readAgentFile(4002, config() + "/", [](std::int64_t) { return std::optional<double>(); }));
}

TEST_F(AgentFiles, ManyKeepTheOrderOfThePidsAndLeaveOutTheMissing)
{
    write(4003, {{"sessionId", "c"}});
    write(4005, {{"sessionId", "a"}});
    auto none = [](std::int64_t) { return std::optional<double>(); };
    // The result follows the order of the request, not the numeric one, and 4004, which has no
    // file, leaves no gap behind.
    auto agents = quenmar::readAgentFiles({4005, 4004, 4003}, config(), none);
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[0].sessionId, "a");
    EXPECT_EQ(agents[1].sessionId, "c");
    EXPECT_TRUE(quenmar::readAgentFiles({}, "/nonexistent", none).empty());
}

TEST(ProcessStartTime, OfANewChildLiesBetweenTheMomentsAroundItsStart)
{
    const double before = secondsSince1970();
    pid_t child = startWaitingChild();
    const double after = secondsSince1970();
    auto start = quenmar::processStartTime(child);
    killChild(child);
    ASSERT_TRUE(start);
    // The kernel counts in ticks of 10 ms.
    EXPECT_GE(*start, before - 0.02);
    // Two ticks of slack on either side absorb the rounding of the start time and of the boot time
    // it is counted from.
    EXPECT_LE(*start, after + 0.02);
    EXPECT_FALSE(quenmar::processStartTime(child));
}

TEST(GeneratedSessionName, IsTheFolderNameAndTwoLowerCaseHexDigits)
{
    struct Case {
        const char* name;
        const char* folder;
        bool generated;
    } cases[] = {
        {"shop-3f", "/Users/me/shop", true},   {"shop-00", "/Users/me/shop/", true},
        {"shop-3F", "/Users/me/shop", false},  {"shop-3f1", "/Users/me/shop", false},
        {"shop-", "/Users/me/shop", false},    {"shop-zz", "/Users/me/shop", false},
        {"shop3f", "/Users/me/shop", false},   {"myshop-3f", "/Users/me/shop", false},
        {"my shop-a1", "/x/my shop", true},    {"shop-3f", "", false},
        {"läden-9a", "/home/läden", true},     {"shop-3f", "/Users/me/shop.git", false},
    };
    // The folder's last component has to match whole: a trailing slash is ignored, but "myshop"
    // does not match "shop", and "shop.git" is not shortened to "shop". An empty folder matches no
    // name.
    for (auto c : cases)
        EXPECT_EQ(quenmar::isGeneratedSessionName(c.name, c.folder), c.generated) << c.name << " in " << c.folder;
}

}  // namespace
