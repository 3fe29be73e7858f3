#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace quenmar {

// Why a file was not read.
enum class FileRefusal {
    missing,     // nothing at the path (or a folder on the way is missing)
    notRegular,  // a folder, a FIFO, a device, a socket
    tooLarge,    // more bytes than the caller's limit
    unreadable,  // no permission, an input/output error
};

// Files that the user, another program or a hostile link can put anything
// in are read only through these. Opening never waits (a FIFO without a
// writer), and anything but a regular file is refused before the first
// read, so a link to /dev/zero or a FIFO can neither hang nor exhaust the
// reader. The files under /proc are regular files and read as such.

// Names a folder whose files' reads hang, as on a network mount that
// stopped answering; for the process tests (see FileText.cpp).
inline constexpr const char* stalledFolderVariable = "QUENMAR_STALLED_FOLDER";

// A descriptor open for reading (close-on-exec) when `path` is a regular
// file; the caller closes it.
std::expected<int, FileRefusal> openRegularFile(const std::filesystem::path& path);
// The whole file, at most `limit` bytes; one that grows past the limit
// while it is read is refused too.
std::expected<std::string, FileRefusal> readRegularFile(const std::filesystem::path& path, std::int64_t limit);

// Far more than any status, marker or process file holds.
inline constexpr std::int64_t fileTextLimit = 16 << 20;

// The whole content of a file, or nothing when it cannot be opened or read
// (missing, a folder in its place, a process that ended under /proc) or is
// refused as above.
std::optional<std::string> readFileText(const std::filesystem::path& path);

}  // namespace quenmar
