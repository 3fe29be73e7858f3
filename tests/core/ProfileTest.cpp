/*
 * Checks how a Profile gets its name, where its folders and settings lie, who may enter them and
 * how temporary profiles are cleared away. The name tests are plain calls. The others run on a
 * fixture that gives each test its own home and its own TMPDIR, because a temporary profile keeps
 * its data below TMPDIR. The pid given to a Profile becomes part of a temporary profile's folder
 * and settings names, and the clean-up tells leftovers of ended processes from those of running
 * ones by it.
 */
#include "core/Profile.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quenmar::Profile;
using quenmar::validProfileName;
using quenmar::test::readFile;
using quenmar::test::TempHome;
using quenmar::test::writeFile;

namespace {

// A home whose temporary folder is private to the test too.
class ProfileFolders : public ::testing::Test {
protected:
    ProfileFolders()
    {
        // Copied into a string because the setenv below may invalidate the pointer from getenv.
        // Unset and empty stay apart, so the destructor knows whether to restore a value or remove
        // the variable.
        const char* old = std::getenv("TMPDIR");
        m_oldTmp = old ? std::optional<std::string>(old) : std::nullopt;
        fs::create_directories(tmp());
        setenv("TMPDIR", tmp().c_str(), 1);
    }
    // The environment belongs to the whole process, so without this later tests would inherit a
    // TMPDIR that points into this test's home.
    ~ProfileFolders() override
    {
        if (m_oldTmp)
            setenv("TMPDIR", m_oldTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    fs::path tmp() const { return m_home.root() / "tmp"; }

    // The pid of a process that has already ended and been reaped.
    static int endedPid()
    {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(0);
        // An ended child keeps its pid as a zombie until it is waited for and would still seem to
        // exist. After this call the number belongs to no process until the kernel hands it out
        // again.
        waitpid(pid, nullptr, 0);
        return pid;
    }

    TempHome m_home;
    std::optional<std::string> m_oldTmp;
};

struct LaunchCase {
    std::string label;
    std::vector<std::string> arguments;
    // Null stands for an unset variable.
    const char* environment;
    std::optional<std::string> expected;
};

void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.label; }

class LaunchName : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchName, FollowsOptionThenEnvironment)
{
    const LaunchCase& c = GetParam();
    EXPECT_EQ(Profile::nameFromLaunch(c.arguments, c.environment), c.expected);
}

// The first --profile that has a value decides, even if the value is invalid: a/b with home in the
// environment gives no name, not home. An option at the very end has no value, so the environment
// is used. Blanks around a name are trimmed, but one inside, as in "ho me", makes it invalid. The
// search begins at index 0, as the last row shows by having no program path.
INSTANTIATE_TEST_SUITE_P(
    Precedence, LaunchName,
    ::testing::Values(
        LaunchCase{"option", {"/usr/bin/quenmar", "--profile", "work"}, nullptr, "work"},
        LaunchCase{"optionTrimmed", {"/usr/bin/quenmar", "--profile", " \twork \t"}, nullptr, "work"},
        LaunchCase{"optionBeatsEnvironment", {"q", "--profile", "work"}, "home", "work"},
        LaunchCase{"optionLastUsesEnvironment", {"q", "--profile"}, "home", "home"},
        LaunchCase{"invalidOptionIgnoresEnvironment", {"q", "--profile", "a/b"}, "home", std::nullopt},
        LaunchCase{"firstOptionDecides", {"q", "--profile", "one", "--profile", "two"}, nullptr, "one"},
        LaunchCase{"environmentOnly", {"q"}, " home ", "home"},
        LaunchCase{"invalidEnvironment", {"q"}, "ho me", std::nullopt},
        LaunchCase{"nothing", {"q"}, nullptr, std::nullopt},
        LaunchCase{"programPathCounts", {"--profile", "work"}, nullptr, "work"}),
    [](const auto& info) { return info.param.label; });

TEST(ProfileName, AcceptsOnlyTheNameCharacters)
{
    EXPECT_EQ(validProfileName("a-b_c.9Z"), "a-b_c.9Z");
    // A valid name becomes a folder below profiles, so a slash or the steps "." and ".." would
    // lead elsewhere. Three dots are a plain file name and pass.
    for (const char* bad : {"", " \t ", "a b", "a/b", "ä", "a\nb", ".", "..", " .. "})
        EXPECT_EQ(validProfileName(bad), std::nullopt) << '"' << bad << '"';
    EXPECT_EQ(validProfileName("..."), "...");
}

TEST_F(ProfileFolders, FoldersAndSuitesOfEachKind)
{
    // The pid shows up only in the names of the temporary profile. The match with tmp is
    // case-sensitive, so Tmp is an ordinary named profile.
    const Profile standard(std::nullopt, 4242), work("work", 4242), temporary("tmp", 4242), capital("Tmp", 4242);
    const fs::path base = m_home.dataHome() / "de.ostrel.quenmar";
    EXPECT_EQ(standard.dataFolder(), base);
    EXPECT_EQ(standard.defaultsSuiteName(), std::nullopt);
    EXPECT_EQ(standard.settingsFile(), m_home.configHome() / "de.ostrel.quenmar/de.ostrel.quenmar.json");
    EXPECT_EQ(work.dataFolder(), base / "profiles/work");
    EXPECT_EQ(work.defaultsSuiteName(), "de.ostrel.quenmar.profile.work");
    EXPECT_EQ(temporary.dataFolder(), tmp() / "quenmar-tmp-4242");
    EXPECT_EQ(temporary.defaultsSuiteName(), "de.ostrel.quenmar.profile.tmp-4242");
    EXPECT_FALSE(capital.isTemporary());
    EXPECT_EQ(capital.dataFolder(), base / "profiles/Tmp");
}

TEST_F(ProfileFolders, NewDataFoldersAreOwnerOnly)
{
    const Profile work("work", 4242);
    ASSERT_TRUE(work.createDataFolder().has_value());
    struct stat info {};
    ASSERT_EQ(stat(work.dataFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // An existing folder keeps what its owner chose.
    chmod(work.dataFolder().c_str(), 0750);
    ASSERT_TRUE(work.createDataFolder().has_value());
    ASSERT_EQ(stat(work.dataFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
}

TEST_F(ProfileFolders, TemporaryFolderIsPrivateAndRefusedWhenNotOurs)
{
    const Profile temporary("tmp", 4242);
    ASSERT_TRUE(temporary.createDataFolder().has_value());
    struct stat info {};
    ASSERT_EQ(stat(temporary.dataFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(temporary.createDataFolder().has_value()) << "our own folder is used again";

    // A folder others can enter, and a link planted under the name, are refused.
    const Profile open("tmp", 4243);
    fs::create_directories(open.dataFolder());
    // Set with chmod because the umask may take bits away from the mode create_directories asks
    // for.
    chmod(open.dataFolder().c_str(), 0777);
    const auto refused = open.createDataFolder();
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().message.find("quenmar-tmp-4243"), std::string::npos);

    const Profile linked("tmp", 4244);
    fs::create_directories(m_home.root() / "elsewhere");
    // The target is our own and closed to others, so the link itself is what has to cause the
    // refusal.
    chmod((m_home.root() / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(m_home.root() / "elsewhere", linked.dataFolder());
    EXPECT_FALSE(linked.createDataFolder().has_value());
}

TEST_F(ProfileFolders, NamedProfileFolderIsCreated)
{
    const Profile work("work", 1);
    ASSERT_TRUE(work.createDataFolder().has_value());
    EXPECT_TRUE(fs::is_directory(m_home.dataHome() / "de.ostrel.quenmar/profiles/work"));
}

TEST_F(ProfileFolders, CleanUpRemovesOnlyEndedProcessesAndNeverFollowsLinks)
{
    const int ended = endedPid();
    // The parent is a running process other than the one passed to the clean-up, so its leftovers
    // have to stay as well.
    const int alive = static_cast<int>(getppid());
    const int own = static_cast<int>(getpid());
    const fs::path settings = Profile::settingsFolder();
    auto suite = [&](const std::string& rest) { return settings / ("de.ostrel.quenmar.profile.tmp-" + rest + ".json"); };
    auto folder = [&](const std::string& rest) { return tmp() / ("quenmar-tmp-" + rest); };

    for (const std::string& rest : std::vector<std::string>{std::to_string(ended), std::to_string(alive), std::to_string(own), "abc", "-1"}) {
        writeFile(suite(rest), "{}");
        writeFile(folder(rest) / "sessions.json", "[]");
    }
    // Nothing follows the last dash here, so there is no pid to judge and the folder stays.
    fs::create_directories(folder(""));
    writeFile(settings / "de.ostrel.quenmar.profile.work.json", "{}");

    // A stale folder holding a link to precious data, and a stale name that
    // is itself a link: the data behind both stays.
    const fs::path precious = m_home.root() / "precious";
    writeFile(precious / "keep.txt", "keep");
    const int endedToo = endedPid();
    writeFile(folder(std::to_string(endedToo)) / "x", "");
    fs::create_directory_symlink(precious, folder(std::to_string(endedToo)) / "link");
    const int endedLink = endedPid();
    // Here the stale name is the link, and it is left in place. The real folder of endedToo goes,
    // together with the link inside it.
    fs::create_directory_symlink(precious, folder(std::to_string(endedLink)));

    Profile::cleanUpStaleTemporaryProfiles(own);

    EXPECT_FALSE(fs::exists(suite(std::to_string(ended))));
    EXPECT_FALSE(fs::exists(folder(std::to_string(ended))));
    EXPECT_FALSE(fs::exists(folder(std::to_string(endedToo))));
    for (const std::string& rest : std::vector<std::string>{std::to_string(alive), std::to_string(own), "abc", "-1"}) {
        EXPECT_TRUE(fs::exists(suite(rest))) << rest;
        EXPECT_TRUE(fs::exists(folder(rest) / "sessions.json")) << rest;
    }
    EXPECT_TRUE(fs::exists(folder("")));
    EXPECT_TRUE(fs::exists(settings / "de.ostrel.quenmar.profile.work.json"));
    EXPECT_EQ(readFile(precious / "keep.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(folder(std::to_string(endedLink))));
}

TEST_F(ProfileFolders, RemoveTemporaryDeletesSuiteAndFolder)
{
    const Profile temporary("tmp", 4242), work("work", 4242);
    ASSERT_TRUE(temporary.createDataFolder().has_value());
    ASSERT_TRUE(work.createDataFolder().has_value());
    writeFile(temporary.dataFolder() / "sessions.json", "[]");
    writeFile(temporary.settingsFile(), "{}");
    writeFile(work.settingsFile(), "{}");

    // On a named profile this call must change nothing, which the last two checks confirm.
    work.removeTemporary();
    temporary.removeTemporary();

    EXPECT_FALSE(fs::exists(temporary.dataFolder()));
    EXPECT_FALSE(fs::exists(temporary.settingsFile()));
    EXPECT_TRUE(fs::exists(work.dataFolder()));
    EXPECT_TRUE(fs::exists(work.settingsFile()));
}

}  // namespace
