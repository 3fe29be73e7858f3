/*
 * Normalises a folder path purely as text, without looking at the disk.
 */
#include "core/FolderPath.h"

#include <filesystem>

namespace quenmar {

std::string tidyFolderPath(std::string_view path)
{
    std::string tidy = std::filesystem::path(path).lexically_normal().string();
    // Normalising keeps one trailing slash: "/a//b/../" becomes "/a/", then "/a" here.
    while (tidy.size() > 1 && tidy.ends_with('/'))
        tidy.pop_back();
    return tidy;
}

}  // namespace quenmar
