/*
 * Checks how a folder leads to a branch name: the search climbs to the nearest usable .git,
 * follows it if it is a link file, and reads HEAD there. The tests write these files by hand into
 * a temporary home and never run git. Most checks go through gitBranch, which covers the whole
 * path, while resolveGitDir is also called directly to check the link step alone.
 */
#include "core/GitBranch.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using quenmar::gitBranch;
using quenmar::resolveGitDir;
using quenmar::test::writeFile;

namespace {

struct HeadCase {
    const char* name;
    std::string head;
    // An empty text and no value differ: an empty HEAD gives "", while nullopt means that no HEAD
    // was found to read.
    std::optional<std::string> branch;
};

void PrintTo(const HeadCase& c, std::ostream* out)
{
    *out << c.name;
}

class GitHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(GitHead, GivesTheBranchOrTheShortCommit)
{
    quenmar::test::TempHome home;
    const fs::path repo = home.root() / "repo";
    writeFile(repo / ".git/HEAD", GetParam().head);
    fs::create_directories(repo / "src/deep");
    EXPECT_EQ(gitBranch((repo / "src/deep").string()), GetParam().branch);
    // This path names the repository itself by way of two steps back up, and must give the same
    // answer.
    EXPECT_EQ(gitBranch((repo / "src/deep/../..").string()), GetParam().branch);
}

// Only the beginning "ref: refs/heads/" is cut off. Any other text is shortened to its first seven
// characters, so the remote ref gives "ref: re", and "abc" stays whole.
INSTANTIATE_TEST_SUITE_P(
    Heads, GitHead,
    ::testing::Values(HeadCase{"branch with a slash", "ref: refs/heads/feature/login\n", "feature/login"},
                      HeadCase{"detached", "0123456789abcdef0123456789abcdef01234567\n", "0123456"},
                      HeadCase{"short detached", "abc", "abc"},
                      HeadCase{"empty", "", ""},
                      HeadCase{"other ref", "ref: refs/remotes/origin/main", "ref: re"}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest does not allow spaces in test names.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(GitDir, LinkedWorktreeFileLeadsToItsGitFolder)
{
    quenmar::test::TempHome home;
    const fs::path repo = home.root() / "repo";
    writeFile(repo / ".git/worktrees/w1/HEAD", "ref: refs/heads/topic\n");
    // A relative link counts from the folder that holds the .git file: w1/../.git/worktrees/w1
    // becomes .git/worktrees/w1 in the repository. Paths compare by their text, so the result must
    // come back normalized.
    writeFile(repo / "w1/.git", "gitdir: ../.git/worktrees/w1\n");
    EXPECT_EQ(resolveGitDir(repo / "w1/.git"), repo / ".git/worktrees/w1");
    EXPECT_EQ(gitBranch((repo / "w1").string()), "topic");

    // An absolute link is taken as it is, without the spaces and the newline at its end.
    writeFile(home.root() / "elsewhere/.git", "gitdir: " + (repo / ".git/worktrees/w1").string() + "  \n");
    EXPECT_EQ(resolveGitDir(home.root() / "elsewhere/.git"), repo / ".git/worktrees/w1");
}

TEST(GitDir, SearchGoesUpPastForeignFilesAndStopsAtAGitFolderWithoutHead)
{
    quenmar::test::TempHome home;
    const fs::path repo = home.root() / "repo";
    writeFile(repo / ".git/HEAD", "ref: refs/heads/main\n");
    writeFile(repo / "sub/.git", "not a link\n");
    EXPECT_EQ(gitBranch((repo / "sub").string()), "main");
    // A folder that no longer exists still finds the branch of its nearest ancestor.
    EXPECT_EQ(gitBranch((repo / "gone/away").string()), "main");

    // Here the search must stop. If it went on upwards, it would report "main" from the enclosing
    // repository.
    fs::create_directories(repo / "broken/.git");
    EXPECT_EQ(gitBranch((repo / "broken").string()), std::nullopt);
    EXPECT_EQ(gitBranch((home.root() / "outside").string()), std::nullopt);
}

}  // namespace
