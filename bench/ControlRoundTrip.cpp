// Round trips of the command-line client against a running control server
// (`quenmar hook claude` and `quenmar ls`), beside `tmux display-message -p`
// against a running tmux server, measured in one run on the same machine.
// The server answers through the application's dispatcher over the real
// session registry, group store and attach manager holding 100 sessions in
// ten groups, so `ls --json` lists them all and each hook's caller is found
// from its process. Then both servers under load: 200 clients at once, ten
// commands each, among them captures of a terminal holding some 770 KB.
// Last, bursts that must not hold up anyone else: 200 `capture --all` of a
// session that printed 300,000 lines at once, by clients that never read
// and by clients that do, and 1,000 idle connections; `ls` and a status
// report are timed one after the other while each lasts.
// `bench_control ROUNDS --bursts` runs the bursts alone.
#include "BenchTiming.h"
#include "control/CallerSession.h"
#include "control/ControlDispatcher.h"
#include "control/ControlServer.h"
#include "model/GroupStore.h"
#include "sessions/AttachManager.h"
#include "sessions/SessionRegistry.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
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

// The workspace of a window showing the first ten sessions.
class BenchHost final : public quenmar::ControlHost {
public:
    bool hasMainWindow() const override { return true; }
    std::optional<QString> focused() const override { return shown.value(0); }
    QStringList selected() const override { return shown; }
    quenmar::LayoutMode mode() const override { return quenmar::LayoutMode::grid; }
    bool zen() const override { return false; }
    void select(const QStringList&, bool, bool) override {}
    void focus(const QString&, bool) override {}
    void setMode(quenmar::LayoutMode) override {}
    void toggleZoom() override {}
    quenmar::ControlResult<QString> startSession(const std::optional<quenmar::Group>&, const QString&, bool,
                                                 const std::optional<QString>&, const std::optional<QString>&,
                                                 const std::optional<quenmar::LocalModelRef>&) override
    {
        return quenmar::controlFailure("nicht im Messlauf");
    }
    quenmar::ControlResult<QString> startRemoteSession(const QString&, const std::optional<QString>&, bool) override
    {
        return quenmar::controlFailure("nicht im Messlauf");
    }
    quenmar::ControlResult<void> confirmCloseSession(const QString&, bool) override { return {}; }
    quenmar::ControlResult<void> confirmCloseGroup(const QString&, bool) override { return {}; }
    void refreshWindows() override {}
    void titleSession(const quenmar::Session&) override {}
    quenmar::PiModelChoice piSessionModel() const override { return {}; }

    QStringList shown;
};

void print(const char* name, const Figures& figures)
{
    std::printf("%-32s median %7.3f ms   mean %7.3f ms%s\n", name, figures.median, figures.mean,
                figures.failed ? "   (some runs failed)" : "");
}

// One command of a client under load: its words and its standard input.
using LoadCommand = std::pair<std::vector<std::string>, std::string>;

// Every command's time from start to end when `clients` clients run at once,
// each `each` commands one after the other.
struct Load {
    std::vector<double> times;
    std::vector<double> hookTimes;  // of the status reports among them
    double wall = 0;
    bool failed = false;

    static double percentile(const std::vector<double>& sorted, double share)
    {
        if (sorted.empty())
            return 0;
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(share * static_cast<double>(sorted.size())))];
    }
    double percentile(double share) const { return percentile(times, share); }

    static Load run(int clients, int each, const std::function<LoadCommand(int client, int step)>& command)
    {
        Load load;
        std::mutex mutex;
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int client = 0; client < clients; ++client) {
            threads.emplace_back([&, client] {
                for (int step = 0; step < each; ++step) {
                    const auto [argv, input] = command(client, step);
                    const auto begun = Clock::now();
                    const bool ok = runOnce(argv, input);
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
                    const std::lock_guard lock(mutex);
                    load.times.push_back(ms);
                    if (argv.size() > 1 && argv[1] == "hook")
                        load.hookTimes.push_back(ms);
                    load.failed |= !ok;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        load.wall = std::chrono::duration<double>(Clock::now() - start).count();
        std::sort(load.times.begin(), load.times.end());
        std::sort(load.hookTimes.begin(), load.hookTimes.end());
        return load;
    }
};

void print(const char* name, const Load& load)
{
    std::printf("%-32s p50 %8.1f ms   p95 %8.1f ms   all done in %6.1f s%s\n", name, load.percentile(0.5),
                load.percentile(0.95), load.wall, load.failed ? "   (some runs failed)" : "");
}

// The standard output of a shell command.
std::string outputOf(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Prints 10,000 lines of 76 digits and a line feed: some 770 KB of scrollback.
const char* fillCommand = "awk 'BEGIN { for (i = 0; i < 10000; i++) printf \"%076d\\n\", i }'";
// Prints 300,000 lines of 72 digits; the default scrollback keeps the last
// 10,000 of them, some 740 KB.
const char* longFillCommand = "awk 'BEGIN { for (i = 0; i < 300000; i++) printf \"%072d\\n\", i }'";
const QString longFillLast = QStringLiteral("%1").arg(299999, 72, 10, QChar(u'0'));

// Processor time of this process's main thread so far, in seconds.
double mainThreadSeconds()
{
    std::ifstream stat("/proc/self/task/" + std::to_string(getpid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip;
    double user = 0, system = 0;
    fields >> user >> system;
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}


// A peer by hand: connected to the socket (waiting while the server's
// backlog is full); -1 when that failed.
int connectTo(const std::string& socket)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// The same with one request line sent and the sending side closed.
int sendRequest(const std::string& socket, const std::string& line)
{
    const int fd = connectTo(socket);
    if (fd >= 0) {
        (void)!::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
    }
    return fd;
}

// How many of the connections have their reply, or have been closed.
std::size_t answered(const std::vector<int>& fds)
{
    std::vector<pollfd> watched;
    for (const int fd : fds)
        watched.push_back({fd, POLLIN, 0});
    ::poll(watched.data(), watched.size(), 0);
    return static_cast<std::size_t>(
        std::count_if(watched.begin(), watched.end(), [](const pollfd& p) { return p.revents != 0; }));
}

// One `ls` over the socket from this process, its whole reply read: the
// server's share of a round trip, without starting a client.
bool listOverSocket(const std::string& socket)
{
    const int fd = sendRequest(socket, R"({"argv":["ls"],"cwd":"/"})" "\n");
    if (fd < 0)
        return false;
    std::string reply;
    char buffer[65536];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    return reply.rfind(R"({"status":0,)", 0) == 0;
}

// Round trips of `ls` and of a status report, each in a loop of its own,
// while a burst lasts (and at least ten of each); beside them `ls` over
// the socket alone, and the start of a program that does nothing, for the
// share of the machine the burst leaves to any process.
struct Probes {
    std::vector<double> list;
    std::vector<double> status;
    std::vector<double> socketList;
    std::vector<double> nothing;
    std::atomic<bool> failed = false;
    double mainSeconds = 0;  // the server's main thread, processor time

    void during(const std::string& socket, const std::string& quenmar, const std::function<bool()>& busy)
    {
        const std::vector<std::string> listCommand{quenmar, "ls"};
        const std::vector<std::string> statusCommand{quenmar, "status", "idle", "-t", "claude-2", "--title", "Titel"};
        std::mutex mutex;
        const auto probe = [&](const std::function<bool()>& once, std::vector<double>& times) {
            for (;;) {
                {
                    const std::lock_guard lock(mutex);
                    if (!busy() && times.size() >= 10)
                        return;
                }
                const auto begun = Clock::now();
                failed = !once() || failed;
                times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
            }
        };
        const double mainBefore = mainThreadSeconds();
        std::vector<std::thread> others;
        others.emplace_back([&] { probe([&] { return runOnce(statusCommand, {}); }, status); });
        others.emplace_back([&] { probe([&] { return listOverSocket(socket); }, socketList); });
        others.emplace_back([&] { probe([] { return runOnce({"true"}, {}); }, nothing); });
        probe([&] { return runOnce(listCommand, {}); }, list);
        for (std::thread& other : others)
            other.join();
        mainSeconds = mainThreadSeconds() - mainBefore;
        for (auto* times : {&list, &status, &socketList, &nothing})
            std::sort(times->begin(), times->end());
    }
};

void print(const char* name, const Probes& probes, double seconds)
{
    std::printf("%s (burst over in %.1f s, main thread busy %.2f s)\n", name, seconds, probes.mainSeconds);
    for (auto [what, times] : {std::pair{"  quenmar ls", &probes.list},
                               {"  quenmar status --title", &probes.status},
                               {"  ls over the socket alone", &probes.socketList},
                               {"  true (no server)", &probes.nothing}})
        std::printf("%-32s p50 %8.1f ms   p95 %8.1f ms   max %8.1f ms   (%zu runs)%s\n", what,
                    Load::percentile(*times, 0.5), Load::percentile(*times, 0.95), times->back(), times->size(),
                    probes.failed ? "   (some runs failed)" : "");
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak of this process's resident memory so far, in MB.
double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// 200 captures of the whole buffer at once by clients that never read
// their reply; probed until every reply has come and the server's write
// deadline has passed.
void nonReadingCaptures(const std::string& socket, const std::string& quenmar, const std::string& key)
{
    const std::string line = R"({"argv":["capture","--all","-t",")" + key + R"("],"cwd":"/"})" "\n";
    std::vector<int> fds(200, -1);
    std::atomic<int> opened = 0;
    const auto start = Clock::now();
    std::thread burst([&] {
        for (int& fd : fds) {
            fd = sendRequest(socket, line);
            ++opened;
        }
    });
    double over = 0;
    Probes probes;
    probes.during(socket, quenmar, [&] {
        if (opened < 200 || answered(fds) < fds.size())
            return true;
        if (over == 0)
            over = secondsSince(start);
        return secondsSince(start) < 6;
    });
    burst.join();
    for (const int fd : fds)
        if (fd >= 0)
            ::close(fd);
    print("200 capture --all at once, clients that do not read", probes, over);
}

// 200 `quenmar capture --all` at once, each reading its reply, started by a
// shell of their own (as scripts start them), not by threads of this
// process, which also holds the server.
void readingCaptures(const std::string& socket, const std::string& quenmar, const std::string& key)
{
    const std::string script = "failed=0; pids=; for i in $(seq 200); do \"$0\" capture --all -t \"$1\" >/dev/null & "
                               "pids=\"$pids $!\"; done; for pid in $pids; do wait $pid || failed=1; done; exit $failed";
    std::atomic<bool> running = true;
    bool ok = true;
    const auto start = Clock::now();
    double over = 0;
    std::thread clients([&] {
        ok = runOnce({"sh", "-c", script, quenmar, key}, {});
        over = secondsSince(start);
        running = false;
    });
    Probes probes;
    probes.during(socket, quenmar, [&] { return running.load(); });
    clients.join();
    print("200 quenmar capture --all at once, reading", probes, over);
    if (!ok)
        std::printf("  some of the captures failed\n");
}

// 1,000 connections that never send a request, opened as fast as the
// server takes them; probed until the server's receive limit has passed.
void idleConnections(const std::string& socket, const std::string& quenmar)
{
    std::vector<int> fds(1000, -1);
    std::atomic<int> opened = 0;
    std::vector<std::thread> openers;
    const auto start = Clock::now();
    for (int t = 0; t < 10; ++t)
        openers.emplace_back([&, t] {
            for (int i = t * 100; i < (t + 1) * 100; ++i) {
                fds[static_cast<std::size_t>(i)] = connectTo(socket);
                ++opened;
            }
        });
    double over = 0;
    Probes probes;
    probes.during(socket, quenmar, [&] {
        if (opened < 1000)
            return true;
        if (over == 0)
            over = secondsSince(start);
        return secondsSince(start) < 6;
    });
    for (std::thread& opener : openers)
        opener.join();
    const auto refused = std::count(fds.begin(), fds.end(), -1);
    for (const int fd : fds)
        if (fd >= 0)
            ::close(fd);
    print("1,000 idle connections", probes, over);
    if (refused > 0)
        std::printf("  %ld of the connections could not be made\n", static_cast<long>(refused));
}

}  // namespace

int main(int argc, char** argv)
{
    // A terminal is a widget: the capture needs one, and no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const bool burstsOnly = argc > 2 && std::string(argv[2]) == "--bursts";
    const int clients = 200;
    const int each = 10;

    char folderName[] = "/tmp/quenmar-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    const std::filesystem::path folder(folderName);
    const std::string socket = (folder / "quenmar.sock").string();
    const std::string tmuxSocket = (folder / "tmux.sock").string();
    const std::string quenmar = QUENMAR_BINARY_DIR "/quenmar";
    const std::string hookInput = QUENMAR_FIXTURE_DIR "/claude/hooks/user-prompt-submit.json";

    // Everything the application reads and writes stays in the folder.
    setenv("HOME", folderName, 1);
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        unsetenv(variable);
    const auto path = [&](const char* name) { return QString::fromStdString((folder / name).string()); };
    const quenmar::ClaudeCLI cli(QStringLiteral("/bin/false"), {{QStringLiteral("HOME"), path("")}});
    quenmar::SessionRegistry registry(cli, path("sessions.json"));
    quenmar::GroupStore store(path("groups.json"));
    quenmar::AttachManager attach(cli);
    BenchHost host;
    for (int g = 0; g < 10; ++g) {
        quenmar::Group group = store.makeGroup(QStringLiteral("/home/nutzer/projekt-%1").arg(g));
        for (int i = 0; i < 10; ++i) {
            quenmar::Session session;
            session.id = QStringLiteral("claude-%1").arg(g * 10 + i);
            session.sessionId = QStringLiteral("%1-0000-4000-8000-000000000000").arg(g * 10 + i, 8, 10, QChar(u'0'));
            session.cwd = group.cwd;
            session.customName = QStringLiteral("Session %1 in Projekt %2").arg(i).arg(g);
            session.rawStatus = i % 3 == 0 ? QStringLiteral("waiting") : QStringLiteral("idle");
            registry.add(session);
            group.sessionIds.append(session.id);
            if (g == 0)
                host.shown.append(session.id);
        }
        store.add(group);
    }
    // A shell whose terminal holds the output the captures under load take.
    const std::filesystem::path shellFolder = folder / "shell";
    std::filesystem::create_directories(shellFolder);
    quenmar::Session shell;
    shell.id = QStringLiteral("shell-load");
    shell.cwd = QString::fromStdString(shellFolder.string());
    shell.customName = QStringLiteral("Ausgabe");
    registry.add(shell);
    quenmar::Group shellGroup = store.makeGroup(shell.cwd);
    shellGroup.sessionIds.append(shell.id);
    store.add(shellGroup);
    attach.startAgentSession(shell);
    const auto waitFor = [](const std::function<bool()>& condition) {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (!condition() && Clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    };
    if (!waitFor([&] { return attach.terminal(shell.id) && attach.terminal(shell.id)->isProcessRunning(); })) {
        std::fprintf(stderr, "the shell's terminal did not start\n");
        return 1;
    }
    attach.terminal(shell.id)->sendText(QString::fromLatin1(fillCommand) + QStringLiteral("\r"));
    if (!waitFor([&] { return attach.terminal(shell.id)->bufferText().size() > 700'000; })) {
        std::fprintf(stderr, "the shell's output did not arrive\n");
        return 1;
    }
    // The session of the bursts, beside the hooks' session so that they may
    // capture it.
    quenmar::Session longShell = shell;
    longShell.id = QStringLiteral("shell-long");
    longShell.customName = QStringLiteral("Lange Ausgabe");
    registry.add(longShell);
    store.assignSession(longShell.id, store.groups().front().id);
    attach.startAgentSession(longShell);
    if (!waitFor([&] { return attach.terminal(longShell.id) && attach.terminal(longShell.id)->isProcessRunning(); })) {
        std::fprintf(stderr, "the long shell's terminal did not start\n");
        return 1;
    }
    attach.terminal(longShell.id)->sendText(QString::fromLatin1(longFillCommand) + QStringLiteral("\r"));
    if (!waitFor([&] { return attach.terminal(longShell.id)->bufferText().contains(longFillLast); })) {
        std::fprintf(stderr, "the long shell's output did not arrive\n");
        return 1;
    }

    quenmar::ControlDispatcher dispatcher(store, host);
    dispatcher.setServices(&registry, &attach);
    // The hooks are this process's children: found one step up from them,
    // as a hook is found below its session's terminal.
    const QMap<std::int32_t, QString> terminals{{static_cast<std::int32_t>(getpid()), QStringLiteral("claude-1")}};
    dispatcher.callerOf = [&terminals](std::int32_t peer) { return quenmar::resolveCallerSession(peer, terminals); };
    quenmar::ControlServer server(socket, [&dispatcher](const quenmar::ControlRequest& request, std::int32_t peer,
                                                        const quenmar::ControlServer::Reply& reply) {
        dispatcher.answer(request, peer, reply);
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
    // The same output in a pane of its own, kept whole in its history.
    runOnce({"tmux", "-S", tmuxSocket, "set-option", "-g", "history-limit", "20000"}, {});
    runOnce({"tmux", "-S", tmuxSocket, "new-window", "-d", "-t", "bench:9", "-n", "load"}, {});
    runOnce({"tmux", "-S", tmuxSocket, "send-keys", "-t", "bench:9", fillCommand, "Enter"}, {});
    const std::string tmuxCapture = "tmux -S " + tmuxSocket + " capture-pane -p -S - -t bench:9";
    if (!waitFor([&] { return outputOf(tmuxCapture).size() > 700'000; })) {
        std::fprintf(stderr, "the tmux pane's output did not arrive\n");
        return 1;
    }

    // The work runs beside the event loop, which serves the socket.
    const auto inLoop = [](const std::function<void()>& work) {
        std::thread worker([&work] {
            work();
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QCoreApplication::exec();
        worker.join();
    };
    const auto bursts = [&] {
        const std::string key = longShell.id.toStdString();
        std::printf("\nBursts against a session that printed 300,000 lines (capture --all %zu KB); peak memory "
                    "before %.0f MB\n",
                    static_cast<std::size_t>(attach.terminal(longShell.id)->bufferText().toUtf8().size() / 1000),
                    peakMegabytes());
        inLoop([&] {
            Figures alone;
            for (int i = 0; i < 5; ++i)
                alone.add({quenmar, "capture", "--all", "-t", key}, {});
            alone.finish();
            const double processor = quenmar::bench::processorMs(RUSAGE_CHILDREN);
            runOnce({quenmar, "capture", "--all", "-t", key}, {});
            std::printf("%-32s median %7.1f ms, the client's processor time %.1f ms\n", "one capture --all alone",
                        alone.median, quenmar::bench::processorMs(RUSAGE_CHILDREN) - processor);
            nonReadingCaptures(socket, quenmar, key);
            readingCaptures(socket, quenmar, key);
            idleConnections(socket, quenmar);
        });
        std::printf("peak memory after the bursts %.0f MB\n", peakMegabytes());
    };
    const auto finish = [&] {
        runOnce({"tmux", "-S", tmuxSocket, "kill-server"}, {});
        server.stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    if (burstsOnly) {
        bursts();
        finish();
        return 0;
    }

    Figures hook, list, text, tmux;
    Load quenmarLoad, tmuxLoad;
    double mainSeconds = 0;
    // Interleaved, so that a change in the machine's load falls on all three.
    inLoop([&] {
        const std::vector<std::string> hookCommand{quenmar, "hook", "claude"};
        const std::vector<std::string> listCommand{quenmar, "ls", "--json"};
        const std::vector<std::string> textCommand{quenmar, "ls"};
        const std::vector<std::string> tmuxCommand{"tmux", "-S", tmuxSocket, "display-message", "-p",
                                                   "#{session_name}"};
        for (int i = 0; i < 10; ++i) {
            runOnce(hookCommand, hookInput);
            runOnce(listCommand, {});
            runOnce(textCommand, {});
            runOnce(tmuxCommand, {});
        }
        for (int i = 0; i < rounds; ++i) {
            hook.add(hookCommand, hookInput);
            list.add(listCommand, {});
            text.add(textCommand, {});
            tmux.add(tmuxCommand, {});
        }
        for (Figures* figures : {&hook, &list, &text, &tmux})
            figures->finish();

        // Under load: each client's commands go round the seven kinds,
        // starting one further along than the client before.
        const std::string shellKey = "shell-load";
        const auto ours = [&](int client, int step) -> LoadCommand {
            switch ((client + step) % 7) {
            case 0: return {{quenmar, "ls"}, {}};
            case 1: return {{quenmar, "ls", "--json"}, {}};
            case 2: return {{quenmar, "capture", "-t", shellKey}, {}};
            case 3: return {{quenmar, "capture", "--all", "-t", shellKey}, {}};
            case 4: return {{quenmar, "hook", "claude"}, hookInput};
            case 5: return {{quenmar, "send", "--no-enter", "-t", shellKey, "x"}, {}};
            default: return {{quenmar, "rename", "-t", "claude-5", "Name " + std::to_string(client)}, {}};
            }
        };
        const std::vector<std::string> display{"tmux", "-S", tmuxSocket, "display-message", "-p", "#{session_name}"};
        const auto theirs = [&](int client, int step) -> LoadCommand {
            switch ((client + step) % 7) {
            case 2: return {{"tmux", "-S", tmuxSocket, "capture-pane", "-p", "-t", "bench:9"}, {}};
            case 3: return {{"tmux", "-S", tmuxSocket, "capture-pane", "-p", "-S", "-", "-t", "bench:9"}, {}};
            default: return {display, {}};
            }
        };
        const double mainBefore = mainThreadSeconds();
        quenmarLoad = Load::run(clients, each, ours);
        mainSeconds = mainThreadSeconds() - mainBefore;
        tmuxLoad = Load::run(clients, each, theirs);
    });

    // The application's own share of a listing: the main thread's time for
    // one `ls --json` answer, without socket and client.
    std::size_t listed = 0;
    const auto answered = Clock::now();
    for (int i = 0; i < rounds; ++i)
        dispatcher.answerControl({{"ls", "--json"}, "/", std::nullopt},
                                 [&listed](const quenmar::ControlResponse& response) { listed = response.standardOutput.size(); });
    const double perAnswer = std::chrono::duration<double, std::milli>(Clock::now() - answered).count() / rounds;

    std::printf("%d round trips each\n", rounds);
    std::printf("%-32s %7.3f ms on the main thread, %zu bytes\n", "ls --json answer (100 sessions)", perAnswer, listed);
    print("quenmar hook claude", hook);
    print("quenmar ls --json (100 sessions)", list);
    print("quenmar ls (100 sessions)", text);
    print("tmux display-message -p", tmux);
    std::printf("ratio to tmux (median): hook %.2f, ls --json %.2f, ls %.2f\n", hook.median / tmux.median,
                list.median / tmux.median, text.median / tmux.median);

    const int commands = clients * each;
    std::printf("\n%d clients at once, %d commands each (ls, ls --json, capture, capture --all of %zu KB, hook, send, "
                "rename; tmux: capture-pane -p, with -S -, display-message -p)\n",
                clients, each, static_cast<std::size_t>(attach.terminal(shell.id)->bufferText().toUtf8().size() / 1000));
    print("quenmar, every command", quenmarLoad);
    std::printf("%-32s p50 %8.1f ms   p95 %8.1f ms\n", "quenmar hook claude among them",
                Load::percentile(quenmarLoad.hookTimes, 0.5), Load::percentile(quenmarLoad.hookTimes, 0.95));
    print("tmux, every command", tmuxLoad);
    std::printf("ratio to tmux: p50 %.2f, p95 %.2f; main thread %.2f ms a command\n",
                quenmarLoad.percentile(0.5) / tmuxLoad.percentile(0.5),
                quenmarLoad.percentile(0.95) / tmuxLoad.percentile(0.95), 1000 * mainSeconds / commands);
    bursts();
    finish();
    return hook.failed || list.failed || text.failed || tmux.failed || quenmarLoad.failed || tmuxLoad.failed ? 1 : 0;
}
