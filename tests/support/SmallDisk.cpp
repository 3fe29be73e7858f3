/*
 * Mounts a tiny tmpfs and brings about the two failures a test wants from it: no space left, and a
 * read-only file system. `mount` is the way to get an object, so each one stands for a mount that
 * succeeded, and its destructor detaches it.
 */
#include "support/SmallDisk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quenmar::test {

namespace {

// Mount and remount both pass these, so the size and mode stay the same.
constexpr const char* options = "size=2m,mode=0700";

}  // namespace

std::unique_ptr<SmallDisk> SmallDisk::mount(const std::filesystem::path& folder, std::string& whyNot)
{
    std::filesystem::create_directories(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
        whyNot = "cannot mount a tmpfs on " + folder.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // The constructor is private, out of reach for make_unique.
    return std::unique_ptr<SmallDisk>(new SmallDisk(folder));
}

SmallDisk::~SmallDisk()
{
    // Lazily: a process of the test may still hold a file in it.
    ::umount2(m_folder.c_str(), MNT_DETACH);
}

void SmallDisk::fill()
{
    m_filler = m_folder / ".filler";
    const int fd = ::open(m_filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("no filler file: " + std::string(std::strerror(errno)));
    const std::vector<char> block(4096, 'x');
    // A write that fits in part returns a short count and the loop goes on; a full disk gives -1
    // and ends it.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last partial block as well.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

void SmallDisk::makeRoom()
{
    // Empty until `fill` has run.
    if (!m_filler.empty())
        ::unlink(m_filler.c_str());
}

void SmallDisk::setReadOnly(bool readOnly)
{
    // A remount sets the flags anew, so nosuid and nodev are repeated; leaving out MS_RDONLY makes
    // the disk writable again.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (::mount("tmpfs", m_folder.c_str(), "tmpfs", flags, options) != 0)
        throw std::runtime_error("cannot remount " + m_folder.string() + ": " + std::strerror(errno));
}

}  // namespace quenmar::test
