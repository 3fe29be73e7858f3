#pragma once

// Timing for the benchmarks that measure against an outside program: the
// median of a few rounds, the same for a program run with its input, and
// one printed line holding both figures.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

namespace quenmar::bench {

inline double medianMs(const std::function<void()>& work, int rounds = 7)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline double programMs(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    return medianMs([&] {
        QProcess process;
        process.start(program, arguments);
        process.waitForStarted();
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(-1);
        process.readAllStandardOutput();
    });
}

// Processor time, all threads together, in milliseconds: of this process,
// or of its children that have ended.
inline double processorMs(int who)
{
    rusage used{};
    getrusage(who, &used);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(used.ru_utime) + ms(used.ru_stime);
}

// The processor time one round of the work costs this process, median of a
// few; and what a program costs, on average over as many runs.
inline double medianProcessorMs(const std::function<void()>& work, int rounds = 7)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double before = processorMs(RUSAGE_SELF);
        work();
        times.push_back(processorMs(RUSAGE_SELF) - before);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline double programProcessorMs(const QString& program, const QStringList& arguments, int rounds = 7)
{
    const double before = processorMs(RUSAGE_CHILDREN);
    for (int i = 0; i < rounds; ++i) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(-1);
        process.readAllStandardOutput();
    }
    return (processorMs(RUSAGE_CHILDREN) - before) / rounds;
}

inline void print(const char* what, double ours, const char* anchor, double theirs)
{
    std::printf("%-44s %9.2f ms   %-38s %9.2f ms   ratio %.2f\n", what, ours, anchor, theirs, ours / theirs);
}

// Also beside the anchor without its start (the same program run over no
// work, `start` ms), so the second ratio compares the same work. Work within
// the start's spread has no ratio.
inline void print(const char* what, double ours, const char* anchor, double theirs, double start)
{
    print(what, ours, anchor, theirs);
    const double work = theirs - start;
    if (work > 0.01)
        std::printf("%-44s %9s      %-38s %9.2f ms   ratio %.2f\n", "", "", "  the same without its start", work,
                    ours / work);
    else
        std::printf("%-44s %9s      %-38s %9.2f ms   (no more than its start)\n", "", "",
                    "  the same without its start", work);
}

}  // namespace quenmar::bench
