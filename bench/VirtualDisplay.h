#pragma once

// A private Xvfb for the benchmarks that measure what reaches the screen,
// and the processor time of processes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace quenmar::bench {

// Seconds of processor time the process, all its threads together, has used
// so far, to the nanosecond (/proc counts in hundredths, too coarse for an
// idle window); 0 when it is gone.
inline double processSeconds(pid_t pid)
{
    clockid_t clock;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return 0;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// Starts Xvfb on a display number it picks itself and points DISPLAY at it;
// stops it again when it goes.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + 'x' + std::to_string(height) + "x24";
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[16] = {};
        const ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (n <= 0)
            return;
        const QString number = QString::fromLatin1(buffer, int(n)).trimmed();
        // Clients connect through the socket; wait until it is there.
        const std::string socket = "/tmp/.X11-unix/X" + number.toStdString();
        for (int attempt = 0; attempt < 100 && access(socket.c_str(), F_OK) != 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_display = ':' + number;
        qputenv("DISPLAY", m_display.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Desktop settings read through GSettings would start a session bus
        // bound to this display, whose end at the display's end makes GLib
        // end the process with SIGTERM.
        qputenv("GSETTINGS_BACKEND", "memory");
    }
    ~VirtualDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return !m_display.isEmpty(); }
    QString name() const { return m_display; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    QString m_display;
};

// Starts a program with its output discarded; its process id.
inline pid_t spawn(const QStringList& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<QByteArray> storage;
        std::vector<char*> argv;
        for (const QString& part : command)
            storage.push_back(part.toLocal8Bit());
        for (QByteArray& part : storage)
            argv.push_back(part.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Runs the rest of the benchmark in a session of its own: the scheduler
// shares the processor out among sessions first, and the programs it is
// measured against start in sessions of their own (and tmux's server makes
// one), so a benchmark left in its caller's session would be measured at a
// disadvantage on a loaded machine. Call it before any thread starts.
inline void ownSession()
{
    if (setsid() >= 0)
        return;
    // A process group's leader cannot leave it: a child goes on instead.
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        return;
    }
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

inline void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace quenmar::bench
