// The workspace's central relayout (applyFocus) with 30 tiles that hold live
// terminals (shells in real ptys), in every layout mode: a pass that changes
// nothing, and a pass after the workspace was resized. Prints the
// main-thread time per pass beside the 60 Hz frame it must fit in many
// times over, and how many tiles an unchanged pass repainted. Then the pass
// in automatic mode over 30 candidates, and one repaint of 30 stack rows.
#include "model/Group.h"
#include "model/Session.h"
#include "model/SettingsDefaults.h"
#include "sessions/AttachManager.h"
#include "sessions/ClaudeCLI.h"
#include "workspace/CellView.h"
#include "workspace/WorkspaceView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quenmar;

namespace {

constexpr int kTiles = 30;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kTargetMs = 2.0;
// The variable counts when it reads as a positive number; unset, zero or non-numeric text gives
// 100. Each measured loop therefore collects at least one sample, which summarise relies on.
const int kRuns = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 100;
// BENCH_ONLY=paint measures the repaint alone, for profiling it.
const bool kPaintOnly = qEnvironmentVariable("BENCH_ONLY") == u"paint";

// Processor time of the calling thread alone: waiting, and work done by the shells or by other
// threads, does not count. A single reading means nothing here, so callers subtract two.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figures {
    double median = 0;
    double p95 = 0;
};

// Takes the samples by value, so sorting leaves the caller's list alone. There must be at least
// one. With 100 samples the median is element 50 of the sorted list and p95 is element 95; for an
// even count the upper of the two middle values stands, without averaging.
Figures summarise(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

// The counters run on for as long as the cells live, so the sum is useful as the difference
// between two calls, with settle in between to let queued repaints happen.
int tilePaints(const WorkspaceView& ws)
{
    int paints = 0;
    for (const CellView* cell : ws.cells)
        paints += cell->paintCount();
    return paints;
}

// Keeps turning the event loop until the time is up, even while the queue is empty, so timers and
// terminal output that arrive late are still handled.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

int main(int argc, char** argv)
{
    // QApplication picks its platform plugin while it is constructed, so this has to be set
    // before. The home and XDG folders are moved into the temporary directory just as early, so
    // paths derived from them later stay out of the user's own files.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    qputenv("HOME", root.filePath("home").toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath("home/.config").toUtf8());
    qputenv("XDG_DATA_HOME", root.filePath("home/.local/share").toUtf8());
    QDir().mkpath(root.filePath("home/project"));
    QApplication application(argc, argv);
    SettingsDefaults settings(root.filePath("settings.json"));
    SettingsDefaults::Redirect redirect(settings);

    AttachManager attach(ClaudeCLI(QStringLiteral("/bin/false"), {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")},
                                                                  {QStringLiteral("HOME"), root.filePath("home")},
                                                                  {QStringLiteral("SHELL"), QStringLiteral("/bin/sh")}}));
    QList<Session> sessions;
    Group group;
    group.id = QStringLiteral("g");
    group.name = QStringLiteral("bench");
    group.color = QStringLiteral("#89b4fa");
    for (int i = 0; i < kTiles; ++i) {
        Session s;
        s.id = QStringLiteral("shell-%1").arg(i);
        s.sessionId = s.id;
        s.cwd = root.filePath("home/project");
        s.startedAt = 1.7e12;
        sessions << s;
        group.sessionIds << s.id;
    }

    QWidget window;
    window.resize(1600, 1000);
    auto* ws = new WorkspaceView(QString(), &window);
    ws->setGeometry(0, 0, 1600, 1000);
    ws->attach = &attach;
    window.show();
    ws->updateModel({group}, sessions);
    ws->select(group.sessionIds, false, false);
    // Gives the shells time to start before they are counted. The count is printed in the header,
    // so a run with fewer than 30 live terminals can be recognised.
    settle(1500);
    int live = 0;
    for (const Session& s : sessions)
        live += attach.terminal(s.id) && attach.terminal(s.id)->isProcessRunning() ? 1 : 0;

    std::printf("applyFocus with %d tiles holding live terminals (%d shells running), %d passes each\n", kTiles, live,
                kRuns);
    std::printf("anchor: one 60 Hz frame = %.1f ms; target: <= %.1f ms of main-thread time per pass\n\n", kFrameMs,
                kTargetMs);
    std::printf("%-8s %-10s %12s %10s %12s %10s %16s\n", "mode", "pass", "wall median", "wall p95", "thread median",
                "thread p95", "tiles repainted");
    for (LayoutMode mode : allLayoutModes) {
        if (kPaintOnly)
            break;
        ws->setMode(mode);
        // Repaints caused by the change of mode happen here, before the first counter reading, and
        // are not charged to the unchanged pass.
        settle(150);
        for (const bool resized : {false, true}) {
            std::vector<double> wall;
            std::vector<double> thread;
            const int paintsBefore = tilePaints(*ws);
            for (int run = 0; run < kRuns; ++run) {
                QElapsedTimer timer;
                const double start = threadMilliseconds();
                timer.start();
                // The sizes alternate so that no pass asks for the size the workspace already has:
                // it enters at 1600 × 1000, run 0 makes it 1560 × 960, run 1 brings it back. A
                // resize to the same size would send no event and measure nothing.
                if (resized)
                    ws->resize(run % 2 ? 1600 : 1560, run % 2 ? 1000 : 960);  // relayouts through resizeEvent
                else
                    ws->applyFocus();
                wall.push_back(timer.nsecsElapsed() / 1e6);
                thread.push_back(threadMilliseconds() - start);
            }
            // Repaints are queued by the passes and carried out here, outside the timed part but
            // before the counters are read again.
            settle(100);
            const Figures w = summarise(wall);
            const Figures t = summarise(thread);
            const int repainted = tilePaints(*ws) - paintsBefore;
            std::printf("%-8s %-10s %9.3f ms %7.3f ms %9.3f ms %7.3f ms %16d\n", rawValue(mode).data(),
                        resized ? "resized" : "unchanged", w.median, w.p95, t.median, t.p95, repainted);
        }
        // An odd number of runs ends on 1560 × 960; the next mode must start from the full size
        // again.
        ws->resize(1600, 1000);
    }

    // Automatic mode: all 30 sessions are candidates, every other one waits.
    for (int i = 0; i < kTiles; i += 2)
        sessions[i].rawStatus = QStringLiteral("waiting");
    ws->updateModel({group}, sessions);
    ws->setMode(LayoutMode::grid);
    ws->toggleAuto();
    settle(150);
    if (!kPaintOnly) {
        std::vector<double> thread;
        const int paintsBefore = tilePaints(*ws);
        for (int run = 0; run < kRuns; ++run) {
            const double start = threadMilliseconds();
            ws->applyFocus();
            thread.push_back(threadMilliseconds() - start);
        }
        settle(100);
        const Figures t = summarise(thread);
        std::printf("\nautomatic mode over %d candidates (%d shown): thread median %.3f ms, p95 %.3f ms, "
                    "tiles repainted %d\n",
                    kTiles, int(ws->shownKeys().size()), t.median, t.p95, tilePaints(*ws) - paintsBefore);
    }
    // The call is a toggle, so it must pair with the one above, which also runs when painting
    // alone is measured.
    ws->toggleAuto();

    // The workspace's own drawing of 30 stack rows (the open tile draws
    // itself), beside the same paint in the grid, where the workspace draws
    // nothing: the cost of the paint event itself.
    ws->resize(1600, 1000);
    for (LayoutMode mode : {LayoutMode::grid, LayoutMode::stack}) {
        ws->setMode(mode);
        settle(150);
        QImage target(ws->size(), QImage::Format_ARGB32_Premultiplied);
        std::vector<double> thread;
        for (int run = 0; run < kRuns; ++run) {
            const double start = threadMilliseconds();
            // Empty flags leave out the window background and the child widgets that render draws
            // by default. What remains is the workspace's own paint event, without the tiles.
            ws->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
            thread.push_back(threadMilliseconds() - start);
        }
        const Figures t = summarise(thread);
        std::printf("one repaint of the workspace, %s (%d stack rows): thread median %.3f ms, p95 %.3f ms\n",
                    rawValue(mode).data(), int(ws->stackRows.size()), t.median, t.p95);
    }

    ws->releaseTerminals();
    // The minus sign addresses the process group led by the shell, so programs it started end with
    // it.
    for (const QString& key : attach.terminalKeys())
        ::kill(-attach.terminal(key)->processId(), SIGKILL);
    return 0;
}
