/*
 * Runs a program on a pseudo-terminal with exactly the environment given, types into it and
 * collects what it draws. Output is read only inside waitUntil, which alternates between testing a
 * condition and draining the terminal, so tests should wait through it rather than sleep. The
 * destructor hangs up, then kills what remains.
 */
#include "support/ClaudeTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace std::chrono_literals;

namespace quenmar::test {

ClaudeInTerminal::ClaudeInTerminal(const std::vector<std::string>& argv,
                                   const std::map<std::string, std::string>& environment,
                                   const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    // Pointers are taken in a second loop, once the strings are complete: growing the vector
    // earlier could move them and leave the pointers dangling.
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (auto& argument : arguments)
        args.push_back(argument.data());
    args.push_back(nullptr);

    // 40 rows by 120 columns; the pixel sizes stay zero.
    winsize size{40, 120, 0, 0};
    // The child becomes leader of a new session and process group, so the destructor can signal
    // -m_pid.
    m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Handlers set to ignore would survive exec. The call fails for signals that can't be
        // changed, such as SIGKILL, and that result doesn't matter.
        for (int signal = 1; signal < NSIG; ++signal)
            ::signal(signal, SIG_DFL);
        // Status 126 marks a folder that can't be entered, 127 a program that can't be started.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
}

ClaudeInTerminal::~ClaudeInTerminal()
{
    if (m_pid > 0) {
        ::kill(-m_pid, SIGHUP);
        ::kill(m_pid, SIGHUP);
        // Bounded: a program that ignores the hang-up is killed.
        for (int i = 0; i < 50 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(100ms);
        // Zero means still running after about five seconds, 50 waits of 100 ms. If the loop
        // already reaped the child, waitpid returns -1 and the kill is skipped.
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    if (m_master >= 0)
        ::close(m_master);
}

bool ClaudeInTerminal::type(const std::string& text)
{
    return ::write(m_master, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

bool ClaudeInTerminal::waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Short slices let the condition be tested again about every 50 ms even when the terminal
        // is silent.
        drain(50ms);
    }
    return true;
}

std::string ClaudeInTerminal::screenText() const
{
    // The last 4000 bytes as received, control sequences included, so the text may start in the
    // middle of one.
    return m_output.size() > 4000 ? m_output.substr(m_output.size() - 4000) : m_output;
}

void ClaudeInTerminal::drain(std::chrono::milliseconds wait)
{
    pollfd ready{m_master, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0)
        return;
    char buffer[8192];
    ssize_t got = ::read(m_master, buffer, sizeof buffer);
    // Once the program has gone, poll returns at once and the read fails; the sleep in the other
    // branch keeps waitUntil from spinning until its limit.
    if (got > 0)
        m_output.append(buffer, static_cast<std::size_t>(got));
    else
        std::this_thread::sleep_for(wait);
}

}  // namespace quenmar::test
