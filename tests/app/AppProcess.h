#pragma once

#include "support/ChildRun.h"

#include <chrono>
#include <filesystem>
#include <map>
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

// Runs the built client with `words`.
ChildResult quenmarRun(std::vector<std::string> words);

// A text member ("status", "title") of the session `key` as `quenmar ls
// --json` lists it, or "" when the session is not listed.
std::string listedSessionField(const std::string& key, const char* member);

// Sets these variables (but HOME and PATH) in this process while it lives: a
// client that finds no application starts one with its own environment.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::string>& variables);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

}  // namespace quenmar::test
