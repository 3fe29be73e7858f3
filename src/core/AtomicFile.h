#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quenmar {

// Replaces the file at `path` with `content` so that a reader, or the next
// start after a crash, finds either the old file or the new one, whole. The
// text goes to a temporary file in the same folder, every write is checked,
// the file is synced and closed, and only then renamed over the old one; on
// any failure the old file stays as it was and the temporary one goes. The
// new file gets `mode` (owner only unless a caller keeps another file's).
std::expected<void, std::error_code> writeFileAtomically(const std::filesystem::path& path,
                                                          std::string_view content, mode_t mode = 0600);

// A rename into `folder` is durable only once the folder's entries are on
// disk: this puts them there.
void syncFolder(const std::filesystem::path& folder);

}  // namespace quenmar
