// Twenty sessions "thinking" at once (BusyWorkspace.h). Measured on a
// private Xvfb of 1600 × 1000: the processor time of this process (the
// workspace with its real terminals in real ptys, not the scripts) plus the
// X server's, while all 20 tiles are shown, while 4 of the 20 are, while
// another window covers it, while it is unmapped, and idle once the scripts
// have ended; and how often the main thread wakes when idle, from 1 s after
// the last output on. Beside it a tmux server with 20 tiled panes and one
// client attached in xterm, doing the same. BENCH_SECONDS sets the measured
// window (default 10 s).
//
//   bench_busy_tiles --cycles N   instead covers (with an xterm and with a
//                                 window of its own), uncovers, unmaps and
//                                 maps the busy window N times (for a run under
//                                 AddressSanitizer) and reports the cycles
//                                 it lived through
#include "BusyWorkspace.h"
#include "VirtualDisplay.h"

#include "model/SettingsDefaults.h"
#include "ui/OverlayScrollStyle.h"
#include "ui/ThemeNotifier.h"

#include "support/TempHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

using namespace quenmar;
using namespace quenmar::bench;

namespace {

constexpr int kTiles = 20;
const int kSeconds =
    qEnvironmentVariableIntValue("BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SECONDS") : 10;

// How often the thread went to sleep waiting and was woken again: its
// voluntary context switches.
long long wakeUps(pid_t process, pid_t thread)
{
    QFile status(u"/proc/%1/task/%2/status"_qs.arg(process).arg(thread));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(int(std::strlen("voluntary_ctxt_switches:"))).trimmed().toLongLong();
    }
    return 0;
}

struct Window {
    double seconds = 0;  // processor seconds
    double wakes = 0;    // per second, of the main threads
};

// Processor seconds of the processes over the measured window, and the
// wake-ups of the main threads of the first `woken` of them, while the event
// loop runs. The window's own end wakes this thread once; it is not counted.
Window measure(const std::function<QList<pid_t>()>& processes, qsizetype woken = 1)
{
    const auto total = [&] {
        double seconds = 0;
        long long wakes = 0;
        const QList<pid_t> pids = processes();
        for (qsizetype i = 0; i < pids.size(); ++i) {
            seconds += processSeconds(pids[i]);
            if (i < woken)
                wakes += wakeUps(pids[i], pids[i]);
        }
        return std::pair{seconds, wakes};
    };
    const auto [secondsBefore, wakesBefore] = total();
    runEventsFor(kSeconds * 1000);
    const auto [secondsAfter, wakesAfter] = total();
    const long long own = processes().value(0) == getpid() ? 1 : 0;
    return {secondsAfter - secondsBefore, double(std::max(0LL, wakesAfter - wakesBefore - own)) / kSeconds};
}

struct Figures {
    Window busy, busyFour, covered, unmapped, idle;
};

// The window of 20 tiles, shown over the whole screen, every one streaming.
std::unique_ptr<BusyWindow> streamingWindow(const Spinners& spinners, const QString& home)
{
    auto busy = std::make_unique<BusyWindow>(home, kTiles, QRect(0, 0, 1600, 1000));
    runEventsFor(2000);
    spinners.start();
    busy->spin(spinners);
    runEventsFor(2000);
    return busy;
}

Figures runQuenmar(const Spinners& spinners, const QString& home, pid_t xserver)
{
    const std::unique_ptr<BusyWindow> window = streamingWindow(spinners, home);
    BusyWindow& busy = *window;

    // The X server's main thread wakes for every client; it is not counted
    // with the wake-ups.
    const auto processes = [&] { return QList<pid_t>{getpid(), xserver}; };
    Figures figures;
    figures.busy = measure(processes);
    busy.showFirst(4);
    runEventsFor(1000);
    figures.busyFour = measure(processes);
    busy.showAll();
    {
        // Another window over the whole screen: the application is not told.
        QWidget cover;
        cover.setGeometry(0, 0, 1600, 1000);
        cover.show();
        cover.raise();
        runEventsFor(1000);
        figures.covered = measure(processes);
    }
    busy.window().hide();
    runEventsFor(1000);
    figures.unmapped = measure(processes);
    busy.window().show();
    runEventsFor(1000);
    spinners.end();
    // The spinners see the end within a frame of theirs; from then on
    // nothing changes.
    runEventsFor(1000);
    figures.idle = measure(processes);
    return figures;
}

Figures runTmux(const Spinners& spinners, pid_t xserver)
{
    TmuxPanes tmux(kTiles, u"200x58+0+0"_qs, 10);
    spinners.start();
    tmux.spin(spinners);
    runEventsFor(2000);

    const auto processes = [&] { return tmux.processes() << xserver; };
    const qsizetype woken = tmux.processes().size();
    Figures figures;
    figures.busy = measure(processes, woken);
    spinners.end();
    runEventsFor(1000);
    figures.idle = measure(processes, woken);
    return figures;
}

// The busy window covered, uncovered, unmapped and mapped again, `cycles`
// times, with the tiles streaming all along.
int runCycles(const Spinners& spinners, const QString& home, int cycles)
{
    const std::unique_ptr<BusyWindow> window = streamingWindow(spinners, home);
    BusyWindow& busy = *window;
    QWidget cover;
    cover.setGeometry(0, 0, 1600, 1000);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        // Covered by another program's window, as a full-screen terminal
        // does, and then by one of its own.
        const pid_t xterm = spawn({u"xterm"_qs, u"-fa"_qs, u"JetBrains Mono"_qs, u"-fs"_qs, u"12"_qs, u"-geometry"_qs,
                                   u"200x80+0+0"_qs, u"-e"_qs, u"sleep"_qs, u"60"_qs});
        runEventsFor(300);
        stop(xterm);
        runEventsFor(150);
        cover.show();
        cover.raise();
        runEventsFor(150);
        cover.hide();
        runEventsFor(150);
        busy.window().hide();
        runEventsFor(150);
        busy.window().show();
        runEventsFor(150);
        if (cycle % 10 == 0)
            std::printf("%d cycles\n", cycle);
    }
    spinners.end();
    runEventsFor(500);
    std::printf("lived through %d cycles of covering, uncovering, unmapping and mapping 20 busy tiles\n", cycles);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    test::TempHome home;
    SettingsDefaults store(QString::fromStdString((home.configHome() / "bench.json").string()));
    SettingsDefaults::Redirect redirect(store);
    VirtualDisplay xvfb(1600, 1000);
    if (!xvfb.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setStyle(new OverlayScrollStyle);
    ThemeNotifier::instance().apply(u"mocha"_qs, 1.0);
    const QString folder = QString::fromStdString(home.home().string());
    QDir().mkpath(folder);
    const Spinners spinners(folder);

    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList arguments = QApplication::arguments();
    if (const qsizetype at = arguments.indexOf(u"--cycles"_qs); at >= 0)
        return runCycles(spinners, folder, std::max(1, arguments.value(at + 1).toInt()));

    const Figures quenmar = runQuenmar(spinners, folder, xvfb.pid());
    const Figures tmux = runTmux(spinners, xvfb.pid());

    const auto ratio = [](double ours, double theirs) { return ours / std::max(theirs, 0.0001); };
    std::printf("processor seconds per %d s (this process or tmux server, client and xterm, plus Xvfb)\n", kSeconds);
    std::printf("  Quenmar, 20 tiles shown, busy     %7.3f s   %.2f× tmux\n", quenmar.busy.seconds,
                ratio(quenmar.busy.seconds, tmux.busy.seconds));
    std::printf("  Quenmar, 4 of 20 shown, busy      %7.3f s   %.2f× tmux\n", quenmar.busyFour.seconds,
                ratio(quenmar.busyFour.seconds, tmux.busy.seconds));
    std::printf("  Quenmar, window covered, busy     %7.3f s   %.2f× tmux\n", quenmar.covered.seconds,
                ratio(quenmar.covered.seconds, tmux.busy.seconds));
    std::printf("  Quenmar, window unmapped, busy    %7.3f s   %.2f× tmux\n", quenmar.unmapped.seconds,
                ratio(quenmar.unmapped.seconds, tmux.busy.seconds));
    std::printf("  Quenmar, 20 tiles shown, idle     %8.4f s  %.2f× tmux (at least 0.0001 s)\n", quenmar.idle.seconds,
                ratio(quenmar.idle.seconds, tmux.idle.seconds));
    std::printf("  tmux + xterm, 20 panes, busy      %7.3f s\n", tmux.busy.seconds);
    std::printf("  tmux + xterm, 20 panes, idle      %8.4f s\n", tmux.idle.seconds);
    std::printf("main-thread wake-ups per second, idle from 1 s after the last output\n");
    std::printf("  Quenmar (this process)            %7.1f\n", quenmar.idle.wakes);
    std::printf("  tmux server, client and xterm     %7.1f\n", tmux.idle.wakes);
    return 0;
}
