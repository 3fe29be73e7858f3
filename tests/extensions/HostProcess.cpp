/*
 * Runs the quenmar binary in ext-host mode with its standard streams on three pipes, so that tests
 * can talk to it line by line. The constructor spawns the process, sendHello and sendLine write to
 * it, and readLine cuts its output into lines, keeping what is left over for the next call.
 * waitForExit polls for the end and empties standard error meanwhile. The destructor kills the
 * process if its exit status was never collected.
 */
#include "HostProcess.h"

#include "support/Fixtures.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

// Handed to posix_spawn so that the host inherits the test's environment as it stands at that
// moment.
extern char** environ;

namespace quenmar::test {

using Clock = std::chrono::steady_clock;

// SIGPIPE is ignored for the whole test process, so writing to a host that has ended makes write()
// fail instead of killing the tests.
HostProcess::HostProcess(const std::filesystem::path& extension, Options options) : m_extension(extension)
{
    ::signal(SIGPIPE, SIG_IGN);
    int input[2], output[2], errors[2];
    // Close-on-exec keeps the original descriptors out of the host. If it inherited input[1], it
    // would hold its own input open and never see the end after closeInput(). The copies made by
    // dup2 below do not carry the flag.
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    // The folder changes before the program is executed, so relative binary or extension paths
    // would be resolved from the new folder.
    if (options.workingFolder)
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder->c_str());
    const std::filesystem::path folder = options.binaryFolder.empty() ? binaryFolder() : options.binaryFolder;
    std::string program = (folder / "quenmar").string();
    std::string mode = "ext-host";
    std::string dir = extension.string();
    char* argv[] = {program.data(), mode.data(), dir.data(), nullptr};
    if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv, environ) != 0)
        throw std::runtime_error("spawn");
    // The parent now drops the child's ends. If it kept output[1] open, readLine would never see
    // the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    ::close(errors[1]);
    m_input = input[1];
    m_output = output[0];
    // Made non-blocking so that the read loop in drainDiagnostics stops once the pipe is empty.
    m_errors = errors[0];
    ::fcntl(m_errors, F_SETFL, O_NONBLOCK);
}

HostProcess::~HostProcess()
{
    // Once the status has been collected the pid may belong to another process, so it is signalled
    // only before that.
    if (!m_status) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_input, m_output, m_errors}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void HostProcess::sendLine(const std::string& line)
{
    const std::string bytes = line + "\n";
    size_t done = 0;
    // write() may take only part of the bytes, so the loop goes on from where it stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_input, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void HostProcess::sendHello()
{
    const nlohmann::json hello = {{"t", "hello"},
                                  {"api", 1},
                                  {"name", m_extension.filename().string()},
                                  {"dir", m_extension.string()},
                                  {"storageDir", (m_extension / "storage").string()},
                                  {"config", nlohmann::json::object()},
                                  {"locale", "de"},
                                  {"sessions", nlohmann::json::array()}};
    sendLine(hello.dump());
}

void HostProcess::closeInput()
{
    ::close(m_input);
    // Keeps the destructor from closing a descriptor number that may be in use again.
    m_input = -1;
}

std::optional<std::string> HostProcess::readLine(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // One read can bring several lines or part of one: after "a\nb" this returns "a" and keeps
        // "b" for later.
        if (const auto end = m_pending.find('\n'); end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd entry{m_output, POLLIN, 0};
        // A timeout or an interrupted call goes round again, and the deadline check above ends the
        // loop.
        if (::poll(&entry, 1, static_cast<int>(left)) <= 0)
            continue;
        char chunk[65536];
        const ssize_t n = ::read(m_output, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        m_pending.append(chunk, static_cast<size_t>(n));
    }
}

std::optional<int> HostProcess::waitForExit(std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (!m_status) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // Follows the shell's convention for signals: a host ended by SIGKILL (9) gives 137.
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (Clock::now() > deadline)
            return std::nullopt;
        // Serves as the pause between polls and also keeps the pipe from filling up, which would
        // block the host before it can exit.
        drainDiagnostics(10);
    }
    return m_status;
}

void HostProcess::drainDiagnostics(int waitMs)
{
    pollfd entry{m_errors, POLLIN, 0};
    if (::poll(&entry, 1, waitMs) <= 0)
        return;
    char chunk[65536];
    for (ssize_t n; (n = ::read(m_errors, chunk, sizeof chunk)) > 0;)
        m_diagnostics.append(chunk, static_cast<size_t>(n));
}

std::string HostProcess::diagnostics()
{
    drainDiagnostics(50);
    return m_diagnostics;
}

}  // namespace quenmar::test
