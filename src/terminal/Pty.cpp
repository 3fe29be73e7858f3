#include "terminal/Pty.h"

#include "core/SystemErrorText.h"
#include "platform/Localized.h"
#include "platform/LocalizedSystemError.h"

#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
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

// A step that failed, in the interface's language, with the system's reason.
std::unexpected<Error> stepFailure(const char* germanText, int error)
{
    return failure(localized(germanText).arg(localizedSystemError(error)).toStdString());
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

// What the child writes to the terminal when it cannot go on, in the
// interface's language: put together before the fork, as the child may only
// make async-signal-safe calls. The reason goes between the two parts.
struct ChildFailure {
    std::string before;
    std::string after;

    ChildFailure(const char* germanText, const QString& subject)
    {
        const QString reason(QChar(1));
        const QString text = localized(germanText).arg(subject, reason);
        const qsizetype at = text.lastIndexOf(reason);
        before = text.left(at).toStdString();
        after = text.mid(at + 1).toStdString() + "\r\n";
    }
};

struct ChildTexts {
    ChildFailure folder;
    ChildFailure program;
    std::vector<std::pair<int, std::string>> reasons;

    ChildTexts(const QString& folderPath, const QString& executable)
        : folder(QT_TR_NOOP("Ordner %1 nicht erreichbar: %2"), folderPath),
          program(QT_TR_NOOP("%1 kann nicht gestartet werden: %2"), executable)
    {
        for (int error : commonSystemErrors())
            reasons.emplace_back(error, localizedSystemError(error).toStdString());
    }

    // A rarer reason in the system's words, as everywhere else.
    const char* reason(int error) const
    {
        for (const auto& [known, text] : reasons)
            if (known == error)
                return text.c_str();
        const char* system = strerrordesc_np(error);
        return system ? system : "?";
    }
    void say(const ChildFailure& failure, int error) const
    {
        writeAll(2, failure.before.c_str());
        writeAll(2, reason(error));
        writeAll(2, failure.after.c_str());
    }
};

// Only async-signal-safe calls between fork and exec: the parent may run
// other threads.
[[noreturn]] void runChild(int slave, const char* folder, const char* executable, char* const* argv, char* const* envp,
                           const ChildTexts& texts)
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
        texts.say(texts.folder, errno);
        _exit(127);
    }
    execve(executable, argv, envp);
    texts.say(texts.program, errno);
    _exit(127);
}

}  // namespace

Pty::Pty(QObject* parent) : QObject(parent) {}

Pty::~Pty()
{
    if (m_channel)
        m_hub->release(m_channel);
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

    const ChildTexts texts(launch.workingFolder, launch.executable);
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(slave);
        close(master);
        return stepFailure(QT_TR_NOOP("Prozess kann nicht gestartet werden: %1"), error);
    }
    if (pid == 0)
        runChild(slave, folder.constData(), executable.constData(), argv.data(), envp.data(), texts);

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
    connect(m_readNotifier, &QSocketNotifier::activated, this, [this] {
        if (m_channel)
            readEcho();
        else
            readAvailable(kReadBudget);
    });
    m_writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] { flushWrites(); });
    m_hub = PtyHub::shared();
    if (m_hub)
        m_channel = m_hub->open(this, master, pidfd);
    if (!m_channel) {
        // Without the hub the terminal is read from the event loop.
        m_hub.reset();
        m_readNotifier->setEnabled(true);
        m_exitNotifier = new QSocketNotifier(pidfd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, [this] { childEnded(); });
    }
    return {};
}

// The first output after input is read here as soon as it comes, beside the
// hub's thread: handing it over between the threads would delay the echo of
// a key. Whoever reads first takes it; what follows goes through the hub.
void Pty::readEcho()
{
    m_readNotifier->setEnabled(false);
    m_hub->drain(*m_channel, kReadChunk);
    if (deliverFromHub(kReadChunk) && m_channel)
        // What streams on after the echo takes turns with the others.
        m_hub->again(m_channel);
}

bool Pty::deliverFromHub(qsizetype budget)
{
    const PtyHub::Taken taken = deliverInbox(budget);
    if (taken.exited && !m_exited)
        childEnded();
    return taken.more && m_master >= 0;
}

PtyHub::Taken Pty::deliverInbox(qsizetype budget)
{
    if (!m_channel)
        return {};
    std::deque<std::string> chunks;
    const PtyHub::Taken taken = m_hub->take(*m_channel, chunks, budget);
    for (std::string& chunk : chunks) {
        if (onData)
            onData(chunk);
        // The callback may have closed us.
        if (m_master < 0)
            return taken;
        m_hub->recycle(*m_channel, std::move(chunk));
    }
    if (!taken.more && taken.ended)
        closeMaster();
    return taken;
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
    if (m_channel) {
        m_hub->expectEcho(*m_channel);
        m_readNotifier->setEnabled(true);
    }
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
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    close(m_pidfd);
    m_pidfd = -1;
    // What the child wrote before it ended is already in the terminal: first
    // what the hub holds, then what it has not read yet. Programs the child
    // left behind may still write; the hub goes on reading for them.
    if (m_channel) {
        m_hub->drain(*m_channel, 16 * kReadBudget);
        deliverInbox(std::numeric_limits<qsizetype>::max());
    } else {
        readAvailable(16 * kReadBudget);
    }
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
    if (m_channel)
        m_hub->closeMaster(*m_channel);
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    close(m_master);
    m_master = -1;
    m_pending.clear();
}

}  // namespace quenmar
