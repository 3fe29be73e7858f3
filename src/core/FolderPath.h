#pragma once

#include <string>
#include <string_view>

namespace quenmar {

// A folder path in the one written form by which groups and sessions are
// compared: repeated slashes as one, "." and ".." taken out, no trailing
// slash (the root stays "/"). Only the text changes: symbolic links stay as
// written, and a relative path stays relative.
std::string tidyFolderPath(std::string_view path);

}  // namespace quenmar
