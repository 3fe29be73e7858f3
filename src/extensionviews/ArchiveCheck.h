#pragma once

#include "extensionviews/InstallError.h"

#include <QByteArray>

#include <cstdint>
#include <expected>

namespace quenmar {

inline constexpr std::int64_t largestUnpackedArchive = 100 * 1024 * 1024;
inline constexpr int mostArchiveMembers = 10'000;

// Reads the member list of a gzip-compressed tar archive without unpacking
// it, and answers whether `tar --strip-components 1` may unpack it into a
// folder of its own: only files, folders and symbolic links, every name
// relative and free of "..", every link resolving inside that folder, no
// path running through a link, and no more than `mostArchiveMembers`
// members or `largestUnpackedArchive` bytes of content.
std::expected<void, InstallError> checkArchive(const QByteArray& tarball);

}  // namespace quenmar
