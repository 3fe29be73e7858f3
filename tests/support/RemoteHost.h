#pragma once

#include "support/BackgroundProcess.h"
#include "support/ChildRun.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quenmar::test {

// An sshd on 127.0.0.1 that accepts one key made for the test, reached as
// "remote-test" through an ssh wrapper that names the test's client
// configuration (ssh reads its own from the real home folder, not from
// HOME) and counts its runs. Sessions on it find their tmux server in a
// folder of the test's own (TMUX_TMPDIR through SetEnv).
class RemoteHost {
public:
    static constexpr const char* name = "remote-test";

    // Starts sshd and waits until it accepts the key; `problem` says why not.
    explicit RemoteHost(const std::filesystem::path& folder);
    // Ends the host's tmux server.
    ~RemoteHost();
    RemoteHost(const RemoteHost&) = delete;
    RemoteHost& operator=(const RemoteHost&) = delete;

    const std::string& problem() const { return m_problem; }
    const std::filesystem::path& ssh() const { return m_ssh; }
    const std::filesystem::path& tmuxFolder() const { return m_tmuxFolder; }
    // How often the wrapper ran.
    int sshRuns() const;
    // tmux on the host, as its sessions see it.
    ChildResult tmux(const std::vector<std::string>& arguments) const;
    // Ends sshd: the host no longer answers.
    void stop() { m_sshd.reset(); }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_ssh;
    std::filesystem::path m_tmuxFolder;
    std::unique_ptr<BackgroundProcess> m_sshd;
    std::string m_problem;
};

}  // namespace quenmar::test
