// Twenty sessions "thinking" at once: each tile runs a script that redraws a
// coloured status line, cut to the terminal's width, 12 times a second and
// prints a few lines every 2 s. Measured on a private Xvfb of 1600 × 1000:
// the processor time of this process (the workspace with its real terminals
// in real ptys, not the scripts) plus the X server's, while all 20 tiles are
// shown, while 4 of the 20 are, while another window covers it, while it is
// unmapped, and idle once the scripts have ended. Beside it a tmux server
// with 20 tiled panes and one client attached in xterm, doing the same.
// BENCH_SECONDS sets the measured window (default 10 s).
#include "VirtualDisplay.h"

#include "model/Group.h"
#include "model/Session.h"
#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/ClaudeCLI.h"
#include "sessions/QuenmarTerminalView.h"
#include "ui/OverlayScrollStyle.h"
#include "ui/ThemeNotifier.h"
#include "workspace/WorkspaceView.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

using namespace quenmar;

namespace {

constexpr int kTiles = 20;
const int kSeconds =
    qEnvironmentVariableIntValue("BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SECONDS") : 10;

constexpr const char* kSpinner = R"py(import os, sys, time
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

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Processor seconds of the processes over the measured window, while the
// event loop runs.
double measure(const std::function<QList<pid_t>()>& processes)
{
    const auto total = [&] {
        double sum = 0;
        for (const pid_t pid : processes())
            sum += bench::processSeconds(pid);
        return sum;
    };
    const double before = total();
    runEventsFor(kSeconds * 1000);
    return total() - before;
}

struct Paths {
    QString script;
    QString stop;
    QString command() const { return u"python3 %1 %2"_qs.arg(script, stop); }
    void start() const
    {
        QFile file(stop);
        file.open(QIODevice::WriteOnly);
    }
    void end() const { QFile::remove(stop); }
};

struct Figures {
    double busy = 0, busyFour = 0, covered = 0, unmapped = 0, idle = 0;
};

Session session(const QString& key, const QString& cwd)
{
    Session s;
    s.id = key;
    s.sessionId = key;
    s.cwd = cwd;
    s.name = key;
    s.startedAt = double(QDateTime::currentMSecsSinceEpoch() - 5 * 60 * 1000);
    return s;
}

Figures runQuenmar(const Paths& paths, const QString& home, pid_t xserver)
{
    ThemeNotifier::instance().apply(u"mocha"_qs, 1.0);
    AttachManager manager(ClaudeCLI(u"/bin/false"_qs, {{u"PATH"_qs, u"/usr/bin:/bin"_qs},
                                                      {u"HOME"_qs, home},
                                                      {u"SHELL"_qs, u"/bin/sh"_qs},
                                                      {u"PS1"_qs, u"$ "_qs}}));
    QList<Session> sessions;
    Group group;
    group.id = u"g"_qs;
    group.name = u"bench"_qs;
    group.color = u"#89b4fa"_qs;
    QStringList keys;
    for (int i = 1; i <= kTiles; ++i) {
        keys << u"shell-%1"_qs.arg(i);
        sessions << session(keys.last(), home);
    }
    group.sessionIds = keys;

    auto window = std::make_unique<QWidget>();
    window->setGeometry(0, 0, 1600, 1000);
    auto* workspace = new WorkspaceView({}, window.get());
    workspace->setGeometry(0, 0, 1600, 1000);
    workspace->attach = &manager;
    window->show();
    workspace->updateModel({group}, sessions);
    workspace->select(keys, false, true);
    runEventsFor(2000);
    paths.start();
    for (const QString& key : keys) {
        if (QuenmarTerminalView* terminal = manager.terminal(key))
            terminal->sendText(paths.command() + u'\n');
    }
    runEventsFor(2000);

    const auto processes = [&] { return QList<pid_t>{getpid(), xserver}; };
    Figures figures;
    figures.busy = measure(processes);
    workspace->select(keys.mid(0, 4), false, true);
    runEventsFor(1000);
    figures.busyFour = measure(processes);
    workspace->select(keys, false, true);
    {
        // Another window over the whole screen: the application is not told.
        QWidget cover;
        cover.setGeometry(0, 0, 1600, 1000);
        cover.show();
        cover.raise();
        runEventsFor(1000);
        figures.covered = measure(processes);
    }
    window->hide();
    runEventsFor(1000);
    figures.unmapped = measure(processes);
    window->show();
    paths.end();
    runEventsFor(3000);
    figures.idle = measure(processes);

    workspace->releaseTerminals();
    window.reset();
    for (const QString& key : manager.terminalKeys())
        ::kill(-manager.terminal(key)->processId(), SIGKILL);
    runEventsFor(500);
    return figures;
}

QString tmux(const QStringList& arguments)
{
    QProcess process;
    process.start(u"tmux"_qs, QStringList{u"-L"_qs, u"quenmar-bench-%1"_qs.arg(getpid())} + arguments);
    process.waitForFinished();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

Figures runTmux(const Paths& paths, pid_t xserver)
{
    tmux({u"-f"_qs, u"/dev/null"_qs, u"new-session"_qs, u"-d"_qs, u"-s"_qs, u"bench"_qs, u"-x"_qs, u"200"_qs,
          u"-y"_qs, u"58"_qs});
    for (int i = 1; i < kTiles; ++i) {
        tmux({u"split-window"_qs, u"-t"_qs, u"bench"_qs});
        tmux({u"select-layout"_qs, u"-t"_qs, u"bench"_qs, u"tiled"_qs});
    }
    const pid_t xterm = bench::spawn({u"xterm"_qs, u"-fa"_qs, u"JetBrains Mono"_qs, u"-fs"_qs, u"10"_qs,
                                      u"-geometry"_qs, u"200x58+0+0"_qs, u"-e"_qs, u"tmux"_qs, u"-L"_qs,
                                      u"quenmar-bench-%1"_qs.arg(getpid()), u"attach"_qs, u"-t"_qs, u"bench"_qs});
    runEventsFor(2000);
    const pid_t server = tmux({u"display-message"_qs, u"-p"_qs, u"#{pid}"_qs}).toInt();
    const pid_t client = tmux({u"list-clients"_qs, u"-F"_qs, u"#{client_pid}"_qs}).toInt();
    const QStringList panes = tmux({u"list-panes"_qs, u"-t"_qs, u"bench"_qs, u"-F"_qs, u"#{pane_id}"_qs}).split(u'\n');
    paths.start();
    for (const QString& pane : panes)
        tmux({u"send-keys"_qs, u"-t"_qs, pane, paths.command(), u"Enter"_qs});
    runEventsFor(2000);

    const auto processes = [&] { return QList<pid_t>{server, client, xterm, xserver}; };
    Figures figures;
    figures.busy = measure(processes);
    paths.end();
    runEventsFor(3000);
    figures.idle = measure(processes);
    tmux({u"kill-server"_qs});
    bench::stop(xterm);
    return figures;
}

}  // namespace

int main(int argc, char** argv)
{
    test::TempHome home;
    SettingsDefaults store(QString::fromStdString((home.configHome() / "bench.json").string()));
    SettingsDefaults::Redirect redirect(store);
    bench::VirtualDisplay xvfb(1600, 1000);
    if (!xvfb.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setStyle(new OverlayScrollStyle);
    const QString folder = QString::fromStdString(home.home().string());
    QDir().mkpath(folder);
    const Paths paths{folder + u"/spinner.py"_qs, folder + u"/spinning"_qs};
    QFile script(paths.script);
    script.open(QIODevice::WriteOnly);
    script.write(kSpinner);
    script.close();

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Figures quenmar = runQuenmar(paths, folder, xvfb.pid());
    const Figures tmux = runTmux(paths, xvfb.pid());

    const auto ratio = [](double ours, double theirs) { return ours / std::max(theirs, 0.0001); };
    std::printf("processor seconds per %d s (this process or tmux server, client and xterm, plus Xvfb)\n", kSeconds);
    std::printf("  Quenmar, 20 tiles shown, busy     %7.3f s   %.2f× tmux\n", quenmar.busy, ratio(quenmar.busy, tmux.busy));
    std::printf("  Quenmar, 4 of 20 shown, busy      %7.3f s   %.2f× tmux\n", quenmar.busyFour,
                ratio(quenmar.busyFour, tmux.busy));
    std::printf("  Quenmar, window covered, busy     %7.3f s   %.2f× tmux\n", quenmar.covered,
                ratio(quenmar.covered, tmux.busy));
    std::printf("  Quenmar, window unmapped, busy    %7.3f s   %.2f× tmux\n", quenmar.unmapped,
                ratio(quenmar.unmapped, tmux.busy));
    std::printf("  Quenmar, 20 tiles shown, idle     %8.4f s  %.2f× tmux (at least 0.0001 s)\n", quenmar.idle,
                ratio(quenmar.idle, tmux.idle));
    std::printf("  tmux + xterm, 20 panes, busy      %7.3f s\n", tmux.busy);
    std::printf("  tmux + xterm, 20 panes, idle      %8.4f s\n", tmux.idle);
    return 0;
}
