/*
 * Feeds argument lists to chooseProcessMode and compares the mode it returns; PrintTo shows a
 * failing row by its arguments.
 */
#include "core/ProcessMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quenmar::ProcessMode;

namespace {

struct ModeCase {
    std::vector<std::string> arguments;
    ProcessMode expected;
};

void PrintTo(const ModeCase& c, std::ostream* out)
{
    *out << '[';
    for (const auto& a : c.arguments)
        *out << ' ' << a;
    *out << " ]";
}

class ProcessModeTable : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ProcessModeTable, ChoosesFromArgumentsAlone)
{
    EXPECT_EQ(quenmar::chooseProcessMode(GetParam().arguments), GetParam().expected);
}

// The lists leave out the program path. In these rows an empty list or a leading dash means
// desktop, except for -h and --help in exactly that spelling. Other first words, even an empty
// one, go to the client. ext-host needs exactly one argument after it: with none or two it falls
// back to client, and so does Ext-Host.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessModeTable,
    ::testing::Values(ModeCase{{}, ProcessMode::desktop},
                      ModeCase{{"--profile", "work"}, ProcessMode::desktop},
                      ModeCase{{"-psn_0_12345"}, ProcessMode::desktop},
                      ModeCase{{"--profile", "ls"}, ProcessMode::desktop},
                      ModeCase{{"-h"}, ProcessMode::client},
                      ModeCase{{"--help"}, ProcessMode::client},
                      ModeCase{{"-H"}, ProcessMode::desktop},
                      ModeCase{{"ls"}, ProcessMode::client},
                      ModeCase{{"hook", "claude"}, ProcessMode::client},
                      ModeCase{{"ext-host", "/tmp/ext"}, ProcessMode::extensionHost},
                      ModeCase{{"ext-host"}, ProcessMode::client},
                      ModeCase{{"ext-host", "a", "b"}, ProcessMode::client},
                      ModeCase{{"Ext-Host", "/tmp/ext"}, ProcessMode::client},
                      ModeCase{{""}, ProcessMode::client}));

}  // namespace
