// Pushes a 50 MB text file through a terminal view (cat in the child, the
// view shown on the offscreen platform) and through a tmux pane of the same
// size, and prints both times and their ratio.
#include "terminal/TerminalView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kFileSize = 50LL * 1024 * 1024;
constexpr int kRuns = 3;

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

double cpuSeconds(int who, bool system = false)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return system ? seconds(usage.ru_stime) : seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double viewSeconds(const QString& path, int& columns, int& rows)
{
    quenmar::TerminalView view;
    view.resize(1000, 700);
    view.show();
    QApplication::processEvents();
    columns = view.columns();
    rows = view.rows();
    QEventLoop loop;
    QObject::connect(&view, &quenmar::TerminalView::processExited, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const double processBefore = cpuSeconds(RUSAGE_SELF);
    const double mainBefore = cpuSeconds(RUSAGE_THREAD);
    const double mainSystemBefore = cpuSeconds(RUSAGE_THREAD, true);
    auto started = view.startProcess(u"/bin/cat"_qs, {path}, {}, {}, {});
    if (!started) {
        std::fprintf(stderr, "%s\n", started.error().message.c_str());
        return -1;
    }
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::fprintf(stderr, "  view cpu: main thread %.3f s (kernel %.3f s), whole process %.3f s\n",
                 cpuSeconds(RUSAGE_THREAD) - mainBefore, cpuSeconds(RUSAGE_THREAD, true) - mainSystemBefore,
                 cpuSeconds(RUSAGE_SELF) - processBefore);
    QApplication::processEvents();
    return seconds;
}

bool tmux(const QString& socket, const QStringList& arguments)
{
    QProcess process;
    process.start(u"tmux"_qs, QStringList{u"-L"_qs, socket, u"-f"_qs, u"/dev/null"_qs} + arguments);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

double tmuxSeconds(const QString& path, int columns, int rows)
{
    const QString socket = u"quenmar-bench-%1"_qs.arg(QCoreApplication::applicationPid());
    const QString command = u"cat '%1'; tmux -L %2 wait-for -S done"_qs.arg(path, socket);
    QElapsedTimer timer;
    timer.start();
    const bool ok = tmux(socket, {u"start-server"_qs, u";"_qs, u"set"_qs, u"-g"_qs, u"history-limit"_qs, u"10000"_qs,
                                  u";"_qs, u"new-session"_qs, u"-d"_qs, u"-x"_qs, QString::number(columns), u"-y"_qs,
                                  QString::number(rows), command}) &&
                    tmux(socket, {u"wait-for"_qs, u"done"_qs});
    const double seconds = timer.nsecsElapsed() / 1e9;
    tmux(socket, {u"kill-server"_qs});
    return ok ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const QString path = writeTextFile(folder.path());

    std::vector<double> view;
    std::vector<double> pane;
    int columns = 0;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        view.push_back(viewSeconds(path, columns, rows));
        pane.push_back(tmuxSeconds(path, columns, rows));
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
