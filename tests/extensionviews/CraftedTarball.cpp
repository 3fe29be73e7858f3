/*
 * Builds a gzip-compressed tar archive in memory from a list of members, so that tests can make
 * archives with links, pipes, owners, modes and sizes of their choosing. For each member
 * craftedTarball writes a header and, for plain files only, the data, either the given content or
 * a run of zeros.
 */
#include "CraftedTarball.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quenmar::test {

namespace {

// A hard link is given the type of a regular file; what makes it a link is the target set on the
// entry later.
unsigned fileType(CraftedMember::Type type)
{
    switch (type) {
    case CraftedMember::Type::folder: return AE_IFDIR;
    case CraftedMember::Type::symlink: return AE_IFLNK;
    case CraftedMember::Type::fifo: return AE_IFIFO;
    default: return AE_IFREG;
    }
}

void writeZeros(archive* writer, std::int64_t count)
{
    // Written in pieces of 1 MiB, so a large member needs no memory of its own size: 2.5 MiB go
    // out as two full pieces and a half.
    const std::string chunk(1 << 20, '\0');
    while (count > 0) {
        const auto part = std::min<std::int64_t>(count, static_cast<std::int64_t>(chunk.size()));
        archive_write_data(writer, chunk.data(), static_cast<size_t>(part));
        count -= part;
    }
}

}  // namespace

QByteArray craftedTarball(const std::vector<CraftedMember>& members)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_gzip(writer.get());
    // The zeros of a bomb compress at the lowest level in a fraction of the time.
    archive_write_set_filter_option(writer.get(), "gzip", "compression-level", "1");
    // Room for 64 MiB of compressed output, not of unpacked data. libarchive writes into it and
    // keeps the length in used, so both must stay in place until the writer is closed.
    std::vector<char> buffer(64 << 20);
    size_t used = 0;
    EXPECT_EQ(archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used), ARCHIVE_OK);
    for (const CraftedMember& member : members) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), member.name.c_str());
        archive_entry_set_filetype(entry.get(), fileType(member.type));
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(member.mode));
        archive_entry_set_uid(entry.get(), member.owner);
        archive_entry_set_gid(entry.get(), member.owner);
        if (member.type == CraftedMember::Type::symlink)
            archive_entry_set_symlink(entry.get(), member.target.c_str());
        if (member.type == CraftedMember::Type::hardlink)
            archive_entry_set_hardlink(entry.get(), member.target.c_str());
        const bool file = member.type == CraftedMember::Type::file;
        // The size has to be known before the header is written. A zeros count other than 0 takes
        // precedence over content, and everything but a plain file gets size 0 and no data.
        archive_entry_set_size(entry.get(), file ? (member.zeros ? member.zeros : std::ssize(member.content)) : 0);
        EXPECT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK) << member.name;
        if (file && member.zeros)
            writeZeros(writer.get(), member.zeros);
        else if (file)
            archive_write_data(writer.get(), member.content.data(), member.content.size());
    }
    // Closing writes out what is still held back and the end of the archive; used is final only
    // after that.
    archive_write_close(writer.get());
    return QByteArray(buffer.data(), static_cast<qsizetype>(used));
}

}  // namespace quenmar::test
