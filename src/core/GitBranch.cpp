/*
 * Works out the current branch by reading git's own files, without running git. From the given
 * folder it climbs one parent at a time until a ".git" entry resolves to a git folder, then takes
 * the answer from HEAD there.
 */
#include "core/GitBranch.h"

#include "core/FileText.h"

#include "core/UnicodeText.h"

#include <system_error>

namespace quenmar {

namespace fs = std::filesystem;

namespace {


}  // namespace

std::optional<fs::path> resolveGitDir(const fs::path& dotGit)
{
    std::error_code error;
    const fs::file_status status = fs::status(dotGit, error);
    if (error || !fs::exists(status))
        return std::nullopt;
    if (fs::is_directory(status))
        return dotGit;
    auto text = readFileText(dotGit);
    static constexpr std::string_view prefix = "gitdir: ";
    if (!text || !text->starts_with(prefix))
        return std::nullopt;
    fs::path target(std::string(trimWhiteSpace(std::string_view(*text).substr(prefix.size()))));
    // A relative target counts from the folder holding the ".git" file, not from the working
    // directory: /w/sub/.git with ../.git/modules/sub gives /w/.git/modules/sub.
    if (target.is_relative())
        target = dotGit.parent_path() / target;
    return target.lexically_normal();
}

std::optional<std::string> gitBranch(std::string_view folder)
{
    std::error_code error;
    fs::path current = fs::absolute(fs::path(folder), error).lexically_normal();
    if (error)
        return std::nullopt;
    if (current.has_relative_path() && !current.has_filename())
        current = current.parent_path();
    for (;;) {
        if (auto gitDir = resolveGitDir(current / ".git")) {
            auto head = readFileText(*gitDir / "HEAD");
            // The nearest git folder decides; an unreadable HEAD does not send the search on to an
            // enclosing repository.
            if (!head)
                return std::nullopt;
            std::string_view text = trimWhiteSpace(*head);
            static constexpr std::string_view branchPrefix = "ref: refs/heads/";
            // Only the prefix goes, so a branch such as feature/x keeps its slash.
            if (text.starts_with(branchPrefix))
                return std::string(text.substr(branchPrefix.size()));
            return std::string(text.substr(0, 7));
        }
        // The root is its own parent, so without this stop the loop would never end.
        if (current == current.root_path() || !current.has_relative_path())
            return std::nullopt;
        current = current.parent_path();
    }
}

}  // namespace quenmar
