// Pushes a 50 MB text file through a terminal view (cat in the child, the
// view shown on the offscreen platform) and through a tmux pane of the same
// size, and prints both times and their ratio.
//
//   bench_terminal --x11   the same on a private Xvfb, where painting reaches
//                          an X server, beside the GUI terminals that are
//                          installed (alacritty, kitty, xterm) and tmux; each
//                          times its `cat` from inside its shell, the runs
//                          taking turns; BENCH_ANCHORS names the anchors to
//                          run (all installed ones by default)
#include "VirtualDisplay.h"

#include "terminal/TerminalView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Both modes push the same generated text through the terminals in turn, with a fresh view and a
// fresh tmux server for each run, and compare medians. Offscreen, the clock runs in this process,
// so the start of `cat` or of tmux counts too. On the X display the shell inside each terminal
// does the timing and leaves its figure in one shared result file, which is read and deleted
// before the next terminal starts. A failed run is carried as -1 seconds.
constexpr qint64 kFileSize = 50LL * 1024 * 1024;
constexpr int kRuns = 3;
constexpr int kColumns = 120;
constexpr int kRows = 40;

// Each line is 80 bytes with its newline, so it fits a 120-column grid without wrapping. 13,108
// lines pass the 1 MiB chunk limit, and 50 such chunks make 52,432,000 bytes, just over kFileSize.
QString writeTextFile(const QString& folder)
{
    const QString path = folder + u"/text.txt"_qs;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    qint64 written = 0;
    for (int line = 0; written < kFileSize; ++line) {
        chunk += QByteArray::number(line).rightJustified(8, '0') +
                 " the quick brown fox jumps over the lazy dog, again and again and again\n";
        if (chunk.size() > 1 << 20) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return path;
}

// CPU time used so far, so callers subtract two readings. `who` picks the whole process or, with
// RUSAGE_THREAD, just the calling thread; `system` leaves out the user time.
double cpuSeconds(int who, bool system = false)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return system ? seconds(usage.ru_stime) : seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the program in a shown terminal view until it ends; the seconds from
// start to end.
double viewSeconds(quenmar::TerminalView& view, const QString& program, const QStringList& arguments)
{
    QEventLoop loop;
    // This signal is what ends exec() below; without it the call would wait for ever.
    const auto connection = QObject::connect(&view, &quenmar::TerminalView::processExited, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const double processBefore = cpuSeconds(RUSAGE_SELF);
    const double mainBefore = cpuSeconds(RUSAGE_THREAD);
    const double mainSystemBefore = cpuSeconds(RUSAGE_THREAD, true);
    auto started = view.startProcess(program, arguments, {}, {}, {});
    // The loop is not entered here: with no child, no exit would come to end it.
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return -1;
    }
    loop.exec();
    QObject::disconnect(connection);
    // Taken before the pending events are processed below, so late paints stay out of the time.
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  view cpu: main thread %.3f s (kernel %.3f s), whole process %.3f s\n",
                 cpuSeconds(RUSAGE_THREAD) - mainBefore, cpuSeconds(RUSAGE_THREAD, true) - mainSystemBefore,
                 cpuSeconds(RUSAGE_SELF) - processBefore);
    QApplication::processEvents();
    return seconds;
}

// Starts `cat` without a shell in a fresh view and hands back the view's grid, which the tmux pane
// then copies.
double viewSeconds(const QString& path, int& columns, int& rows)
{
    quenmar::TerminalView view;
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    columns = view.columns();
    rows = view.rows();
    return viewSeconds(view, u"/bin/cat"_qs, {path});
}

// Runs one tmux client to its end, for at most ten minutes. The separate socket keeps it off the
// user's tmux server, and /dev/null off the user's settings. False on a failed start, a timeout or
// a non-zero exit.
bool tmux(const QString& socket, const QStringList& arguments)
{
    QProcess process;
    process.start(u"tmux"_qs, QStringList{u"-L"_qs, socket, u"-f"_qs, u"/dev/null"_qs} + arguments);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

// Runs the command in a detached tmux pane until it ends; the seconds from
// start to end.
double tmuxSeconds(const QString& command, int columns, int rows)
{
    const QString socket = u"quenmar-bench-%1"_qs.arg(QCoreApplication::applicationPid());
    // The pane itself signals `done` after the command. tmux remembers a signal that comes before
    // anyone waits, so a quick command does not leave the wait below hanging.
    const QString waited = u"%1; tmux -L %2 wait-for -S done"_qs.arg(command, socket);
    QElapsedTimer timer;
    timer.start();
    // The lone semicolons separate tmux commands within one call. history-limit is set before
    // new-session because it applies only to panes made afterwards. If this call fails, the wait
    // is skipped, as nothing would signal it.
    const bool ok = tmux(socket, {u"start-server"_qs, u";"_qs, u"set"_qs, u"-g"_qs, u"history-limit"_qs, u"10000"_qs,
                                  u";"_qs, u"new-session"_qs, u"-d"_qs, u"-x"_qs, QString::number(columns), u"-y"_qs,
                                  QString::number(rows), waited}) &&
                    tmux(socket, {u"wait-for"_qs, u"done"_qs});
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Runs after a failure too, so the next run, which uses the same socket name, starts its own
    // server.
    tmux(socket, {u"kill-server"_qs});
    return ok ? seconds : -1;
}

// Sorts a copy, so the caller keeps its values in run order for printing. The list must not be
// empty. Among three runs, one failure sorts first as -1 and the faster good run becomes the
// median; two failures make it -1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int offscreen()
{
    QTemporaryDir folder;
    const QString path = writeTextFile(folder.path());

    std::vector<double> view;
    std::vector<double> pane;
    int columns = 0;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        // The view goes first because it fills in `columns` and `rows` for the pane.
        view.push_back(viewSeconds(path, columns, rows));
        pane.push_back(tmuxSeconds(u"cat '%1'"_qs.arg(path), columns, rows));
    }
    const double v = median(view);
    const double t = median(pane);
    std::printf("50 MB cat, %dx%d, median of %d runs\n", columns, rows, kRuns);
    for (int run = 0; run < kRuns; ++run)
        std::printf("  run %d: view %.3f s, tmux %.3f s\n", run + 1, view[run], pane[run]);
    std::printf("TerminalView: %.3f s (%.1f MB/s)\n", v, 50 / v);
    std::printf("tmux pane:    %.3f s (%.1f MB/s)\n", t, 50 / t);
    std::printf("ratio tmux/TerminalView: %.2f (above 1: the view is faster)\n", t / v);
    return v > 0 && t > 0 ? 0 : 1;
}

// ---- on an X display ----

// A shell command that cats the file and writes how long that took, in
// seconds, to `result`: every terminal is timed the same way, without its
// own start.
QString timedCat(const QString& path, const QString& result)
{
    // The integer division leaves whole microseconds: 1,234,567,890 ns is written as 1234567. Just
    // the echo is redirected, so the text of `cat` still goes to the terminal. arg() fills in %1
    // and %2 and leaves %s and %N to date.
    return u"s=$(date +%s%N); cat '%1'; e=$(date +%s%N); echo $(( (e - s) / 1000 )) > '%2'"_qs.arg(path, result);
}

// 1234567 becomes 1.234567 s. A missing or non-numeric file gives -1, and so does 0.
double readSeconds(const QString& result)
{
    QFile file(result);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const double micros = file.readAll().trimmed().toDouble();
    file.close();
    // Removed so that a terminal that fails later is not credited with this figure.
    QFile::remove(result);
    return micros > 0 ? micros / 1e6 : -1;
}

// A GUI terminal of kColumns × kRows running `command` until it ends.
struct Anchor {
    const char* name;
    QString program;
    QStringList arguments;  // the command goes last
};

// The arguments end in `sh -c`, so the appended command reaches the shell as one string. A name in
// BENCH_ANCHORS that is unknown or not installed is left out without a message.
std::vector<Anchor> installedAnchors()
{
    const QString columns = QString::number(kColumns);
    const QString rows = QString::number(kRows);
    const std::vector<Anchor> all = {
        {"alacritty", u"alacritty"_qs,
         {u"-o"_qs, u"window.dimensions.columns=%1"_qs.arg(columns), u"-o"_qs,
          u"window.dimensions.lines=%1"_qs.arg(rows), u"-o"_qs, u"font.size=12"_qs, u"-e"_qs, u"sh"_qs, u"-c"_qs}},
        {"kitty", u"kitty"_qs,
         {u"-o"_qs, u"initial_window_width=%1c"_qs.arg(columns), u"-o"_qs, u"initial_window_height=%1c"_qs.arg(rows),
          u"-o"_qs, u"font_size=12"_qs, u"sh"_qs, u"-c"_qs}},
        {"xterm", u"xterm"_qs,
         {u"-geometry"_qs, u"%1x%2"_qs.arg(columns, rows), u"-fa"_qs, u"JetBrains Mono"_qs, u"-fs"_qs, u"12"_qs,
          u"-e"_qs, u"sh"_qs, u"-c"_qs}},
    };
    // BENCH_ANCHORS=alacritty,kitty narrows the anchors to those named.
    const QStringList named = qEnvironmentVariable("BENCH_ANCHORS").split(u',', Qt::SkipEmptyParts);
    std::vector<Anchor> found;
    for (const Anchor& anchor : all)
        if (!QStandardPaths::findExecutable(anchor.program).isEmpty() &&
            (named.isEmpty() || named.contains(QLatin1StringView(anchor.name))))
            found.push_back(anchor);
    return found;
}

// Neither the exit code nor a timeout is looked at: a terminal that wrote no result shows up as -1
// from readSeconds().
double anchorSeconds(const Anchor& anchor, const QString& command, const QString& result)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(anchor.program, anchor.arguments + QStringList{command});
    process.waitForFinished(600000);
    return readSeconds(result);
}

int onDisplay()
{
    // Needed before QApplication, which opens its display when constructed.
    quenmar::bench::VirtualDisplay xvfb(1600, 1000);
    if (!xvfb.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // QApplication keeps references to argc and argv, so they are declared first and outlive it.
    int argc = 1;
    char name[] = "bench_terminal";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = writeTextFile(folder.path());
    const QString result = folder.path() + u"/seconds"_qs;
    const QString command = timedCat(path, result);

    const std::vector<Anchor> anchors = installedAnchors();
    std::vector<double> quenmar;
    std::vector<double> pane;
    std::vector<std::vector<double>> theirs(anchors.size());
    QSize grid;
    for (int run = 0; run < kRuns; ++run) {
        quenmar::TerminalView view;
        view.resize(1000, 700);
        view.show();
        // Lets the shown view settle before its grid is read. With 111 columns of width 9.5, the
        // window then grows by ceil(9 × 9.5) = 86.
        QApplication::processEvents();
        // The same grid as the anchors': the window grows by whole cells.
        view.resize(view.width() + int(std::ceil((kColumns - view.columns()) * view.cellSize().width())),
                    view.height() + int(std::ceil((kRows - view.rows()) * view.cellSize().height())));
        QApplication::processEvents();
        grid = QSize(view.columns(), view.rows());
        // The returned seconds include the shell's start, so they are dropped in favour of the
        // shell's own figure.
        viewSeconds(view, u"/bin/sh"_qs, {u"-c"_qs, command});
        quenmar.push_back(readSeconds(result));
        for (std::size_t i = 0; i < anchors.size(); ++i)
            theirs[i].push_back(anchorSeconds(anchors[i], command, result));
        tmuxSeconds(command, kColumns, kRows);
        pane.push_back(readSeconds(result));
    }
    std::printf("50 MB cat on an X display (Xvfb), %dx%d, the cat timed inside each terminal, median of %d runs\n",
                kColumns, kRows, kRuns);
    const double ours = median(quenmar);
    std::printf("  %-22s %7.3f s  %6.1f MB/s   (its grid %dx%d)\n", "Quenmar TerminalView", ours, 50 / ours,
                grid.width(), grid.height());
    // The same text went through both, so the ratio of times is the ratio of throughputs: 1.5 s
    // beside our 0.5 s prints 3.00×.
    const auto beside = [&](const char* anchor, const std::vector<double>& seconds) {
        const double t = median(seconds);
        std::printf("  %-22s %7.3f s  %6.1f MB/s   Quenmar %.2f× its throughput\n", anchor, t, 50 / t, t / ours);
    };
    for (std::size_t i = 0; i < anchors.size(); ++i)
        beside(anchors[i].name, theirs[i]);
    beside("tmux pane (detached)", pane);
    // The anchors and tmux can fail without changing the exit code.
    return ours > 0 ? 0 : 1;
}

}  // namespace

// The platform has to be chosen before QApplication exists. --x11 branches off first because
// onDisplay() builds its own display and application; otherwise a QT_QPA_PLATFORM already set wins
// over offscreen.
int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--x11")
        return onDisplay();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    return offscreen();
}
