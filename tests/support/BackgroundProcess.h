#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenmar::test {

// A program running beside the test in a process group of its own. When the
// object goes, the whole group gets SIGTERM, then SIGKILL if it lingers, and
// the program is reaped.
class BackgroundProcess {
public:
    struct Options {
        std::optional<std::filesystem::path> folder;  // working folder
        std::string input;                            // written to standard input, which is then closed
        bool captureOutput = false;                   // else standard output goes to the null device
    };

    explicit BackgroundProcess(const std::vector<std::string>& argv) : BackgroundProcess(argv, Options{}) {}
    BackgroundProcess(const std::vector<std::string>& argv, Options options);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    int pid() const { return m_pid; }
    // The next line of standard output without its line end; nothing when the
    // output ends or no full line arrives within `limit`.
    std::optional<std::string> readLine(std::chrono::milliseconds limit);

private:
    int m_pid = -1;
    int m_output = -1;
    std::string m_pending;
};

// Polls `condition` every few milliseconds until it holds or `limit` passes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Whether a process no longer runs: gone, or dead and not yet reaped.
bool hasEnded(int pid);

// A file of a process under /proc, such as its NUL-separated "cmdline" or
// "environ"; "" once the process is gone (reading then fails, which a stream
// would throw for).
std::string readProcessFile(const std::filesystem::path& file);

}  // namespace quenmar::test
