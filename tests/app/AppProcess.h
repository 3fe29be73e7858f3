#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenmar::test {

// The built application running beside a test in a process group of its
// own, its output in a file. Whatever still runs at the end is killed.
class AppProcess {
public:
    AppProcess(const std::vector<std::string>& arguments, const std::filesystem::path& output);
    ~AppProcess();
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    int pid() const { return m_pid; }
    void signal(int number) const;
    // The exit status once the process has ended within `limit`; nothing
    // while it runs or when a signal ended it.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    bool hasExited() const { return m_exited; }
    std::string output() const;

private:
    int m_pid = -1;
    bool m_exited = false;
    std::optional<int> m_status;
    std::filesystem::path m_output;
};

}  // namespace quenmar::test
