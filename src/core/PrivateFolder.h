#pragma once

#include <filesystem>
#include <system_error>

namespace quenmar {

// The data, settings and cache folders hold titles, prompts, folders and
// account records: only their owner may read them.

// Creates `folder` and whatever parents it lacks, each with mode 0700.
std::error_code createPrivateFolders(const std::filesystem::path& folder);

// Closes an existing folder that its group or others may read or enter:
// the folder becomes 0700 and the regular files directly in it lose
// every right of group and others.
// Whether it had to; links are not followed into.
bool closePrivateFolder(const std::filesystem::path& folder);

}  // namespace quenmar
