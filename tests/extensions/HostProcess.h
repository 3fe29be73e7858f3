#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenmar::test {

// `quenmar ext-host <folder>` as the application runs it: three pipes, lines
// written to its input and read from its protocol output, its diagnostics
// collected apart.
class HostProcess {
public:
    struct Options {
        std::filesystem::path binaryFolder;            // empty: the build's own
        std::optional<std::filesystem::path> workingFolder;
    };

    explicit HostProcess(const std::filesystem::path& extension) : HostProcess(extension, Options{}) {}
    HostProcess(const std::filesystem::path& extension, Options options);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    int pid() const { return m_pid; }
    void sendLine(const std::string& line);
    // The hello message for the extension folder given at start.
    void sendHello();
    void closeInput();

    // The next protocol line without its line feed, or nothing when none
    // arrives within `limit` or the output ends.
    std::optional<std::string> readLine(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // The exit status once the host has ended, or nothing after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Everything written to standard error so far.
    std::string diagnostics();

private:
    void drainDiagnostics(int waitMs);

    std::filesystem::path m_extension;
    int m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_errors = -1;
    std::string m_pending;
    std::string m_diagnostics;
    std::optional<int> m_status;
};

}  // namespace quenmar::test
