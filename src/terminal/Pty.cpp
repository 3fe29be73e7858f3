#include "terminal/Pty.h"

#include "platform/Localized.h"

#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace quenmar {

namespace {

constexpr qsizetype kReadChunk = 64 * 1024;
// Bytes handed on per wake-up before the event loop gets a turn to paint.
constexpr qsizetype kReadBudget = 1024 * 1024;
// The reader stops reading while this much waits to be handed on, so a
// program that writes faster than the terminal shows is held back by the
// terminal, as it would be without the thread.
constexpr std::size_t kInboxLimit = 1024 * 1024;
// Reads that arrive while earlier ones still wait are joined up to this size.
constexpr std::size_t kChunkLimit = 256 * 1024;
// Full-size chunks kept for reuse while output streams in.
constexpr std::size_t kSpareChunks = 2;
// While output streams, the owner is told about it at most this often.
constexpr std::chrono::microseconds kWakeInterval{1000};

void signalEvent(int fd)
{
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void clearEvent(int fd)
{
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

std::string errnoText(int error)
{
    const char* text = strerrordesc_np(error);
    return text ? text : std::to_string(error);
}

// A step that failed, in the interface's language, with the system's reason.
std::unexpected<Error> stepFailure(const char* germanText, int error)
{
    return failure(localized(germanText).arg(QString::fromStdString(errnoText(error))).toStdString());
}

void writeAll(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Only async-signal-safe calls between fork and exec: the parent may run
// other threads.
[[noreturn]] void runChild(int slave, const char* folder, const char* executable, char* const* argv, char* const* envp)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s)
        ::signal(s, SIG_DFL);

    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2)
        close(slave);

    if (folder && *folder && chdir(folder) != 0) {
        const int error = errno;
        writeAll(2, "Ordner ");
        writeAll(2, folder);
        writeAll(2, " nicht erreichbar: ");
        writeAll(2, strerrordesc_np(error) ? strerrordesc_np(error) : "?");
        writeAll(2, "\r\n");
        _exit(127);
    }
    execve(executable, argv, envp);
    const int error = errno;
    writeAll(2, executable);
    writeAll(2, " kann nicht gestartet werden: ");
    writeAll(2, strerrordesc_np(error) ? strerrordesc_np(error) : "?");
    writeAll(2, "\r\n");
    _exit(127);
}

}  // namespace

// What the reader thread has read and the owner not yet taken.
struct Pty::Inbox {
    std::mutex mutex;
    std::condition_variable roomFreed;
    std::deque<std::string> chunks;
    // Chunks already handed on, kept for the reader to fill again: a fresh
    // large string per chunk costs the allocator a map and unmap each time
    // across the two threads.
    std::vector<std::string> spare;
    std::size_t queued = 0;
    bool stop = false;
    bool ended = false;  // every process let go of the terminal
    int wakeFd = -1;     // reader to owner: chunks are waiting
    int stopFd = -1;     // owner to reader: leave now

    ~Inbox()
    {
        if (wakeFd >= 0)
            close(wakeFd);
        if (stopFd >= 0)
            close(stopFd);
    }
};

Pty::Pty(QObject* parent) : QObject(parent) {}

Pty::~Pty()
{
    closeMaster();
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    if (m_pidfd >= 0)
        close(m_pidfd);
    if (m_pid > 0 && !m_exited) {
        signal(SIGHUP);
        // Nobody else reaps by pid, so a waiter of its own keeps the child
        // from staying a zombie.
        const pid_t pid = m_pid;
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

Result<void> Pty::start(const PtyLaunch& launch, int rows, int columns)
{
    if (m_pid > 0)
        return failure(localized("Im Terminal läuft schon ein Prozess.").toStdString());

    const QByteArray executable = launch.executable.toLocal8Bit();
    const QByteArray folder = launch.workingFolder.toLocal8Bit();
    std::vector<QByteArray> argStore;
    argStore.push_back((launch.processName.isEmpty() ? launch.executable : launch.processName).toLocal8Bit());
    for (const QString& argument : launch.arguments)
        argStore.push_back(argument.toLocal8Bit());
    std::vector<QByteArray> envStore;
    bool hasTerm = false;
    if (launch.environment.isEmpty()) {
        for (char** e = environ; *e; ++e)
            envStore.emplace_back(*e);
    } else {
        for (const QString& entry : launch.environment)
            envStore.push_back(entry.toLocal8Bit());
    }
    for (const QByteArray& entry : envStore)
        hasTerm = hasTerm || entry.startsWith("TERM=");
    if (!hasTerm)
        envStore.emplace_back("TERM=xterm-256color");
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return stepFailure(QT_TR_NOOP("Kein Pseudo-Terminal frei: %1"), errno);
    std::array<char, 128> slaveName{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slaveName.data(), slaveName.size()) != 0) {
        const int error = errno;
        close(master);
        return stepFailure(QT_TR_NOOP("Pseudo-Terminal nicht nutzbar: %1"), error);
    }
    const int slave = open(slaveName.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        const int error = errno;
        close(master);
        return stepFailure(QT_TR_NOOP("Pseudo-Terminal nicht nutzbar: %1"), error);
    }
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::max(rows, 1));
    size.ws_col = static_cast<unsigned short>(std::max(columns, 1));
    ioctl(slave, TIOCSWINSZ, &size);

    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(slave);
        close(master);
        return stepFailure(QT_TR_NOOP("Prozess kann nicht gestartet werden: %1"), error);
    }
    if (pid == 0)
        runChild(slave, folder.constData(), executable.constData(), argv.data(), envp.data());

    close(slave);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        const int error = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(master);
        return stepFailure(QT_TR_NOOP("Prozess kann nicht überwacht werden: %1"), error);
    }
    fcntl(pidfd, F_SETFD, FD_CLOEXEC);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    m_master = master;
    m_pidfd = pidfd;
    m_pid = pid;
    m_readNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] { readAvailable(kReadBudget); });
    m_writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { flushWrites(); });
    m_exitNotifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
    connect(m_exitNotifier, &QSocketNotifier::activated, this, [this] { childEnded(); });
    startReader();
    return {};
}

namespace {

// Appends one read to the waiting chunks; returns whether the owner had
// taken everything before.
bool queueRead(std::deque<std::string>& chunks, std::vector<std::string>& spare, std::string_view bytes)
{
    const bool wasEmpty = chunks.empty();
    if (!wasEmpty && chunks.back().size() + bytes.size() <= kChunkLimit) {
        chunks.back().append(bytes);
    } else if (!spare.empty()) {
        chunks.push_back(std::move(spare.back()));
        spare.pop_back();
        chunks.back().assign(bytes);
    } else {
        chunks.emplace_back();
        chunks.back().reserve(wasEmpty ? bytes.size() : kChunkLimit);
        chunks.back().append(bytes);
    }
    return wasEmpty;
}

}  // namespace

void Pty::readerLoop(Inbox* inbox, int master)
{
    using Clock = std::chrono::steady_clock;
    std::vector<char> buffer(kReadChunk);
    pollfd fds[2] = {{master, POLLIN, 0}, {inbox->stopFd, POLLIN, 0}};
    // The owner is woken at once for output after a quiet spell (an echo),
    // and at most once a wake interval while output streams: waking it for
    // every few kilobytes the terminal hands over costs more than the text.
    Clock::time_point lastWake;
    bool wakeOwed = false;
    const auto wake = [&] {
        signalEvent(inbox->wakeFd);
        lastWake = Clock::now();
        wakeOwed = false;
    };
    for (;;) {
        {
            std::unique_lock lock(inbox->mutex);
            if (wakeOwed && inbox->queued >= kInboxLimit) {
                lock.unlock();
                wake();
                lock.lock();
            }
            inbox->roomFreed.wait(lock, [&] { return inbox->stop || inbox->queued < kInboxLimit; });
            if (inbox->stop)
                return;
        }
        timespec timeout{};
        if (wakeOwed)
            timeout.tv_nsec = std::max<long>(0, std::chrono::nanoseconds(lastWake + kWakeInterval - Clock::now()).count());
        const int ready = ::ppoll(fds, 2, wakeOwed ? &timeout : nullptr, nullptr);
        if (ready < 0 && errno == EINTR)
            continue;
        if (fds[1].revents != 0)
            return;
        if (ready == 0) {
            wake();
            continue;
        }
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        bool wasEmpty = false;
        {
            std::lock_guard lock(inbox->mutex);
            if (n > 0) {
                wasEmpty = queueRead(inbox->chunks, inbox->spare,
                                     std::string_view(buffer.data(), static_cast<std::size_t>(n)));
                inbox->queued += static_cast<std::size_t>(n);
            } else {
                // EIO: every process let go of the terminal.
                inbox->ended = true;
            }
        }
        if (n <= 0) {
            wake();
            return;
        }
        if (wasEmpty && Clock::now() - lastWake >= kWakeInterval)
            wake();
        else if (wasEmpty)
            wakeOwed = true;
    }
}

void Pty::startReader()
{
    if (m_master < 0 || m_reader.joinable())
        return;
    if (!m_inbox) {
        auto inbox = std::make_unique<Inbox>();
        inbox->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        inbox->stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (inbox->wakeFd >= 0 && inbox->stopFd >= 0) {
            m_inbox = std::move(inbox);
            m_inboxNotifier = new QSocketNotifier(m_inbox->wakeFd, QSocketNotifier::Read, this);
            connect(m_inboxNotifier, &QSocketNotifier::activated, this, [this] { deliverInbox(kReadBudget); });
        }
    }
    try {
        if (!m_inbox)
            throw std::system_error(std::make_error_code(std::errc::too_many_files_open));
        m_reader = std::thread(&Pty::readerLoop, m_inbox.get(), m_master);
    } catch (const std::system_error&) {
        // Without a thread the terminal is read from the event loop.
        m_readNotifier->setEnabled(true);
    }
}

void Pty::stopReader()
{
    if (!m_reader.joinable())
        return;
    {
        std::lock_guard lock(m_inbox->mutex);
        m_inbox->stop = true;
    }
    m_inbox->roomFreed.notify_all();
    signalEvent(m_inbox->stopFd);
    m_reader.join();
    clearEvent(m_inbox->stopFd);
    std::lock_guard lock(m_inbox->mutex);
    m_inbox->stop = false;
}

void Pty::deliverInbox(qsizetype budget)
{
    if (!m_inbox || m_master < 0)
        return;
    clearEvent(m_inbox->wakeFd);
    qsizetype total = 0;
    while (total < budget) {
        std::string chunk;
        {
            std::lock_guard lock(m_inbox->mutex);
            if (m_inbox->chunks.empty())
                break;
            chunk = std::move(m_inbox->chunks.front());
            m_inbox->chunks.pop_front();
            m_inbox->queued -= chunk.size();
        }
        m_inbox->roomFreed.notify_one();
        total += static_cast<qsizetype>(chunk.size());
        if (onData)
            onData(chunk);
        // The callback may have closed us.
        if (m_master < 0)
            return;
        if (chunk.capacity() >= kChunkLimit) {
            std::lock_guard lock(m_inbox->mutex);
            if (m_inbox->spare.size() < kSpareChunks)
                m_inbox->spare.push_back(std::move(chunk));
        }
    }
    bool more = false;
    bool ended = false;
    {
        std::lock_guard lock(m_inbox->mutex);
        more = !m_inbox->chunks.empty();
        ended = m_inbox->ended && !more;
    }
    if (ended)
        closeMaster();
    else if (more)
        // The rest after the event loop had its turn.
        signalEvent(m_inbox->wakeFd);
}

void Pty::readAvailable(qsizetype budget)
{
    if (m_master < 0)
        return;
    char buffer[kReadChunk];
    qsizetype total = 0;
    while (total < budget) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            total += n;
            if (onData)
                onData(std::string_view(buffer, static_cast<size_t>(n)));
            // The callback may have destroyed the terminal's contents, not this
            // object; the descriptor can be gone if it closed us.
            if (m_master < 0)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // EIO: every process let go of the terminal.
        closeMaster();
        return;
    }
}

void Pty::write(std::string_view bytes)
{
    if (m_master < 0 || bytes.empty())
        return;
    m_pending.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    flushWrites();
}

void Pty::flushWrites()
{
    while (!m_pending.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_pending.constData(), static_cast<size_t>(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        m_pending.clear();
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty() && m_master >= 0);
}

void Pty::resize(int rows, int columns)
{
    if (m_master < 0)
        return;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(std::max(rows, 1));
    size.ws_col = static_cast<unsigned short>(std::max(columns, 1));
    ioctl(m_master, TIOCSWINSZ, &size);
}

bool Pty::signal(int signalNumber) const
{
    if (m_pid <= 0 || m_exited)
        return false;
    if (kill(-m_pid, signalNumber) == 0)
        return true;
    return kill(m_pid, signalNumber) == 0;
}

void Pty::childEnded()
{
    int status = 0;
    pid_t reaped;
    do {
        reaped = waitpid(m_pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped != m_pid)
        return;
    m_exited = true;
    m_exitNotifier->setEnabled(false);
    close(m_pidfd);
    m_pidfd = -1;
    // What the child wrote before it ended is already in the terminal: first
    // what the reader holds, then what it has not read yet.
    stopReader();
    deliverInbox(std::numeric_limits<qsizetype>::max());
    readAvailable(16 * kReadBudget);
    // Programs the child left behind may still write.
    startReader();
    std::optional<int> result;
    if (WIFEXITED(status))
        result = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result = 128 + WTERMSIG(status);
    if (auto finished = onFinished)
        finished(result);
}

void Pty::closeMaster()
{
    if (m_master < 0)
        return;
    stopReader();
    if (m_inboxNotifier)
        m_inboxNotifier->setEnabled(false);
    if (m_inbox) {
        m_inbox->chunks.clear();
        m_inbox->queued = 0;
    }
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    close(m_master);
    m_master = -1;
    m_pending.clear();
}

}  // namespace quenmar
