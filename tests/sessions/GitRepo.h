/*
 * Builds throwaway repositories by running the git program through one helper, which turns a
 * failing command into a test failure.
 */
#pragma once

#include "support/ChildRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quenmar::test {

// A real git repository with one commit on "main", and linked worktrees on
// branches of their own.
class GitRepo {
public:
    explicit GitRepo(std::filesystem::path folder) : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        git({"init", "-q", "-b", "main"});
        // The identity is given on the command line so that no user configuration is needed. The
        // empty commit gives new worktree branches something to start from.
        git({"-c", "user.name=Test", "-c", "user.email=test@example.invalid", "commit", "-q", "--allow-empty",
             "-m", "start"});
    }

    const std::filesystem::path& folder() const { return m_folder; }

    std::filesystem::path addWorktree(const std::string& name, const std::string& branch)
    {
        // The worktree lies beside the repository, not inside it.
        const std::filesystem::path path = m_folder.parent_path() / name;
        git({"worktree", "add", "-q", "-b", branch, path.string()});
        return path;
    }

    // Returns void because ASSERT_EQ needs it; a failure leaves only this method, and the caller
    // continues.
    void git(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"/usr/bin/git", "-C", m_folder.string()});
        const ChildResult result = runChild(arguments, std::chrono::seconds(30));
        ASSERT_EQ(result.exitStatus, 0) << result.output;
    }

private:
    std::filesystem::path m_folder;
};

}  // namespace quenmar::test
