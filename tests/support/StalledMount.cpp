/*
 * Plays the server side of a FUSE mount: it answers what the kernel needs to find and open one
 * file, then holds back the answer to each read. `mount` opens the device and mounts it, and the
 * object's thread loops in `serve`, which takes one request at a time and passes it to `answer`. A
 * held read is remembered by its request number until an interrupt for it arrives or the device is
 * closed. The destructor wakes the thread through a pipe and joins it before closing the
 * descriptors.
 */
#include "support/StalledMount.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quenmar::test {

namespace {

// The kernel's FUSE protocol, version 7, as far as a folder with one file
// needs it (linux/fuse.h).
enum Opcode : std::uint32_t {
    lookup = 1,
    forget = 2,
    getattr = 3,
    open = 14,
    read = 15,
    init = 26,
    opendir = 27,
    interrupt = 36,
    destroy = 38,
    batchForget = 42,
};

// Copied byte for byte from the device, so order and widths must match the kernel's: 40 bytes.
// `unique` numbers the request, and its reply has to carry the same number.
struct InHeader {
    std::uint32_t length;
    std::uint32_t opcode;
    std::uint64_t unique;
    std::uint64_t node;
    std::uint32_t uid, gid, pid;
    std::uint16_t extensionLength, padding;
};

// `length` counts this header as well, and `error` is 0 or a negative errno.
struct OutHeader {
    std::uint32_t length;
    std::int32_t error;
    std::uint64_t unique;
};

struct Attributes {
    std::uint64_t inode, size, blocks, accessed, modified, changed;
    std::uint32_t accessedNs, modifiedNs, changedNs, mode, links, uid, gid, device, blockSize, flags;
};

// The validity times stay 0 in the replies, so the kernel asks again instead of relying on a
// cached entry.
struct EntryOut {
    std::uint64_t node, generation, entryValid, attributesValid;
    std::uint32_t entryValidNs, attributesValidNs;
    Attributes attributes;
};

struct AttributesOut {
    std::uint64_t valid;
    std::uint32_t validNs, dummy;
    Attributes attributes;
};

struct OpenOut {
    std::uint64_t handle;
    std::uint32_t flags;
    std::int32_t backing;
};

// 64 bytes, including the unused tail; the reply's length depends on it.
struct InitOut {
    std::uint32_t major, minor, maxReadahead, flags;
    std::uint16_t maxBackground, congestionThreshold;
    std::uint32_t maxWrite, timeGranularity;
    std::uint16_t maxPages, mapAlignment;
    std::uint32_t flags2, maxStackDepth;
    std::uint32_t unused[6];
};

// The protocol fixes 1 for the root; 2 is this server's own choice for the file.
constexpr std::uint64_t rootNode = 1;
constexpr std::uint64_t fileNode = 2;

Attributes attributesOf(std::uint64_t node)
{
    Attributes attributes{};
    attributes.inode = node;
    attributes.links = 1;
    attributes.uid = ::getuid();
    attributes.gid = ::getgid();
    attributes.blockSize = 4096;
    if (node == rootNode) {
        // Octal type and permission bits: 0040000 is a directory, 0100000 below a regular file,
        // both for the owner alone.
        attributes.mode = 0040700;
    } else {
        attributes.mode = 0100600;
        // 64 bytes fit in one 512-byte block, hence the single block.
        attributes.size = 64;
        attributes.blocks = 1;
    }
    return attributes;
}

// Sends header and body in one write, since the kernel takes each write as one whole reply.
// `error` comes in as a positive errno: ENOENT (2) without a body gives a length of 16 and an
// error of -2. A lookup that succeeds sends 16 + 128 = 144 bytes.
void reply(int device, std::uint64_t unique, int error, const void* body = nullptr, std::size_t length = 0)
{
    std::vector<char> message(sizeof(OutHeader) + length);
    const OutHeader header{static_cast<std::uint32_t>(message.size()), -error, unique};
    std::memcpy(message.data(), &header, sizeof header);
    if (length > 0)
        std::memcpy(message.data() + sizeof header, body, length);
    // A request interrupted meanwhile is gone: the kernel refuses the answer.
    (void)!::write(device, message.data(), message.size());
}

}  // namespace

std::unique_ptr<StalledMount> StalledMount::mount(const std::filesystem::path& folder, const std::string& fileName,
                                                  std::string& whyNot)
{
    std::filesystem::create_directories(folder);
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        whyNot = std::string("cannot open /dev/fuse: ") + std::strerror(errno);
        return nullptr;
    }
    // `fd` ties the mount to the open device, and `rootmode` is octal for a directory.
    const std::string options = "fd=" + std::to_string(device) + ",rootmode=40000,user_id=" +
                                std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
    // This returns without waiting for the init request to be answered, so the thread can start
    // afterwards.
    if (::mount("quenmar-stalled", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        whyNot = "cannot mount a FUSE file system on " + folder.string() + ": " + std::strerror(errno);
        ::close(device);
        return nullptr;
    }
    // The object now owns the device; on the failure paths above it is closed or was not opened.
    return std::unique_ptr<StalledMount>(new StalledMount(folder, fileName, device));
}

StalledMount::StalledMount(std::filesystem::path folder, std::string fileName, int device)
    : m_folder(std::move(folder)), m_fileName(std::move(fileName)), m_device(device)
{
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    // Started last, because `serve` polls the pipe at once.
    m_server = std::thread([this] { serve(); });
}

// The lazy detach returns even while a reader sits in the file. The byte in the pipe then gets the
// thread out of its poll, and the join comes before the closes because the thread still uses those
// descriptors.
StalledMount::~StalledMount()
{
    ::umount2(m_folder.c_str(), MNT_DETACH);
    (void)!::write(m_wake[1], "x", 1);
    m_server.join();
    // Closing the device ends the connection: a read still waiting fails.
    ::close(m_device);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void StalledMount::serve()
{
    // The kernel rejects a read whose buffer could not hold a whole request; this is far above the
    // 4096 bytes of `maxWrite` plus headers.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // A poll cut short by a signal leaves revents at these zeros, so the loop just comes round
        // again.
        pollfd watched[2] = {{m_device, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0 && errno != EINTR)
            return;
        // Looked at before the device, so the end does not wait for requests still queued.
        if (watched[1].revents != 0)
            return;
        if ((watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return;
        if ((watched[0].revents & POLLIN) == 0)
            continue;
        const ssize_t length = ::read(m_device, buffer.data(), buffer.size());
        // ENOENT means the request was withdrawn before it could be read.
        if (length < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT))
            continue;
        // Other errors end the loop here too, and `answer` can rely on a complete header.
        if (length < static_cast<ssize_t>(sizeof(InHeader)))
            return;
        answer(buffer.data(), static_cast<std::size_t>(length));
    }
}

// Needs at least a full header in `request`; the body length is what remains after it.
void StalledMount::answer(const void* request, std::size_t length)
{
    InHeader header{};
    std::memcpy(&header, request, sizeof header);
    const char* body = static_cast<const char*>(request) + sizeof header;
    const std::size_t bodyLength = length - sizeof header;
    switch (header.opcode) {
    case init: {
        // Fields left at 0 turn down the optional features.
        InitOut out{};
        out.major = 7;
        out.minor = 31;
        out.maxWrite = 4096;
        reply(m_device, header.unique, 0, &out, sizeof out);
        return;
    }
    case lookup: {
        // The name arrives with a terminating zero; the bound keeps the search inside the request.
        const std::string name(body, ::strnlen(body, bodyLength));
        if (header.node != rootNode || name != m_fileName) {
            reply(m_device, header.unique, ENOENT);
            return;
        }
        EntryOut out{};
        // Later requests name the file by this number, not by its path.
        out.node = fileNode;
        out.attributes = attributesOf(fileNode);
        reply(m_device, header.unique, 0, &out, sizeof out);
        return;
    }
    case getattr: {
        AttributesOut out{};
        out.attributes = attributesOf(header.node);
        reply(m_device, header.unique, 0, &out, sizeof out);
        return;
    }
    case open:
    case opendir: {
        // One handle value does for every open, as no state is kept per open.
        const OpenOut out{1, 0, 0};
        reply(m_device, header.unique, 0, &out, sizeof out);
        return;
    }
    case read:
        // Never answered: the reader waits.
        m_waiting.insert(header.unique);
        // Atomic because the test asks for it from its own thread; `m_waiting` is touched on the
        // server thread alone and needs no lock.
        ++m_reads;
        return;
    case interrupt: {
        // The body begins with the number of the request to give up. Only a read still held gets
        // EINTR, and erasing it ensures a single reply; the interrupt itself gets none.
        std::uint64_t interrupted = 0;
        std::memcpy(&interrupted, body, sizeof interrupted);
        if (m_waiting.erase(interrupted) > 0)
            reply(m_device, interrupted, EINTR);
        return;
    }
    // The kernel expects no reply to these, and there is nothing to release.
    case forget:
    case batchForget:
        return;
    case destroy:
        reply(m_device, header.unique, 0);
        return;
    // Listing the folder ends up here as well, so it fails while opening the file by name works.
    default:
        reply(m_device, header.unique, ENOSYS);
        return;
    }
}

}  // namespace quenmar::test
