/*
 * Starts a program with posix_spawn, collects what it prints and waits for its end under a time
 * limit and an output limit. runProgram hands the request to a Run, whose start wires up the
 * child's descriptors and spawns it; supervise then alternates between looking at the child and
 * one poll round over the descriptors, and waitForExit sees to it that the child is reaped. The
 * start gate's lock covers the spawn together with the entry of the child's group, and later the
 * group's last kill together with its removal. Groups are signalled while their leader is
 * unreaped, so the number still belongs to them.
 */
#include "core/ProgramRunner.h"

#include "core/SpawnAttributes.h"
#include "core/SystemErrorText.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <system_error>
#include <utility>

extern char** environ;

namespace quenmar {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Longest single wait. A descendant may hold the pipes open after the child has ended, and poll
// would not report that end, so supervise has to wake up and look.
constexpr int pollCeilingMs = 100;
constexpr size_t readChunk = 65536;

// Owns one file descriptor and closes it when it is replaced, reset or destroyed; -1 stands for
// none. It can be moved but not copied, so two objects do not close the same number.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

struct Pipe {
    Descriptor read;
    Descriptor write;
};

// Close-on-exec keeps a program started at the same moment by another thread from inheriting the
// write end, which would hold back end of file. The copies dup2 makes for the child do not carry
// the flag.
bool openPipe(Pipe& pipe)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    pipe.read.reset(fds[0]);
    pipe.write.reset(fds[1]);
    return true;
}

// A socket rather than a pipe, so writing to a child that has stopped reading
// can use MSG_NOSIGNAL instead of raising SIGPIPE in the whole process.
bool openInputSocket(Pipe& pipe)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    ::shutdown(fds[0], SHUT_RD);
    ::shutdown(fds[1], SHUT_WR);
    pipe.write.reset(fds[0]);
    pipe.read.reset(fds[1]);
    return true;
}

// The flag belongs to the open file description, and each end of a pipe or socket pair has its
// own, so the child's ends stay blocking.
void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

std::unexpected<Error> launchFailure(const std::string& executable, int error)
{
    return failure("„" + executable + "“ ließ sich nicht starten: " + systemErrorText(error));
}

// The deadline of a run, or nothing when the limit is too far off to matter.
std::optional<SteadyClock::time_point> deadlineFor(double seconds)
{
    // 100 years are 3,153,600,000 seconds, well below the roughly 292 years that a signed 64-bit
    // count of nanoseconds can hold, so a limit that gets past this test converts without
    // overflow. Infinity and NaN mean no deadline.
    constexpr double farOff = 100.0 * 365 * 24 * 3600;
    if (std::isnan(seconds) || seconds >= farOff)
        return std::nullopt;
    // A negative limit counts as zero, so the deadline has passed by the first check.
    const auto limit = std::chrono::duration<double>(std::max(seconds, 0.0));
    return SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(limit);
}

// Rounds up, so 0.4 ms left gives a wait of 1 ms instead of a busy loop of zero waits. With a
// ceiling of 100, 250 ms left gives 100 and a deadline already past gives 0.
int millisecondsUntil(std::optional<SteadyClock::time_point> deadline, int ceiling)
{
    if (!deadline)
        return ceiling;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, ceiling));
}

// Exit code 3 gives 3; death by SIGKILL gives 9.
int terminationStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return waitStatus;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// closing null marks the end of the list for posix_spawn.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// A negative pid addresses a whole group. While the lock is held, a reap in another thread waits
// in ProgramGroup::kill and cannot yet free a leader's number.
void StartGate::killGroups()
{
    std::lock_guard guard(m_lock);
    for (const pid_t group : m_groups)
        ::kill(-group, SIGKILL);
}

// Holds the gate, if any, while a child is started.
class ProgramStart {
public:
    explicit ProgramStart(StartGate* gate) : m_gate(gate)
    {
        if (gate)
            m_guard = std::unique_lock(gate->m_lock);
        m_refused = gate && gate->m_closed;
    }
    bool refused() const { return m_refused; }
    // Called with the gate still held, so a closing gate sees the group.
    void addGroup(pid_t group)
    {
        if (m_gate)
            m_gate->m_groups.insert(group);
    }

private:
    StartGate* m_gate;
    // Released when the object is destroyed, so the object's scope has to span both the spawn and
    // `addGroup`.
    std::unique_lock<std::mutex> m_guard;
    bool m_refused = false;
};

// Kills a program's group while its leader is not yet reaped: until then the
// group's number cannot pass to another process.
class ProgramGroup {
public:
    // `forget` is set when the leader is about to be reaped: signal and removal then happen under
    // one lock, and killGroups no longer finds the number. A kill at a limit leaves the group
    // listed, because the reaping is still to come.
    static void kill(StartGate* gate, pid_t group, bool forget)
    {
        std::unique_lock<std::mutex> guard;
        if (gate)
            guard = std::unique_lock(gate->m_lock);
        ::kill(-group, SIGKILL);
        if (gate && forget)
            gate->m_groups.erase(group);
    }
};

namespace {

// Carries a single run from spawn to reaping; `start` is meant for one call, since the readers and
// the reaped status are not reset. The request is referred to, not copied, and must outlive the
// object.
class Run {
public:
    explicit Run(const ProgramRequest& request) : m_request(request) {}

    Result<ProgramOutput> start()
    {
        Pipe out, err, in;
        if (!openPipe(out))
            return launchFailure(m_request.executable, errno);
        if (m_request.stderrMode == StderrMode::capture && !openPipe(err))
            return launchFailure(m_request.executable, errno);
        const bool feedsInput = !m_request.standardInput.empty();
        if (feedsInput && !openInputSocket(in))
            return launchFailure(m_request.executable, errno);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (feedsInput)
            posix_spawn_file_actions_adddup2(&actions, in.read.get(), STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDOUT_FILENO);
        switch (m_request.stderrMode) {
        case StderrMode::merge:
            // Both streams share one pipe, so their bytes arrive in the order written, and end of
            // file needs both closed.
            posix_spawn_file_actions_adddup2(&actions, out.write.get(), STDERR_FILENO);
            break;
        case StderrMode::discard:
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            break;
        case StderrMode::capture:
            posix_spawn_file_actions_adddup2(&actions, err.write.get(), STDERR_FILENO);
            break;
        }
        // The actions run in the child before the program is loaded, so a relative executable path
        // is looked up from the new folder.
        if (m_request.workingFolder)
            posix_spawn_file_actions_addchdir_np(&actions, m_request.workingFolder->c_str());

        const SpawnAttributes attributes(m_request.ownProcessGroup ? POSIX_SPAWN_SETPGROUP : 0);
        std::vector<std::string> argumentTexts{m_request.executable};
        argumentTexts.insert(argumentTexts.end(), m_request.arguments.begin(), m_request.arguments.end());
        std::vector<char*> argv = pointersTo(argumentTexts);
        // A list that is set but empty starts the child with no variables, whereas an unset one
        // passes on `environ`.
        std::vector<std::string> environmentTexts = m_request.environment.value_or(std::vector<std::string>{});
        std::vector<char*> envp = pointersTo(environmentTexts);

        // Stands when the gate refuses: posix_spawn is not called, and the caller gets an ordinary
        // launch failure.
        int spawnError = ECANCELED;
        {
            ProgramStart start(m_request.gate);
            if (!start.refused())
                spawnError = ::posix_spawn(&m_pid, argv[0], &actions, attributes.get(), argv.data(),
                                           m_request.environment ? envp.data() : environ);
            if (spawnError == 0 && m_request.ownProcessGroup)
                start.addGroup(m_pid);
        }
        posix_spawn_file_actions_destroy(&actions);
        if (spawnError != 0)
            return launchFailure(m_request.executable, spawnError);

        // Only the child holds the write ends now, so end of file means it
        // (and whatever inherited them) has closed them.
        out.write.reset();
        err.write.reset();
        // With our copy of the child's end closed, a send fails once nobody can read the input any
        // more, and feedInput gives up.
        in.read.reset();
        // Standard output comes first and captured standard error second; supervise picks the
        // buffers by that position.
        m_readers.push_back({std::move(out.read), {}, true});
        if (err.read.valid())
            m_readers.push_back({std::move(err.read), {}, true});
        for (Reader& reader : m_readers)
            setNonBlocking(reader.fd.get());
        if (feedsInput) {
            m_input = std::move(in.write);
            setNonBlocking(m_input.get());
        }
        return supervise();
    }

private:
    struct Reader {
        Descriptor fd;
        std::string buffer;
        bool open = true;
    };

    Result<ProgramOutput> supervise()
    {
        m_deadline = deadlineFor(m_request.timeLimit);
        m_chunk.resize(readChunk);
        while (std::ranges::any_of(m_readers, &Reader::open)) {
            if (deadlinePassed()) {
                endAtDeadline();
                break;
            }
            // Looked up before reading, so output written just before the exit is still collected.
            // Once the child has ended, rounds without waiting drain the pipes until one reads
            // nothing, even if a descendant keeps them open.
            const bool running = childRunning();
            const bool readSome = pollAndRead(running ? millisecondsUntil(m_deadline, pollCeilingMs) : 0);
            if (!running && !readSome)
                break;
        }
        // A child that has closed its output may still be reading; closing the input gives it end
        // of file, so that it does not wait for us while we wait for it.
        m_input.reset();
        waitForExit();

        ProgramOutput result;
        // waitForExit does not return before `m_waitStatus` is set.
        result.status = terminationStatus(*m_waitStatus);
        result.output = std::move(m_readers[0].buffer);
        if (m_readers.size() > 1)
            result.errorOutput = std::move(m_readers[1].buffer);
        result.timedOut = m_timedOut;
        result.outputTooLong = m_outputTooLong;
        return result;
    }

    bool deadlinePassed() const { return m_deadline && SteadyClock::now() >= *m_deadline; }

    void endAtDeadline()
    {
        m_timedOut = true;
        killChild();
    }

    // childRunning may find that the child has just ended and reap it. Its number is then free for
    // another process and must not be signalled, hence the early return.
    void killChild()
    {
        m_killed = true;
        if (!childRunning())
            return;
        if (m_request.ownProcessGroup)
            ProgramGroup::kill(m_request.gate, m_pid, false);
        else
            ::kill(m_pid, SIGKILL);
    }

    // Not a pure query: it reaps a child that has ended. After that the stored status answers, and
    // the pid is not asked about again.
    bool childRunning()
    {
        return !m_waitStatus && !reap(false);
    }

    // Whether the child has ended; reaps it, after its group is killed.
    bool reap(bool block)
    {
        // Zeroed because waitid with WNOHANG also returns 0 when nothing has ended; `si_pid` then
        // stays 0 and tells the two cases apart. WNOWAIT leaves the child unreaped, which keeps
        // its number reserved.
        siginfo_t info{};
        int waited;
        do
            waited = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
        while (waited < 0 && errno == EINTR);
        if (waited == 0 && info.si_pid != m_pid)
            return false;
        // Has to come before waitpid, which frees the number. This ends whatever the child left
        // behind in its group.
        if (waited == 0 && m_request.ownProcessGroup)
            ProgramGroup::kill(m_request.gate, m_pid, true);
        int status = 0;
        pid_t reaped;
        do
            reaped = ::waitpid(m_pid, &status, 0);
        while (reaped < 0 && errno == EINTR);
        // Set even if waitpid fails, so the loops that test it come to an end.
        m_waitStatus = reaped == m_pid ? status : 0;
        return true;
    }

    void waitForExit()
    {
        // A child that closed its output but keeps running is still held to
        // its deadline; the wait checks in growing steps up to the poll ceiling.
        int step = 1;
        // The waits last 1, 2, 4 and so on up to 64, then 100 ms, so a quick exit is noticed
        // quickly. A child already killed skips this and is waited for directly.
        while (!m_killed && childRunning()) {
            if (deadlinePassed()) {
                endAtDeadline();
                break;
            }
            if (!m_deadline) {
                blockingWait();
                return;
            }
            ::poll(nullptr, 0, std::min(step, millisecondsUntil(m_deadline, pollCeilingMs)));
            step = std::min(step * 2, pollCeilingMs);
        }
        if (!m_waitStatus)
            blockingWait();
    }

    void blockingWait() { reap(true); }

    // One round over the open descriptors; whether any byte was read.
    bool pollAndRead(int waitMs)
    {
        std::vector<pollfd> entries;
        std::vector<Reader*> polled;
        for (Reader& reader : m_readers) {
            if (reader.open) {
                entries.push_back({reader.fd.get(), POLLIN, 0});
                polled.push_back(&reader);
            }
        }
        // Added last, so `entries[i]` belongs to `polled[i]` and the input is found at the back.
        if (m_input.valid())
            entries.push_back({m_input.get(), POLLOUT, 0});
        // A timeout and an interrupted poll both count as a round that read nothing; supervise
        // decides whether to go on.
        if (::poll(entries.data(), entries.size(), waitMs) <= 0)
            return false;

        bool readSome = false;
        for (size_t i = 0; i < polled.size(); ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up without data is how end of
            // file shows up here.
            if (entries[i].revents == 0)
                continue;
            const ssize_t n = ::read(polled[i]->fd.get(), m_chunk.data(), m_chunk.size());
            if (n > 0) {
                polled[i]->buffer.append(m_chunk.data(), n);
                readSome = true;
                // Output of exactly the limit is still allowed. The return is needed because
                // endPastOutputLimit has closed the descriptors this loop would go on to read.
                if (outputSize() > m_request.outputLimit) {
                    endPastOutputLimit();
                    return readSome;
                }
            } else if (n == 0) {
                polled[i]->open = false;
            }
        }
        if (m_input.valid() && entries.back().revents != 0)
            feedInput();
        return readSome;
    }

    std::size_t outputSize() const
    {
        std::size_t size = 0;
        for (const Reader& reader : m_readers)
            size += reader.buffer.size();
        return size;
    }

    // Keeps the output up to the limit and reads no more of it.
    void endPastOutputLimit()
    {
        m_outputTooLong = true;
        // With a limit of 100, 70 bytes of output and 50 of error output, the first buffer keeps
        // its 70 and the second is cut to the remaining 30.
        std::size_t left = m_request.outputLimit;
        for (Reader& reader : m_readers) {
            reader.buffer.resize(std::min(reader.buffer.size(), left));
            left -= reader.buffer.size();
            reader.open = false;
            reader.fd.reset();
        }
        killChild();
    }

    // Sends what the socket takes now and leaves the rest for a later round. A full socket or an
    // interruption keeps it open; another error, such as the child having closed its input, drops
    // the rest without failing the run.
    void feedInput()
    {
        const std::string& input = m_request.standardInput;
        const ssize_t n = ::send(m_input.get(), input.data() + m_written, input.size() - m_written,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            m_written += n;
        const bool failed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        if (failed || m_written >= input.size())
            m_input.reset();
    }

    const ProgramRequest& m_request;
    pid_t m_pid = -1;
    // Empty until the child is reaped; once set, `m_pid` must no longer be signalled.
    std::optional<int> m_waitStatus;
    std::optional<SteadyClock::time_point> m_deadline;
    bool m_timedOut = false;
    bool m_outputTooLong = false;
    bool m_killed = false;
    std::vector<Reader> m_readers;
    Descriptor m_input;
    size_t m_written = 0;
    std::vector<char> m_chunk;
};

}  // namespace

Result<ProgramOutput> runProgram(const ProgramRequest& request)
{
    Run run(request);
    return run.start();
}

}  // namespace quenmar
