#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quenmar::test {

// `claude` in its own pseudo-terminal; the terminal's output is drained
// while the test waits, so the program never blocks on a full terminal.
class ClaudeInTerminal {
public:
    ClaudeInTerminal(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                     const std::filesystem::path& folder);
    ~ClaudeInTerminal();
    ClaudeInTerminal(const ClaudeInTerminal&) = delete;
    ClaudeInTerminal& operator=(const ClaudeInTerminal&) = delete;

    int pid() const { return m_pid; }

    // Returns whether every byte went in.
    bool type(const std::string& text);

    // Drains the terminal until `done` holds or `limit` has passed.
    bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // What the program drew last, for failure messages.
    std::string screenText() const;

private:
    void drain(std::chrono::milliseconds wait);

    int m_master = -1;
    int m_pid = -1;
    std::string m_output;
};

}  // namespace quenmar::test
