#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

// In a test body: fails in CI when tools/setup did not install Claude Code,
// and skips elsewhere.
#define QUENMAR_REQUIRE_CLAUDE()                                                      \
    do {                                                                              \
        if (::quenmar::test::ClaudeOffline::executable().empty()) {                   \
            if (std::getenv("CI"))                                                    \
                FAIL() << "Claude Code is not installed; tools/setup installs it";   \
            GTEST_SKIP() << "Claude Code is not installed; run tools/setup";          \
        }                                                                             \
    } while (false)

namespace quenmar::test {

// Everything real Claude Code needs to run here without reaching any outside
// host: a configuration folder that has finished onboarding, trusts the
// project folder and approves a dummy key, and a local stand-in for the model
// API (tests/support/fake_model_api.py) that lives as long as this object.
class ClaudeOffline {
public:
    static constexpr const char* apiKey = "sk-ant-test-0000000000000000000000";

    // The `claude` that tools/setup installs; empty when it is not there.
    static std::filesystem::path executable();

    explicit ClaudeOffline(const std::filesystem::path& root);
    ~ClaudeOffline();
    ClaudeOffline(const ClaudeOffline&) = delete;
    ClaudeOffline& operator=(const ClaudeOffline&) = delete;

    const std::filesystem::path& configDirectory() const { return m_config; }
    const std::filesystem::path& projectDirectory() const { return m_project; }
    // Where the model stand-in listens on 127.0.0.1.
    int port() const { return m_port; }
    // The whole environment for a `claude` process, to be extended by the test.
    std::map<std::string, std::string> environment() const;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_config;
    std::filesystem::path m_project;
    int m_serverPid = -1;
    int m_port = 0;
};

}  // namespace quenmar::test
