#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quenmar {

// The git folder a ".git" entry stands for: the entry itself when it is a
// folder, the target of its "gitdir: " line when it is a file (a linked
// worktree or a submodule); nothing otherwise.
std::optional<std::filesystem::path> resolveGitDir(const std::filesystem::path& dotGit);

// The checked-out branch of the working tree that holds `folder`, read from
// the files on disk: the branch name, the abbreviated commit of a detached
// HEAD, or nothing outside any working tree. Runs on any thread.
std::optional<std::string> gitBranch(std::string_view folder);

}  // namespace quenmar
