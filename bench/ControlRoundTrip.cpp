// Round trips of the command-line client against a running control server
// (`quenmar hook claude` and `quenmar ls`), beside `tmux display-message -p`
// against a running tmux server, measured in one run on the same machine.
#include "control/ControlServer.h"

#include <QCoreApplication>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs one program to its end, its input from `input` (or the null device)
// and its output to the null device; returns false when it failed.
bool runOnce(const std::vector<std::string>& argv, const std::string& input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Figures {
    std::vector<double> times;
    double median = 0;
    double mean = 0;
    bool failed = false;

    void add(const std::vector<std::string>& argv, const std::string& input)
    {
        const auto start = Clock::now();
        failed |= !runOnce(argv, input);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    void finish()
    {
        std::sort(times.begin(), times.end());
        median = times[times.size() / 2];
        for (double t : times)
            mean += t / static_cast<double>(times.size());
    }
};

void print(const char* name, const Figures& figures)
{
    std::printf("%-32s median %7.3f ms   mean %7.3f ms%s\n", name, figures.median, figures.mean,
                figures.failed ? "   (some runs failed)" : "");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    char folderName[] = "/tmp/quenmar-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    const std::filesystem::path folder(folderName);
    const std::string socket = (folder / "quenmar.sock").string();
    const std::string tmuxSocket = (folder / "tmux.sock").string();
    const std::string quenmar = QUENMAR_BINARY_DIR "/quenmar";
    const std::string hookInput = QUENMAR_FIXTURE_DIR "/claude/hooks/user-prompt-submit.json";

    // Answers as the application does once it runs: an empty reply to a
    // status report, a few lines to a listing.
    quenmar::ControlServer server(socket, [](const quenmar::ControlRequest& request, std::int32_t,
                                             const quenmar::ControlServer::Reply& reply) {
        reply(request.argv.front() == "ls" ? quenmar::ControlResponse::ok("GROUP  a1b2  Projekt  3\n"
                                                                          "  claude-1  idle     Erste Session\n"
                                                                          "  claude-2  running  Zweite Session\n")
                                           : quenmar::ControlResponse::ok(""));
    });
    if (auto started = server.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return 1;
    }
    setenv("QUENMAR_SOCKET", socket.c_str(), 1);
    unsetenv("TMUX");
    if (!runOnce({"tmux", "-S", tmuxSocket, "new-session", "-d", "-s", "bench"}, {})) {
        std::fprintf(stderr, "tmux server did not start\n");
        return 1;
    }

    Figures hook, list, tmux;
    // Interleaved, so that a change in the machine's load falls on all three.
    std::thread worker([&] {
        const std::vector<std::string> hookCommand{quenmar, "hook", "claude"};
        const std::vector<std::string> listCommand{quenmar, "ls"};
        const std::vector<std::string> tmuxCommand{"tmux", "-S", tmuxSocket, "display-message", "-p",
                                                   "#{session_name}"};
        for (int i = 0; i < 10; ++i) {
            runOnce(hookCommand, hookInput);
            runOnce(listCommand, {});
            runOnce(tmuxCommand, {});
        }
        for (int i = 0; i < rounds; ++i) {
            hook.add(hookCommand, hookInput);
            list.add(listCommand, {});
            tmux.add(tmuxCommand, {});
        }
        for (Figures* figures : {&hook, &list, &tmux})
            figures->finish();
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    worker.join();
    runOnce({"tmux", "-S", tmuxSocket, "kill-server"}, {});
    server.stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    std::printf("%d round trips each\n", rounds);
    print("quenmar hook claude", hook);
    print("quenmar ls", list);
    print("tmux display-message -p", tmux);
    std::printf("ratio to tmux (median): hook %.2f, ls %.2f\n", hook.median / tmux.median, list.median / tmux.median);
    return hook.failed || list.failed || tmux.failed ? 1 : 0;
}
