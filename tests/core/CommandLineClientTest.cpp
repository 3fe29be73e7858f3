// The client's decisions: whether it may start the application, how long it
// waits, and that looking for a running instance leaves its lock alone.
#include "core/CommandLineClient.h"
#include "core/ControlLine.h"
#include "core/InstanceLock.h"
#include "LockHolderProcess.h"
#include "support/BackgroundProcess.h"
#include "support/ChildRun.h"
#include "support/Fixtures.h"
#include "support/RawSocket.h"
#include "support/ManualClock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <charconv>
#include <future>
#include <thread>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct MarkerCase {
    const char* name;
    std::optional<std::string> profile;
    std::optional<std::chrono::seconds> quitAgo;  // no marker when absent
    bool blocks;
};

// GoogleTest finds this overload by the argument's type and prints the case's name; without it a
// failure would show the struct's raw bytes.
void PrintTo(const MarkerCase& c, std::ostream* out)
{
    *out << c.name;
}

class QuitMarkerRule : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(QuitMarkerRule, DecidesWhetherTheClientMayStartTheApplication)
{
    quenmar::test::TempHome home;
    // One moment serves both for writing the marker and for judging it, so the marker's age is
    // exact and the cases one second either side of the limit do not depend on the machine's
    // speed.
    const auto now = std::chrono::system_clock::now();
    const fs::path folder = home.root() / "daten";
    fs::create_directories(folder);
    if (GetParam().quitAgo) {
        // The marker file holds the time of quitting as text, in seconds since 1970 with a
        // fraction.
        const auto at = std::chrono::duration<double>((now - *GetParam().quitAgo).time_since_epoch()).count();
        quenmar::test::writeFile(folder / "quit.marker", std::to_string(at));
    }
    EXPECT_EQ(quenmar::quitMarkerBlocksStart(GetParam().profile, folder, now), GetParam().blocks);
}

// The cases place the limit around ten minutes: 599 s still blocks a start and 601 s no longer
// does. The profile "tmp" may start even 60 s after a quit, while another named profile is held
// back like the default one.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitMarkerRule,
    ::testing::Values(MarkerCase{"no_marker", std::nullopt, std::nullopt, false},
                      MarkerCase{"recent_quit", std::nullopt, 60s, true},
                      MarkerCase{"named_profile_recent_quit", "arbeit", 599s, true},
                      MarkerCase{"quit_long_ago", std::nullopt, 601s, false},
                      MarkerCase{"temporary_profile_ignores_it", "tmp", 60s, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineClient, LaunchCommandCarriesTheProfile)
{
    // Without a profile the command is the bare program path, with no empty "--profile" argument.
    EXPECT_EQ(quenmar::launchCommand("/opt/q/quenmar", std::nullopt), std::vector<std::string>{"/opt/q/quenmar"});
    EXPECT_EQ(quenmar::launchCommand("/opt/q/quenmar", "arbeit"),
              (std::vector<std::string>{"/opt/q/quenmar", "--profile", "arbeit"}));
}

TEST(CommandLineClient, WaitingGivesUpAfterThirtySecondsOfRetries)
{
    quenmar::test::TempHome home;
    quenmar::test::ManualClock clock;
    int attempts = 0;
    // Time passes only inside the sleep callback, which moves the manual clock on, so the test
    // takes no real half minute. Nobody listens on the socket path, so each attempt fails: 120
    // sleeps of 250 ms make exactly 30 s.
    const auto last = quenmar::waitForApplication(
        std::nullopt, quenmar::ControlRequest{{"ls"}, "/", std::nullopt}, (home.root() / "niemand.sock").string(),
        clock, [&](std::chrono::milliseconds interval) {
            EXPECT_EQ(interval, 250ms);
            ++attempts;
            clock.advance(interval);
        });
    ASSERT_TRUE(last);
    // The outer result says that waiting went without an error, the inner one is empty because no
    // answer ever came.
    EXPECT_FALSE(*last);
    EXPECT_EQ(attempts, 120);
}

TEST(CommandLineClient, AnAnswerEndsTheWaitAtOnce)
{
    quenmar::test::ManualClock clock;
    // The answer is already at hand, so the callback must not run even once, and the socket path,
    // which does not exist, does no harm.
    const auto last = quenmar::waitForApplication(quenmar::ControlResponse::ok("da"), quenmar::ControlRequest{{"ls"}, "/"},
                                                  "/nirgends.sock", clock, [](auto) { FAIL() << "slept"; });
    ASSERT_TRUE(last && *last);
    // The text given was "da"; the line end has been added on the way.
    EXPECT_EQ((*last)->standardOutput, "da\n");
}

TEST(CommandLineClient, SocketErrorsAreReported)
{
    // 125 characters, more than the 108 bytes Linux has for a socket path. A path cut to fit would
    // name a different file, so the request has to fail with the full path in its message.
    const std::string tooLong = "/tmp/" + std::string(120, 'x');
    const auto reply = quenmar::sendControlRequest(quenmar::ControlRequest{{"ls"}, "/"}, tooLong, 1s);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "Socket-Pfad zu lang: " + tooLong);
}

// What the client learns of a lock that can be opened.
std::optional<int> holderSeenBy(const fs::path& folder)
{
    const auto found = quenmar::findRunningInstance(folder);
    // Two layers: an error means the lock could not be examined and fails the test here, while an
    // empty value means that nobody holds it.
    EXPECT_TRUE(found) << found.error().message();
    return found ? *found : std::nullopt;
}

// A copy of the program holds the profile's lock, as a running instance would.
TEST(RunningInstance, IsFoundWithoutTakingItsLock)
{
    quenmar::test::TempHome home;
    const fs::path folder = home.root() / "daten";
    fs::create_directories(folder);
    EXPECT_EQ(holderSeenBy(folder), std::nullopt);
    {
        // The holder lives until the end of this block. After it the lock is free again although
        // its file may remain, so a mere lock file must not count as a running instance.
        quenmar::test::LockHolderProcess holder(home.root() / "programm/quenmar", folder);
        ASSERT_EQ(holder.answer(), "frei");
        EXPECT_EQ(holderSeenBy(folder), holder.pid());
        // The second process tries to take the lock for real. That it is told the first one's pid
        // proves that looking neither took nor released the lock.
        quenmar::test::LockHolderProcess second(home.root() / "programm/quenmar", folder);
        EXPECT_EQ(second.answer(), "läuft " + std::to_string(holder.pid())) << "the look took the lock";
    }
    EXPECT_EQ(holderSeenBy(folder), std::nullopt);

    // A lock file that is there but cannot be opened tells nothing either way.
    fs::remove(folder / "quenmar.lock");
    // A link to itself makes opening fail with ELOOP. This works for root as well, whom missing
    // permission bits would not stop.
    fs::create_symlink("quenmar.lock", folder / "quenmar.lock");
    const auto unknown = quenmar::findRunningInstance(folder);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), std::errc::too_many_symbolic_link_levels);
}



// Reads the pid from the text of the lock file. A missing file, an empty one or text that does not
// start with a positive number gives nothing. It does not tell whether that process still lives,
// so the caller checks this itself.
std::optional<int> lockHolder(const fs::path& folder)
{
    std::error_code error;
    if (!fs::exists(folder / "quenmar.lock", error))
        return std::nullopt;
    const std::string text = quenmar::test::readFile(folder / "quenmar.lock");
    int pid = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), pid).ec != std::errc() || pid <= 0)
        return std::nullopt;
    return pid;
}

// Only "nobody listens" may lead to a start: no socket file, or one that
// refuses (left behind by a crash).
class NobodyListens : public ::testing::TestWithParam<bool> {};

TEST_P(NobodyListens, TheClientStartsTheApplication)
{
    quenmar::test::TempHome home;
    // The application is started by the client and inherits this, so it needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (GetParam()) {
        fs::create_directories(home.dataFolder());
        // A socket file nobody listens on, as a crashed application leaves it.
        const int left = quenmar::test::bindUnixSocket((home.dataFolder() / "quenmar.sock").string(), -1);
        ASSERT_GE(left, 0);
        ::close(left);
    }
    const std::string quenmar = (quenmar::test::binaryFolder() / "quenmar").string();
    // The client goes on waiting for the application after its start, so it is given 1.5 s to
    // speak and is then left running.
    auto client = quenmar::test::runChild({quenmar, "ls"}, 1500ms, /*keepRunning=*/true);

    std::optional<int> instance;
    // The application writes its pid some time after the client has launched it, so both the file
    // and the living process are waited for.
    EXPECT_TRUE(quenmar::test::waitUntil(
        [&] { return (instance = lockHolder(home.dataFolder())) && !quenmar::test::hasEnded(*instance); }, 20s));
    if (instance) {
        // Not our child: ended by its pid and watched until it is gone.
        std::error_code error;
        // The link in /proc shows that the pid belongs to the built program and not to some other
        // process.
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(*instance) + "/exe", error).string(), quenmar);
        ::kill(*instance, SIGKILL);
        quenmar::test::waitUntil([&] { return quenmar::test::hasEnded(*instance); }, 10s);
    }
    // No exit status means the client was still running when runChild returned; it is a child of
    // this process and must be reaped as well as killed.
    if (!client.exitStatus) {
        ::kill(client.pid, SIGKILL);
        ::waitpid(client.pid, nullptr, 0);
    }
    EXPECT_NE(client.output.find("quenmar: starte Quenmar …"), std::string::npos) << client.output;
}

INSTANTIATE_TEST_SUITE_P(Sockets, NobodyListens, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "refused" : "missing"; });

// Runs the built program as the user nobody, with HOME in a folder of its
// own, and returns its exit status and merged output.
std::pair<int, std::string> runAsNobody(const std::vector<std::string>& words, const fs::path& home,
                                        const std::string& socket)
{
    int output[2];
    if (::pipe(output) != 0)
        return {-1, "pipe"};
    const std::string quenmar = (quenmar::test::binaryFolder() / "quenmar").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        // An empty input, so the program cannot read from the terminal the tests run in.
        const int input = ::open("/dev/null", O_RDONLY);
        ::dup2(input, STDIN_FILENO);
        // Groups go first and the user last: after setuid the process has lost the right to change
        // its groups. Status 120 tells a failure here from 127, a program that could not be
        // executed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(120);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("QUENMAR_SOCKET", socket.c_str(), 1);
        // The pointers refer to strings of the caller, which live on in the child until execv
        // replaces it. The list must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(quenmar.c_str())};
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    std::string text;
    char buffer[4096];
    ssize_t count;
    // Reading ends when the last write end is closed, which is why the parent closed its own copy
    // first. Reading comes before waitpid, because a child blocked on a full pipe would never
    // exit.
    while ((count = ::read(output[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Another user with the owner's socket path (say, the owner's HOME) may
// not open the socket; that is no reason to start an application of its own.
TEST(CommandLineClient, ASocketItMayNotOpenStartsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as another user needs root";
    quenmar::test::TempHome home;
    // Other users may pass through both folders without listing them. The refusal then comes from
    // the socket's own mode and not from a folder on the way to it.
    fs::permissions(home.root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path owner = home.root() / "besitzer";
    fs::create_directories(owner);
    fs::permissions(owner, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const std::string socket = (owner / "quenmar.sock").string();
    const int listening = quenmar::test::bindUnixSocket(socket, 16);
    ASSERT_GE(listening, 0);
    // The mode the application gives its socket.
    ASSERT_EQ(::chmod(socket.c_str(), 0600), 0);
    const fs::path otherHome = home.root() / "andere";
    fs::create_directories(otherHome);
    // The other user could write here, so a wrongly started application would leave its traces in
    // this folder.
    ASSERT_EQ(::chown(otherHome.c_str(), 65534, 65534), 0);

    const auto [status, output] = runAsNobody({"ls"}, otherHome, socket);
    EXPECT_EQ(status, 1) << output;
    EXPECT_EQ(output, "quenmar: Keine Verbindung zu " + socket +
                          ": keine Berechtigung. Quenmar wird nicht gestartet.\n");
    // The same refusal is silent and successful for the hook, because its output and status go to
    // Claude Code and not to a person.
    const auto [hookStatus, hookOutput] = runAsNobody({"hook", "claude"}, otherHome, socket);
    EXPECT_EQ(hookStatus, 0);
    EXPECT_EQ(hookOutput, "");
    // Nothing was started on either profile.
    EXPECT_FALSE(fs::exists(otherHome / ".local/share/de.ostrel.quenmar/quenmar.lock"));
    // Stronger than the missing lock: no folder of any kind was created.
    EXPECT_TRUE(fs::is_empty(otherHome));
    ::close(listening);
}

// A lock file that cannot be opened hides whether Quenmar runs.
TEST(CommandLineClient, AnUnreadableLockStartsNothing)
{
    quenmar::test::TempHome home;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(home.dataFolder());
    const fs::path lock = home.dataFolder() / "quenmar.lock";
    // A link to itself cannot be opened even by root, so the test needs no other user.
    fs::create_symlink("quenmar.lock", lock);
    // With no socket in the folder the client would normally start the application; here the
    // doubtful lock has to prevent it.
    const auto run = quenmar::test::runChild({(quenmar::test::binaryFolder() / "quenmar").string(), "ls"}, 10s);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(run.output.find("starte Quenmar"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(lock.string() + " kann nicht gelesen werden (zu viele symbolische Verknüpfungen)"),
              std::string::npos)
        << run.output;
    // The message has to name the socket as well as the lock, so that the user can see which
    // instance was meant.
    EXPECT_NE(run.output.find((home.dataFolder() / "quenmar.sock").string()), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_symlink(lock));
}

// Claude Code goes on whatever the hook says; what it says is German, the
// system's reason too.
TEST(Hook, AnInputItCannotReadIsNamedInGerman)
{
    quenmar::test::TempHome home;
    // The words after "sh" become $1 to $3: the socket path, the program and the input. The input
    // is a folder, which the shell can open for reading but from which the first read fails with
    // EISDIR.
    const auto run = quenmar::test::runChild(
        {"/bin/sh", "-c", R"(QUENMAR_SOCKET="$1" exec "$2" hook claude < "$3")", "sh",
         (home.root() / "quenmar.sock").string(), (quenmar::test::binaryFolder() / "quenmar").string(),
         home.root().string()},
        10s);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "quenmar: Hook-Eingabe nicht lesbar (ist ein Ordner), nichts gemeldet\n");
}

// An application whose queue is full for a moment (a burst of hooks) still
// gets the report: the hook waits for room within its three seconds.
TEST(Hook, WaitsForRoomInAFullQueue)
{
    quenmar::test::TempHome home;
    const std::string socket = (home.root() / "quenmar.sock").string();
    // The smallest backlog, so that a few connections fill the queue.
    const int listener = quenmar::test::bindUnixSocket(socket, 0);
    ASSERT_GE(listener, 0);
    std::vector<int> waiting;
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, because a blocking connect to a full queue would stop the test here
        // instead of giving EAGAIN.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most one byte less than the field holds leaves the terminating zero of the
        // cleared struct in place.
        socket.copy(address.sun_path, sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN) << "the queue should be full by now";
            ::close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    const fs::path document = home.root() / "hook.json";
    quenmar::test::writeFile(document, quenmar::test::fixture("claude/hooks/user-prompt-submit.json"));
    // The hook runs on a thread of its own, since this one has to play the application and answer
    // it.
    auto hook = std::async(std::launch::async, [&] {
        return quenmar::test::runChild({"/bin/sh", "-c", R"(QUENMAR_SOCKET="$1" exec "$2" hook claude < "$3")", "sh",
                                        socket, (quenmar::test::binaryFolder() / "quenmar").string(),
                                        document.string()},
                                       10s);
    });

    // The queue stays full for half of the hook's three seconds: long enough that its first
    // attempt fails, short enough that a retry can still succeed.
    std::this_thread::sleep_for(1500ms);
    // Accepting a connection is what takes it out of the queue and makes room; closing just the
    // client's end would not.
    for (const int fd : waiting) {
        ::close(::accept(listener, nullptr, nullptr));
        ::close(fd);
    }
    pollfd ready{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 3000), 1) << "the hook gave up";
    const int connection = ::accept(listener, nullptr, nullptr);
    const auto request = quenmar::readControlLine(connection);
    ASSERT_TRUE(request);
    // The prompt event arrives translated into the session status "working".
    EXPECT_NE(request->find(R"("status","working")"), std::string::npos) << *request;
    // The hook waits for an answer to its report, so one is sent before the connection is closed.
    quenmar::writeControlLine(connection, quenmar::ControlResponse::ok("").encode());
    ::close(connection);
    const auto run = hook.get();
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(run.output, "");
    ::close(listener);
}

struct EndlessInput {
    const char* name;
    // Writes the hook's standard input to its standard output.
    const char* feeder;
    // The complete standard error expected, compared exactly.
    const char* said;
};

void PrintTo(const EndlessInput& c, std::ostream* out)
{
    *out << c.name;
}

class HookInput : public ::testing::TestWithParam<EndlessInput> {};

// 1 GiB of valid JSON took the hook to 5 GB for 40 s; input that never
// closed kept it waiting until killed; ten million nested arrays took
// 745 MB and then said nothing. Each now ends within the input's time,
// small, reporting nothing and saying why.
TEST_P(HookInput, EndsSmallWithinItsTimeAndReportsNothing)
{
    quenmar::test::TempHome home;
    const std::string socket = (home.root() / "quenmar.sock").string();
    // Nobody accepts on this socket. It is there so that a report sent by mistake would wait in
    // the queue and be seen at the end.
    const int listener = quenmar::test::bindUnixSocket(socket, 8);
    ASSERT_GE(listener, 0);
    int input[2];
    int said[2];
    // Close-on-exec leaves each program just the ends put on its standard streams. Otherwise the
    // hook would hold the write end of its own input and could never see it close.
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
    const std::string quenmar = (quenmar::test::binaryFolder() / "quenmar").string();

    // The feeder gets a process group of its own, so that the shell and the commands of its
    // pipeline can be killed together. Parent and child both call setpgid, so the group exists
    // whichever of them runs first.
    const pid_t feeder = ::fork();
    if (feeder == 0) {
        ::setpgid(0, 0);
        ::dup2(input[1], STDOUT_FILENO);
        ::execl("/bin/sh", "sh", "-c", GetParam().feeder, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(feeder, feeder);
    const auto began = std::chrono::steady_clock::now();
    const pid_t hook = ::fork();
    if (hook == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(said[1], STDERR_FILENO);
        ::setenv("QUENMAR_SOCKET", socket.c_str(), 1);
        ::execl(quenmar.c_str(), quenmar.c_str(), "hook", "claude", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The parent gives up its copies too. While it held said[1], the read loop below would never
    // reach the end; while it held input[0], a feeder would not notice that the hook has gone.
    for (const int fd : {input[0], input[1], said[1]})
        ::close(fd);

    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    // wait4 also returns the resource use of this one child, so the peak memory of the feeder is
    // not mixed in. Polling bounds the wait at 30 s.
    while ((ended = ::wait4(hook, &status, WNOHANG, &usage)) == 0 &&
           std::chrono::steady_clock::now() - began < 30s)
        std::this_thread::sleep_for(10ms);
    const auto took = std::chrono::steady_clock::now() - began;
    // A hook that hangs is ended here, but "ended" stays 0, so the assertion below still reports
    // it after the feeder has been cleaned up.
    if (ended == 0) {
        ::kill(hook, SIGKILL);
        ::waitpid(hook, nullptr, 0);
    }
    ::kill(-feeder, SIGKILL);
    ::waitpid(feeder, nullptr, 0);
    // Reading after the hook's exit is enough, because the pipe keeps what was written and the
    // expected message is far smaller than its buffer.
    std::string stderrText;
    char buffer[4096];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
        stderrText.append(buffer, static_cast<std::size_t>(n));
    ::close(said[0]);

    std::cout << GetParam().name << ": ended after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms, peak "
              << usage.ru_maxrss / 1024 << " MiB\n";
    ASSERT_EQ(ended, hook) << "still running after 30 s";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The input's own time, and no more than a loaded machine adds.
    EXPECT_LT(took, quenmar::CommandLineClient::hookInputTime + 5s);
    // Linux counts the peak in KiB, so the limit of 64 MiB is reached at a value of 65536.
    EXPECT_LT(usage.ru_maxrss * 1024L, 64L << 20);
    EXPECT_EQ(stderrText, GetParam().said);
    pollfd reported{listener, POLLIN, 0};
    // A timeout of 0 suffices: the hook has ended, so a connection it made would already be in the
    // queue.
    EXPECT_EQ(::poll(&reported, 1, 0), 0) << "nothing is reported";
    ::close(listener);
}

// Each case meets a different limit. DeeplyNested is 4,000,000 bytes, just under the 4,194,304 of
// 4 MiB, so its depth stops it and not its size. JustTooDeep is tiny, but 300 arrays inside one
// object make 301 levels against the 256 allowed. NeverClosed sends a few bytes, and its sleep
// then holds the pipe open, so just the time limit can end it.
INSTANTIATE_TEST_SUITE_P(
    Cases, HookInput,
    ::testing::Values(
        EndlessInput{"OneGibibyte",
                     R"(printf '{"hook_event_name":"UserPromptSubmit","cwd":"/tmp","prompt":"'; )"
                     R"(head -c 1073741824 /dev/zero | tr '\000' x; printf '"}')",
                     "quenmar: Hook-Eingabe größer als 4 MiB, nichts gemeldet\n"},
        EndlessInput{"NeverClosed", R"(printf '{"hook_event_name":"UserPromptSubmit",'; exec sleep 600)",
                     "quenmar: Hook-Eingabe nicht innerhalb von 5 s vollständig, nichts gemeldet\n"},
        // Within the size: two million levels, which the parser would hold.
        EndlessInput{"DeeplyNested",
                     R"(head -c 2000000 /dev/zero | tr '\000' '['; head -c 2000000 /dev/zero | tr '\000' ']')",
                     "quenmar: Hook-Eingabe tiefer als 256 Ebenen verschachtelt, nichts gemeldet\n"},
        // A hook event with a tool input nested just beyond the limit.
        EndlessInput{"JustTooDeep",
                     R"(printf '{"hook_event_name":"PermissionRequest","tool_input":'; )"
                     R"(head -c 300 /dev/zero | tr '\000' '['; head -c 300 /dev/zero | tr '\000' ']'; printf '}')",
                     "quenmar: Hook-Eingabe tiefer als 256 Ebenen verschachtelt, nichts gemeldet\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
