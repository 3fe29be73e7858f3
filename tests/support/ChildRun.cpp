/*
 * Forks a program, gathers its output through one pipe until that closes or the time is up, then
 * collects its exit status within the same deadline. A child still running after that is killed or
 * left to the caller, and its status stays absent.
 */
#include "support/ChildRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace quenmar::test {

ChildResult runChild(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                     bool keepRunning)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        // Both streams share one pipe, so their output is merged in the order written. The copies
        // survive exec, the close-on-exec originals don't.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffers copied from the
        // test process, and the caller sees status 127.
        _exit(127);
    }
    // Otherwise the parent's own writing end would keep the pipe open and the read below would
    // never report its end.
    close(fds[1]);
    ChildResult result;
    result.pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    // Once the output has closed, the child is about to exit; give it the rest of the time.
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A death by signal is mapped as shells do: SIGKILL, number 9, gives 137.
            result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return result;
        }
        usleep(10000);
    }
    if (!keepRunning) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return result;
}

}  // namespace quenmar::test
