// The session history over 2,000 generated transcripts (~500 MB in ~50
// project folders, from a few KB to tens of MB each), made of the line shapes
// of a transcript recorded from Claude Code: prompts with diacritics, tool
// results, 60 KB request blobs. With the page cache warm it prints, in one
// run: `cat` of every file, a build without cache, a reload from the cache by
// a new instance (index included), three searches beside `grep -rFc` of the
// same word, and the memory the loaded entries and index take.
//
//   bench_history [folder]   (default: a folder in the temporary directory,
//                             kept and reused between runs)
#include "history/HistoryCache.h"
#include "history/HistoryIndex.h"
#include "history/SessionHistory.h"
#include "history/SessionHistoryParser.h"

#include "TranscriptCorpus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern char** environ;

using quenmar::HistoryCache;
using quenmar::SessionHistory;
using namespace quenmar::bench;

namespace {

// Wall-clock and processor seconds (all threads, or the child's) of one
// measured step; the machine may be shared, so both are shown.
struct Figures {
    double wall = 1e9;
    double cpu = 1e9;
};

double seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double ownProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A program with its output going to `output`.
Figures run(const std::vector<std::string>& argv, const char* output)
{
    std::vector<char*> args;
    for (const auto& word : argv)
        args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Figures figures;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        rusage usage{};
        wait4(pid, nullptr, 0, &usage);
        figures = {static_cast<double>(timer.nsecsElapsed()) / 1e9, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
    }
    posix_spawn_file_actions_destroy(&actions);
    return figures;
}

// The best wall and processor times of several runs of a step.
Figures bestOf(int runs, const std::function<void()>& step)
{
    Figures best;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = ownProcessorSeconds();
        step();
        best.wall = std::min(best.wall, static_cast<double>(timer.nsecsElapsed()) / 1e9);
        best.cpu = std::min(best.cpu, ownProcessorSeconds() - cpu);
    }
    return best;
}

Figures bestRun(int runs, const std::vector<std::string>& argv, const char* output)
{
    Figures best;
    for (int i = 0; i < runs; ++i) {
        const Figures figures = run(argv, output);
        best = {std::min(best.wall, figures.wall), std::min(best.cpu, figures.cpu)};
    }
    return best;
}

// Every file read once on one thread into one reused buffer: what `cat`
// does, without the buffer it maps and unmaps for every file.
void readOnce(const QStringList& files)
{
    static std::vector<char> buffer(1 << 20);
    for (const QString& path : files) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    }
}

void refresh(SessionHistory& history, const QString& config)
{
    QEventLoop loop;
    history.refresh(config, [&](bool) { loop.quit(); });
    loop.exec();
}

// A new history's first refresh, timed from the call to its completion;
// making the history and letting it go again are not part of it.
Figures bestFirstRefresh(int runs, const QString& config, const std::function<void()>& before)
{
    Figures best;
    for (int i = 0; i < runs; ++i) {
        before();
        auto history = std::make_unique<SessionHistory>();
        const Figures figures = bestOf(1, [&] { refresh(*history, config); });
        best = {std::min(best.wall, figures.wall), std::min(best.cpu, figures.cpu)};
    }
    return best;
}

std::size_t allocated()
{
    return mallinfo2().uordblks;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString root =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + QStringLiteral("/quenmar-bench-history");
    const QString config = root + QStringLiteral("/claude");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    const QString cacheFile = HistoryCache::location(config);

    QElapsedTimer generating;
    generating.start();
    const QStringList files = generate(config);
    qint64 bytes = 0;
    for (const QString& file : files)
        bytes += QFileInfo(file).size();
    qint64 smallest = std::numeric_limits<qint64>::max();
    qint64 largest = 0;
    for (const QString& file : files) {
        smallest = std::min(smallest, QFileInfo(file).size());
        largest = std::max(largest, QFileInfo(file).size());
    }
    std::printf("transcripts: %lld files, %.0f MB in %d project folders, %.0f KB to %.1f MB each (ready in %.1f s)\n",
                static_cast<long long>(files.size()), static_cast<double>(bytes) / 1e6, projects,
                static_cast<double>(smallest) / 1e3, static_cast<double>(largest) / 1e6,
                static_cast<double>(generating.elapsed()) / 1e3);
    std::printf("cores: %d (parsing width %d)\n", QThread::idealThreadCount(),
                std::max(2, QThread::idealThreadCount()));

    std::vector<std::string> cat{"cat"};
    for (const QString& file : files)
        cat.push_back(file.toStdString());
    run(cat, "/dev/null");  // warms the page cache
    const Figures catFigures = bestRun(3, cat, "/dev/null");
    const Figures plainRead = bestOf(3, [&] { readOnce(files); });
    const Figures build = bestFirstRefresh(3, config, [&] { QFile::remove(cacheFile); });
    const Figures reload = bestFirstRefresh(5, config, [] {});
    // Where a reload spends its time.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()) + 1);
    QHash<QString, quenmar::HistorySession> cached;
    const Figures load = bestOf(5, [&] { cached = HistoryCache::load(cacheFile, &pool); });
    const Figures list = bestOf(5, [&] { quenmar::SessionHistoryParser::listTranscripts(config, &pool); });
    const Figures index = bestOf(5, [&] { quenmar::HistoryIndex::build(cached.values(), &pool); });

    const std::size_t before = allocated();
    auto* history = new SessionHistory;
    refresh(*history, config);
    const std::size_t loaded = allocated() - before;

    auto line = [](const char* name, const Figures& figures, const std::string& note) {
        std::printf("%-32s %8.4fs %8.4fs  %s\n", name, figures.wall, figures.cpu, note.c_str());
    };
    auto times = [](double value, const char* text) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2fx %s", value, text);
        return std::string(buffer);
    };
    std::printf("\n%-32s %9s %9s\n", "", "wall", "processor");
    line("cat of every file", catFigures, "");
    line("read of every file, one buffer", plainRead, "");
    line("build, no cache", build,
         times(build.wall / catFigures.wall, "cat's wall time (target <= 2x), ") +
             times(build.wall / plainRead.wall, "the plain read's"));
    line("reload from cache, index built", reload,
         times(build.wall / reload.wall, "faster than build (target >= 10x), ") +
             times(build.cpu / reload.cpu, "less processor time"));
    line("  reading the cache", load, "");
    line("  listing the transcripts", list, "");
    line("  building the index", index, std::to_string(history->index()->sessions().size()) + " sessions");
    const std::string grepOutput = (root + QStringLiteral("/grep.out")).toStdString();
    for (const char* word : {"Café", "Fehler", "refactor"}) {
        const auto& historyIndex = *history->index();
        qsizetype hits = 0;
        const Figures ours = bestOf(20, [&] { hits = historyIndex.search(QString::fromUtf8(word), 200).size(); });
        const Figures grep =
            bestRun(3, {"grep", "-rFc", word, (config + "/projects").toStdString()}, grepOutput.c_str());
        line(("search \"" + std::string(word) + "\"").c_str(), ours,
             std::to_string(hits) + " hits; grep -rFc: " + std::to_string(grep.wall).substr(0, 6) + "s wall, " +
                 times(grep.wall / ours.wall, "slower"));
    }
    std::printf("%-32s %8.1f MB for %lld sessions (cache file %.1f MB)\n", "entries and index in memory",
                static_cast<double>(loaded) / 1e6, static_cast<long long>(history->entries().size()),
                static_cast<double>(QFileInfo(cacheFile).size()) / 1e6);
    std::fflush(stdout);
    return 0;
}
