/*
 * Prepares a folder tree and a local model server so that the program under test can run without
 * outside hosts. The constructor writes the configuration, starts the server as a child and waits
 * for the port it prints; environment() then hands out variables pointing at both. The server
 * lives as long as the object.
 */
#include "support/ClaudeOffline.h"

#include "support/Fixtures.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace quenmar::test {

// Gives an empty path when the configured file is missing or may not be executed, so a caller can
// tell before starting it.
std::filesystem::path ClaudeOffline::executable()
{
    std::filesystem::path path = QUENMAR_CLAUDE_EXECUTABLE;
    return ::access(path.c_str(), X_OK) == 0 ? path : std::filesystem::path();
}

ClaudeOffline::ClaudeOffline(const std::filesystem::path& root)
    : m_root(root), m_config(root / "claude-config"), m_project(root / "project")
{
    std::filesystem::create_directories(m_config);
    std::filesystem::create_directories(m_project);
    std::filesystem::create_directories(root / "home");
    const std::string key = apiKey;
    // Answers the first-run, key and folder-trust questions in advance. The key needs at least 20
    // characters, or substr would throw. The empty "rejected" list is spelled out as an array
    // because empty braces would become null.
    nlohmann::json settings{
        {"hasCompletedOnboarding", true},
        // Claude Code remembers an approved key by its last 20 characters.
        {"customApiKeyResponses", {{"approved", {key.substr(key.size() - 20)}}, {"rejected", nlohmann::json::array()}}},
        {"projects", {{m_project.string(), {{"hasTrustDialogAccepted", true}}}}}};
    writeFile(m_config / ".claude.json", settings.dump(2));

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_serverPid = ::fork();
    if (m_serverPid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execlp("python3", "python3", QUENMAR_MODEL_SERVER, "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The server prints its port once it listens.
    std::string line;
    // Python starts slowly on a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The port may arrive in pieces, so reading goes on until a line end. Each poll lasts at most
    // 100 ms, which keeps the deadline checked while the server is silent.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{pipeFds[0], POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        char buffer[64];
        ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        // The output closed before a full line came, as when python3 could not be started; the
        // port check below then decides.
        if (got <= 0)
            break;
        line.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    // atoi stops at the line end, so "41873\n" gives 41873, and text that doesn't start with a
    // number gives 0, which counts as a failed start.
    m_port = std::atoi(line.c_str());
    if (m_port <= 0)
        throw std::runtime_error("the model server did not start: " + line);
}

ClaudeOffline::~ClaudeOffline()
{
    if (m_serverPid > 0) {
        ::kill(m_serverPid, SIGTERM);
        ::waitpid(m_serverPid, nullptr, 0);
    }
}

// Meant as the complete environment, with its own PATH and HOME, so nothing from the developer's
// shell or home folder is included.
std::map<std::string, std::string> ClaudeOffline::environment() const
{
    return {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"HOME", (m_root / "home").string()},
        {"TERM", "xterm-256color"},
        {"LANG", "C.UTF-8"},
        {"CLAUDE_CONFIG_DIR", m_config.string()},
        {"ANTHROPIC_BASE_URL", "http://127.0.0.1:" + std::to_string(m_port)},
        {"ANTHROPIC_API_KEY", apiKey},
        // Never anything to outside hosts.
        {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
        {"DISABLE_TELEMETRY", "1"},
    };
}

}  // namespace quenmar::test
