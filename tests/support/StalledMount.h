#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace quenmar::test {

// A folder holding one regular file whose reading never returns, as on a
// network mount whose server stopped answering: a FUSE file system served
// by a thread of the test, spoken to through /dev/fuse without a library.
// A read waits until the reader is interrupted by a signal (as a hung NFS
// mount lets a fatal signal end it) or the mount goes. Mounting needs root
// and /dev/fuse: where it cannot, `mount` answers nothing and says why.
class StalledMount {
public:
    static std::unique_ptr<StalledMount> mount(const std::filesystem::path& folder, const std::string& fileName,
                                               std::string& whyNot);
    // Unmounts; a read still waiting ends with an error.
    ~StalledMount();
    StalledMount(const StalledMount&) = delete;
    StalledMount& operator=(const StalledMount&) = delete;

    std::filesystem::path file() const { return m_folder / m_fileName; }
    // How many reads of the file have begun so far.
    int reads() const { return m_reads.load(); }

private:
    StalledMount(std::filesystem::path folder, std::string fileName, int device);
    void serve();
    void answer(const void* request, std::size_t length);

    std::filesystem::path m_folder;
    std::string m_fileName;
    int m_device;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_reads = 0;
    // The reads not answered, the server thread's own.
    std::set<std::uint64_t> m_waiting;
    std::thread m_server;
};

}  // namespace quenmar::test
