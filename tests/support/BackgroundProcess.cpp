/*
 * Starts a program with posix_spawn in its own process group, optionally feeds it input and reads
 * its output line by line, and ends the group when the object goes. The constructor sets up
 * descriptors, folder and signals as spawn actions, then keeps just the reading end of the output.
 * readLine gathers bytes in a buffer shared between calls. The free functions poll a condition and
 * read process state from /proc.
 */
#include "support/BackgroundProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quenmar::test {

// Needs at least one argument, and the first must be a path, since posix_spawn doesn't search
// PATH. The test's own environment is passed on.
BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, Options options)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (!options.input.empty()) {
        // A socket pair rather than a pipe, because MSG_NOSIGNAL works only on sockets: a program
        // that exits before reading its input then can't kill the test with SIGPIPE. The
        // close-on-exec flag keeps the original descriptors out of the program, while the copy
        // made by dup2 stays open.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0)
            throw std::runtime_error("socketpair failed");
        posix_spawn_file_actions_adddup2(&actions, input[1], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (options.captureOutput) {
        if (pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string folder = options.folder ? options.folder->string() : std::string();
    // The change of folder happens before the program is loaded, so a relative program path is
    // looked up in the new folder.
    if (options.folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored and blocked signals are inherited across exec. Without this reset a program could
    // miss the SIGTERM the destructor relies on.
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 means a new group numbered like the program's own pid, which is why the destructor
    // can signal -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Errors come back as the return value, not in errno.
    const int error = posix_spawn(&m_pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (input[1] >= 0)
        close(input[1]);
    // While the test held this writing end, readLine would never see the end of the output.
    if (output[1] >= 0)
        close(output[1]);
    m_output = output[0];
    if (error != 0) {
        if (input[0] >= 0)
            close(input[0]);
        throw std::runtime_error("cannot start " + argv.front());
    }
    if (input[0] >= 0) {
        // Closing right after sending gives the program its text followed by end of input.
        send(input[0], options.input.data(), options.input.size(), MSG_NOSIGNAL);
        close(input[0]);
    }
}

BackgroundProcess::~BackgroundProcess()
{
    // Closed first, so a program stuck writing to a full pipe gets an error and can react to
    // SIGTERM.
    if (m_output >= 0)
        close(m_output);
    kill(-m_pid, SIGTERM);
    int status = 0;
    const bool ended = waitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; },
                                 std::chrono::seconds(3));
    // Sent even when the program ended in time, because children it started may still be in the
    // group.
    kill(-m_pid, SIGKILL);
    if (!ended)
        waitpid(m_pid, &status, 0);
}

// The limit covers the whole call, not each read. With "ab\ncd" buffered it returns "ab" and keeps
// "cd" for the next call; a last piece without a line end is not returned.
std::optional<std::string> BackgroundProcess::readLine(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (const auto end = m_pending.find('\n'); end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{m_output, POLLIN, 0};
        // Without captured output the descriptor is -1 and the answer is nothing. A full line
        // already buffered is returned before this point, even with a limit of zero.
        if (m_output < 0 || left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[1024];
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n <= 0)
            return std::nullopt;
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it runs at least once even with a zero limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool hasEnded(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content))
        return true;
    // The program name stands in parentheses and may contain some itself, so the last one counts.
    // In "42 (a) b) S 1" it is at index 8 and the state S at 10; the first would lead to "b".
    const auto close = content.rfind(')');
    return close == std::string::npos || close + 2 >= content.size() || content[close + 2] == 'Z' ||
           content[close + 2] == 'X';
}

std::string readProcessFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    // Appending by length keeps the NUL bytes that separate entries.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

}  // namespace quenmar::test
