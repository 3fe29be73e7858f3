#pragma once

// The case the users meet: sessions "thinking" at once in one window. Each
// busy tile runs a script that redraws a coloured status line, cut to the
// terminal's width, 12 times a second and prints a few lines every 2 s.
// Quenmar's side is a window of shell tiles in a workspace with their real
// terminals in real ptys; the anchor's a tmux server with as many tiled
// panes, one client attached in xterm.
#include "VirtualDisplay.h"

#include "model/Group.h"
#include "model/Session.h"
#include "sessions/AttachManager.h"
#include "sessions/ClaudeCLI.h"
#include "sessions/QuenmarTerminalView.h"
#include "workspace/WorkspaceView.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <memory>

#include <unistd.h>

namespace quenmar::bench {

inline constexpr const char* spinnerScript = R"py(import os, sys, time
frames = "⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏"
stop = sys.argv[1]
start = time.monotonic()
lines = start + 2
i = 0
while os.path.exists(stop):
    now = time.monotonic()
    if now >= lines:
        sys.stdout.write("\r\x1b[K" + "".join(
            f"\x1b[3{(i + k) % 7 + 1}m● Zeile {k} der Antwort, Schritt {i}\x1b[0m\r\n" for k in range(3)))
        lines += 2
    # Cut to the width, as a full-screen program does: a wrapped status
    # line would scroll the terminal at every frame.
    status = f"{frames[i % 10]} Thinking… ({int(now - start)}s · esc to interrupt)"
    status = status[:max(os.get_terminal_size().columns - 1, 1)]
    sys.stdout.write(f"\r\x1b[38;5;208m{status[0]}\x1b[0m \x1b[1m{status[2:11]}\x1b[0m "
                     f"\x1b[2m{status[12:]}\x1b[0m\x1b[K")
    sys.stdout.flush()
    i += 1
    time.sleep(1 / 12)
)py";

inline void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The spinner script, and the file whose presence keeps every spinner going.
struct Spinners {
    QString script;
    QString stop;

    explicit Spinners(const QString& folder) : script(folder + u"/spinner.py"_qs), stop(folder + u"/spinning"_qs)
    {
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(spinnerScript);
    }
    QString command() const { return u"python3 %1 %2"_qs.arg(script, stop); }
    void start() const
    {
        QFile file(stop);
        file.open(QIODevice::WriteOnly);
    }
    void end() const { QFile::remove(stop); }
};

// A window holding a workspace of `count` shell tiles, every one shown.
class BusyWindow {
public:
    BusyWindow(const QString& home, int count, const QRect& geometry)
        : m_manager(ClaudeCLI(u"/bin/false"_qs, {{u"PATH"_qs, u"/usr/bin:/bin"_qs},
                                                 {u"HOME"_qs, home},
                                                 {u"SHELL"_qs, u"/bin/sh"_qs},
                                                 {u"PS1"_qs, u"$ "_qs}}))
    {
        Group group;
        group.id = u"g"_qs;
        group.name = u"bench"_qs;
        group.color = u"#89b4fa"_qs;
        QList<Session> sessions;
        const double started = double(QDateTime::currentMSecsSinceEpoch() - 5 * 60 * 1000);
        for (int i = 1; i <= count; ++i) {
            Session session;
            session.id = session.sessionId = session.name = u"shell-%1"_qs.arg(i);
            session.cwd = home;
            session.startedAt = started;
            sessions << session;
            m_keys << session.id;
        }
        group.sessionIds = m_keys;
        m_window.setGeometry(geometry);
        m_workspace = new WorkspaceView({}, &m_window);
        m_workspace->setGeometry(0, 0, geometry.width(), geometry.height());
        m_workspace->attach = &m_manager;
        m_window.show();
        m_workspace->updateModel({group}, sessions);
        showAll();
    }
    ~BusyWindow()
    {
        m_workspace->releaseTerminals();
        for (const QString& key : m_manager.terminalKeys())
            ::kill(-m_manager.terminal(key)->processId(), SIGKILL);
    }
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    QWidget& window() { return m_window; }
    WorkspaceView& workspace() { return *m_workspace; }
    QuenmarTerminalView* terminal(int index) { return m_manager.terminal(m_keys.value(index)); }
    void showAll() { m_workspace->select(m_keys, false, true); }
    void showFirst(int count) { m_workspace->select(m_keys.mid(0, count), false, true); }
    // Every tile from `first` on runs the spinners.
    void spin(const Spinners& spinners, int first = 0)
    {
        for (int i = first; i < m_keys.size(); ++i) {
            if (QuenmarTerminalView* shell = terminal(i))
                shell->sendText(spinners.command() + u'\n');
        }
    }

private:
    AttachManager m_manager;
    QWidget m_window;
    WorkspaceView* m_workspace = nullptr;
    QStringList m_keys;
};

// A tmux server on a socket of its own with `count` tiled panes, and one
// client attached in an xterm of the given geometry and font size.
class TmuxPanes {
public:
    TmuxPanes(int count, const QString& geometry, int fontSize, const QString& title = u"tmux-panes"_qs)
    {
        run({u"-f"_qs, u"/dev/null"_qs, u"new-session"_qs, u"-d"_qs, u"-s"_qs, u"bench"_qs, u"-x"_qs, u"200"_qs,
             u"-y"_qs, u"58"_qs});
        for (int i = 1; i < count; ++i) {
            run({u"split-window"_qs, u"-t"_qs, u"bench"_qs});
            run({u"select-layout"_qs, u"-t"_qs, u"bench"_qs, u"tiled"_qs});
        }
        m_xterm = spawn({u"xterm"_qs, u"-T"_qs, title, u"-fa"_qs, u"JetBrains Mono"_qs, u"-fs"_qs,
                         QString::number(fontSize), u"-geometry"_qs, geometry, u"-e"_qs, u"tmux"_qs, u"-L"_qs,
                         socket(), u"attach"_qs, u"-t"_qs, u"bench"_qs});
        runEventsFor(2000);
        m_server = run({u"display-message"_qs, u"-p"_qs, u"#{pid}"_qs}).toInt();
        m_client = run({u"list-clients"_qs, u"-F"_qs, u"#{client_pid}"_qs}).toInt();
        panes = run({u"list-panes"_qs, u"-t"_qs, u"bench"_qs, u"-F"_qs, u"#{pane_id}"_qs}).split(u'\n');
    }
    ~TmuxPanes()
    {
        run({u"kill-server"_qs});
        stop(m_xterm);
    }
    TmuxPanes(const TmuxPanes&) = delete;
    TmuxPanes& operator=(const TmuxPanes&) = delete;

    QString run(const QStringList& arguments) const
    {
        QProcess process;
        process.start(u"tmux"_qs, QStringList{u"-L"_qs, socket()} + arguments);
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    void type(const QString& pane, const QString& line) const
    {
        run({u"send-keys"_qs, u"-t"_qs, pane, line, u"Enter"_qs});
    }
    void spin(const Spinners& spinners, int first = 0) const
    {
        for (int i = first; i < panes.size(); ++i)
            type(panes[i], spinners.command());
    }
    QList<pid_t> processes() const { return {m_server, m_client, m_xterm}; }

    QStringList panes;

private:
    static QString socket() { return u"quenmar-bench-%1"_qs.arg(getpid()); }

    pid_t m_xterm = 0;
    pid_t m_server = 0;
    pid_t m_client = 0;
};

}  // namespace quenmar::bench
