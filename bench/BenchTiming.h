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

inline void print(const char* what, double ours, const char* anchor, double theirs)
{
    std::printf("%-44s %9.2f ms   %-38s %9.2f ms   ratio %.2f\n", what, ours, anchor, theirs, ours / theirs);
}

}  // namespace quenmar::bench
