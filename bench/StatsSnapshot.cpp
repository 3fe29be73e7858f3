// The statistics' computations on a year of data: one account measured every
// 300 s and three every 1,200 s (about 184,000 history lines), 2,000
// transcripts' sessions with about 100,000 prompts. Each figure is printed
// beside the anchor, a plain read of the history file.
#include "accounts/UsageHistory.h"
#include "stats/StatsChart.h"
#include "stats/StatsComputation.h"
#include "stats/StatsModel.h"
#include "stats/StatsView.h"
#include "ui/ThemeNotifier.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>
#include <cstdio>
#include <random>

using namespace quenmar;

namespace {

// Builds a year of synthetic usage data, writes it to a temporary file and follows it through the
// statistics: reading the file, collecting prompt events, computing a snapshot per range,
// refreshing the model and painting the charts. Each stage works on the output of the one before,
// so their order is fixed. Up to the snapshots, times are also given as a multiple of the plain
// file read, which makes runs on different machines comparable. The painting part has to run the
// event loop, because the charts' layers are finished outside the main thread.
double milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Processor time of the calling thread alone, so drawing done in pool tasks is not in it. Only the
// difference of two readings on the same thread is meaningful.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Sorts its own copy and needs at least one value; the 9 paint rounds give index 4, the true
// middle.
double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// Runs the work once on the calling thread and returns wall time. Results leave the callable
// through its captures, so they stay usable after the timing.
template <class Work>
double timed(Work work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return milliseconds(timer);
}

// Lines come out in order of time. 365 days hold 105,120 steps of 300 s for a0 and 26,280 steps of
// 1,200 s for each of the other three, together 183,960 lines. The fixed seed repeats the
// percentages from run to run, while the times move with now.
QByteArray historyText(double now)
{
    QByteArray text;
    const double start = now - 365 * 86'400.0;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> percent(0, 100);
    for (double t = start; t < now; t += 300) {
        const auto line = [&](const char* account) {
            // Braces evaluate their elements from left to right, so the three draws always land in
            // the same fields for a given seed.
            text += UsageSample{t, account, percent(random), percent(random), percent(random)}.toJsonLine() + '\n';
        };
        line("a0");
        // The remainder needs integers. Since t advances in whole steps of 300 s, every fourth
        // step passes, beginning with the first.
        if (static_cast<qint64>(t - start) % 1'200 == 0) {
            line("a1");
            line("a2");
            line("a3");
        }
    }
    return text;
}

// 2,000 sessions with 50 prompts each, spread over 50 folders, so 40 sessions share a folder. The
// prompt times are random and not sorted, neither within a session nor across the list.
QList<HistorySession> sessions(double now)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> when(now - 365 * 86'400.0, now);
    QList<HistorySession> list;
    for (int i = 0; i < 2'000; ++i) {
        HistorySession session;
        session.cwd = QString("/home/u/project-%1").arg(i % 50);
        for (int p = 0; p < 50; ++p)
            session.promptTimes.append(when(random));
        list.append(session);
    }
    return list;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
    const QString path = folder.filePath("usage-history.jsonl");
    {
        // The inner block closes the file, so everything is written out before the reads below
        // open it again.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(historyText(now));
    }
    qint64 lines = 0;
    // Counting newlines gives the number of lines because each line ends with one. The count is
    // part of the anchor's time.
    const double anchor = timed([&] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            lines = file.readAll().count('\n');
    });
    QList<UsageSample> samples;
    const double firstLoad = timed([&] { samples = UsageHistory::readFile(path); });
    std::printf("history lines                 %lld\n", static_cast<long long>(lines));
    std::printf("anchor: plain read            %8.2f ms\n", anchor);
    // Values above 1 mean slower than the plain read: 400 ms against an anchor of 50 ms prints
    // 8.0×.
    std::printf("UsageHistory first load       %8.2f ms  (%.1f× anchor)\n", firstLoad, firstLoad / anchor);

    const QList<HistorySession> history = sessions(now);
    QList<PromptEvent> events;
    const double eventsTime = timed([&] { events = promptEvents(history); });
    std::printf("promptEvents (%lld prompts)  %8.2f ms  (%.2f× anchor)\n", static_cast<long long>(events.size()),
                eventsTime, eventsTime / anchor);

    // The account names match those in the history text. Only a0 has a third limit, so the sources
    // differ in how much there is to compute.
    const QList<LimitSource> sources{{"a0", "a0", "", {LimitKind::session, LimitKind::weekly, LimitKind::fable}, {}},
                                     {"a1", "a1", "", {LimitKind::session, LimitKind::weekly}, {}},
                                     {"a2", "a2", "", {LimitKind::session, LimitKind::weekly}, {}},
                                     {"a3", "a3", "", {LimitKind::session, LimitKind::weekly}, {}}};
    const StatsCalendar calendar = StatsCalendar::current();
    StatsSnapshot last;
    for (const StatsRange range : allStatsRanges) {
        // Assigning to last keeps the result in use, and replacing the previous snapshot is part
        // of the time.
        const double time = timed([&] { last = computeSnapshot({range, samples, sources, events, {}, {}}, now, calendar); });
        std::printf("computeSnapshot %-6s        %8.2f ms  (%.2f× anchor)\n",
                    range == StatsRange::day ? "day" : range == StatsRange::week ? "week" : range == StatsRange::month ? "month" : "year",
                    time, time / anchor);
    }

    // A refresh's main-thread part: the inputs copied out, the sources read,
    // and the snapshot compared and taken when it arrives.
    StatsModel::Sources modelSources;
    // The lambdas hold the lists by value, and the futures are finished when returned, so the
    // model waits for no loading.
    modelSources.limits = [sources] { return sources; };
    modelSources.samples = [samples] { return QtFuture::makeReadyFuture(QList<UsageSample>(samples)); };
    modelSources.sessions = [history] { return QtFuture::makeReadyFuture(QList<HistorySession>(history)); };
    StatsModel model(modelSources);
    bool refreshed = false;
    // Connected before start(), so a refresh that completes early is not missed.
    QObject::connect(&model, &StatsModel::refreshed, [&] { refreshed = true; });
    model.start(nullptr);
    while (!refreshed)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    model.stop();
    const double request = timed([&] { model.rebuild(); });
    // Dereferenced without a test, which is why the loop above waits for the first refresh.
    const StatsSnapshot copy = *model.snapshot();
    // The volatile result keeps the compiler from dropping a comparison nobody reads.
    const double compare = timed([&] { [[maybe_unused]] volatile bool same = copy == *model.snapshot(); });
    std::printf("refresh on the main thread    %8.3f ms  (request %.3f + apply %.3f)\n", request + compare, request, compare);

    ThemeNotifier::instance().apply(QStringLiteral("instrument-dark"), 1.0);
    model.setRange(StatsRange::week);
    // The snapshot of the new range arrives through the event loop. Until then the model may have
    // none or still hold the old range, so both are tested before the view is built.
    while (!model.snapshot() || model.snapshot()->range != StatsRange::week)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    StatsView view(model);
    view.resize(1600, 1000);
    view.show();
    QApplication::processEvents();
    QPixmap pixmap(view.size());
    const QList<StatsChart*> charts = view.findChildren<StatsChart*>();
    // True only when every chart reports its layer as current; the callers run the event loop
    // until then.
    const auto drawn = [&] {
        return std::ranges::all_of(charts, [](const StatsChart* chart) { return chart->layerCurrent(); });
    };
    const auto settle = [&] {
        view.render(&pixmap);
        while (!drawn())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // Brings all layers up to date first, so the rounds below do not include the first drawing of
    // the view.
    settle();
    // A new snapshot, as after a refresh that found new data: every chart
    // has its still layer drawn anew in a pool task, and the paint on the
    // main thread shows the previous one meanwhile. The median of a few
    // rounds, by the clock and by the main thread's own processor time (on a
    // shared machine the clock also counts other programs' turns).
    std::vector<double> firstWall;
    std::vector<double> firstCpu;
    std::vector<double> shown;
    for (int round = 0; round < 9; ++round) {
        // Hands each chart the snapshot it already has, so every round draws the same data.
        for (StatsChart* chart : charts)
            chart->setSnapshot(chart->snapshot());
        QElapsedTimer sinceSnapshot;
        sinceSnapshot.start();
        // Read outside timed(), so the processor figure also covers the small cost of the timing
        // itself.
        const double cpuBefore = threadCpuMs();
        firstWall.push_back(timed([&] { view.render(&pixmap); }));
        firstCpu.push_back(threadCpuMs() - cpuBefore);
        while (!drawn())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        // Counts from after the snapshots were set until the last chart is current, so it includes
        // the first paint and the waiting in the event loop.
        shown.push_back(milliseconds(sinceSnapshot));
    }
    std::printf("paint after a new snapshot    %8.2f ms  (main thread's processor %.2f ms; frame at 60 Hz: 16.67 ms)\n",
                median(firstWall), median(firstCpu));
    std::printf("new snapshot showing after    %8.2f ms  (drawn in pool tasks)\n", median(shown));
    constexpr int paints = 20;
    // The last round ended with all layers current, so these paints reuse them. The total is
    // divided by 20: 100 ms would print as 5 ms.
    const double paint = timed([&] {
        for (int i = 0; i < paints; ++i)
            view.render(&pixmap);
    }) / paints;
    std::printf("repaint at 1600 × 1000 (mean) %8.2f ms\n", paint);
    // The pointer moving across every chart, one step a paint.
    const double hover = timed([&] {
        for (int i = 0; i < paints; ++i) {
            // Divides the span into 21 parts and uses the inner 20 points, so the pointer never
            // sits on either edge. With a span of 168 h the points lie 8 h apart, from 8 h to 160
            // h after the start.
            for (StatsChart* chart : charts)
                chart->setHover(model.snapshot()->from + (i + 1) * (model.snapshot()->now - model.snapshot()->from) / (paints + 1));
            view.render(&pixmap);
        }
    }) / paints;
    std::printf("hover paint at 1600 × 1000    %8.2f ms  (%lld charts)\n", hover, static_cast<long long>(charts.size()));
    return 0;
}
