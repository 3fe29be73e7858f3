// The built executable: its modes, and that the client side never loads Qt.
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

using namespace std::chrono_literals;
using quenmar::test::runChild;

namespace {

// The path as text, because runChild takes the command as a list of words.
std::string executable()
{
    return (quenmar::test::binaryFolder() / "quenmar").string();
}

TEST(Executable, LinksNoQtLibrary)
{
    // ldd also lists what the linked libraries need in turn, so Qt would show up even if it came
    // in indirectly. Finding libc.so first proves that the output is a real listing and that the
    // missing "Qt" is not just the result of empty output.
    auto result = runChild({"/usr/bin/ldd", executable()}, 10s);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("libc.so"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Qt"), std::string::npos) << result.output;
}

TEST(Executable, ApplicationLibraryCarriesQt)
{
    // The counterpart of the test above: Qt belongs in this library, which the executable must not
    // link.
    auto library = (quenmar::test::binaryFolder() / "libquenmar-app.so").string();
    auto result = runChild({"/usr/bin/ldd", library}, 10s);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("libQt6Widgets"), std::string::npos) << result.output;
}

struct ClientCase {
    std::vector<std::string> arguments;
};

void PrintTo(const ClientCase& c, std::ostream* out)
{
    for (const auto& a : c.arguments)
        *out << a << ' ';
}

quenmar::test::ChildResult runWith(const ClientCase& c)
{
    // The first word is the program itself, and the words of the case follow as its arguments.
    std::vector<std::string> argv{executable()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    return runChild(argv, 10s);
}

class HelpWords : public ::testing::TestWithParam<ClientCase> {};

TEST_P(HelpWords, PrintTheHelpWithoutTheApplication)
{
    quenmar::test::TempHome home;
    auto result = runWith(GetParam());
    EXPECT_EQ(result.exitStatus, 0);
    // The whole output is compared, so an extra warning would fail the test too. The program ends
    // the text with one more newline than the fixture holds.
    EXPECT_EQ(result.output, quenmar::test::fixture("control/help.txt") + "\n");
}

INSTANTIATE_TEST_SUITE_P(Words, HelpWords,
                         ::testing::Values(ClientCase{{"help"}}, ClientCase{{"-h"}}, ClientCase{{"--help"}}));

class ExtensionHostStandIn : public ::testing::TestWithParam<ClientCase> {};

TEST_P(ExtensionHostStandIn, ExitsAtOnce)
{
    quenmar::test::TempHome home;
    auto result = runWith(GetParam());
    // An empty status means that the program did not end by itself within the time limit. This has
    // to be ruled out before the value is read.
    ASSERT_TRUE(result.exitStatus.has_value());
    EXPECT_NE(*result.exitStatus, 0);
}

// "ext-host" without exactly one folder is a client command word.
INSTANTIATE_TEST_SUITE_P(Words, ExtensionHostStandIn,
                         ::testing::Values(ClientCase{{"ext-host"}}, ClientCase{{"ext-host", "a", "b"}}));

// The shell is needed only for the redirection. The word after the script becomes $0, so the path
// needs no quoting inside the script, and exec replaces the shell so that the status is the host's
// own.
TEST(Executable, ExtHostWithOneFolderRunsTheHost)
{
    // With its input at an end at once, the host ends with status 0.
    auto result = runChild({"/bin/sh", "-c", "exec \"$0\" ext-host /tmp </dev/null", executable()}, 10s);
    ASSERT_TRUE(result.exitStatus.has_value());
    EXPECT_EQ(*result.exitStatus, 0) << result.output;
}

TEST(Executable, StartOptionsStartTheDesktopApplication)
{
    quenmar::test::TempHome home;
    // The child inherits this variable and so needs no display. It stays set in the test process
    // afterwards.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Here success is an empty status: the program is still running after 1500 ms. With
    // keepRunning the child is left alive, so the test itself must end it and collect it with
    // waitpid.
    auto result = runChild({executable(), "--profile", "ls"}, 1500ms, /*keepRunning=*/true);
    EXPECT_FALSE(result.exitStatus.has_value()) << "exited early: " << result.output;
    kill(result.pid, SIGKILL);
    waitpid(result.pid, nullptr, 0);
}

}  // namespace
