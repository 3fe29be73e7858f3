// How fast a download's progress stream is read: OllamaClient::pull, with
// its progress delivered on the main thread, against curl reading the same
// stream from the same local server in the same run.
#include "localmodels/OllamaClient.h"

#include "support/HttpTestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QProcess>

#include <cstdio>

#include <sys/resource.h>

using namespace quenmar;

namespace {

// Builds the whole reply body up front, as JSON objects that each end in a newline. `lines` counts
// the progress objects and leaves out the closing success line. With 0 megabytes the loop never
// runs, `lines` is 0 and the body is the success line alone.
QList<QByteArray> progressStream(qsizetype megabytes, qsizetype& lines)
{
    QList<QByteArray> chunks;
    QByteArray chunk;
    qsizetype size = 0;
    // 32 megabytes give 33,554,432 bytes. The same number is the "total" in every progress line
    // and the length at which the loop stops, so the body overshoots it by less than one line plus
    // the success line.
    const qsizetype total = megabytes << 20;
    for (lines = 0; size < total; ++lines) {
        const QByteArray line = R"({"status":"pulling 6e4c38e1172f","digest":"sha256:6e4c38e1172f42fdbff13edf9a7a017679fb82b0fde415a3e8b3c31c6ed4a4e4","total":)" +
                                QByteArray::number(total) + R"(,"completed":)" + QByteArray::number(size) + "}\n";
        chunk += line;
        size += line.size();
        // Chunks are cut at line ends: each closed one holds 65,536 bytes or up to a line more.
        if (chunk.size() >= 65536) {
            chunks.append(chunk);
            chunk.clear();
        }
    }
    // The remainder, which may be empty, goes out together with the success line, so the list is
    // never empty.
    chunks.append(chunk + R"({"status":"success"})" "\n");
    return chunks;
}

// CPU seconds the calling thread has used.
double threadSeconds()
{
    // RUSAGE_THREAD leaves out the time of other threads, such as those of Qt or the test server.
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Returns wall seconds. `delivered` is written by the progress callback through a reference, so
// the caller's variable has to live until the pull has finished, which the event loop below waits
// for.
double pullSeconds(const QString& base, QNetworkAccessManager& network, qsizetype& delivered, double& mainThread)
{
    const double cpu = threadSeconds();
    QElapsedTimer timer;
    timer.start();
    delivered = 0;
    QFuture<LocalResult<void>> future =
        OllamaClient(QUrl(base), network).pull("m", [&delivered](const PullProgress&) { ++delivered; });
    // Sleeps between events as the application does; a polling loop would
    // count its own spinning as the main thread's work.
    QFutureWatcher<LocalResult<void>> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that a pull finishing in between cannot go unnoticed.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    if (!future.result())
        std::fprintf(stderr, "pull failed: %s\n", qPrintable(LocalModelError::wrap(future.result().error())));
    mainThread = threadSeconds() - cpu;
    return timer.nsecsElapsed() / 1e9;
}

// The time includes starting the curl process. Its output goes to the null device, so no pipe back
// to this process slows it down, and -N turns off curl's own output buffering.
double curlSeconds(const QString& base)
{
    QElapsedTimer timer;
    timer.start();
    QProcess curl;
    curl.setStandardOutputFile(QProcess::nullDevice());
    curl.start("curl", {"-sN", "-X", "POST", "-d", R"({"model":"m","stream":true})", base + "/api/pull"});
    curl.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const qsizetype megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 32;
    qsizetype lines = 0;
    test::HttpTestServer server;
    server.setReply("/api/pull", test::HttpTestServer::stream(progressStream(megabytes, lines)));
    QNetworkAccessManager network;
    std::printf("progress stream: %lld MB, %lld lines\n", static_cast<long long>(megabytes), static_cast<long long>(lines));
    double bestPull = 1e9, bestCurl = 1e9;
    // The two readers take turns within a round, so a busy spell of the machine tends to hit both.
    for (int round = 0; round < 3; ++round) {
        qsizetype delivered = 0;
        double mainThread = 0;
        const double pull = pullSeconds(server.baseUrl(), network, delivered, mainThread);
        const double curl = curlSeconds(server.baseUrl());
        std::printf("round %d: pull %.3f s (%lld deliveries, main thread busy %.3f s), curl -sN %.3f s\n", round + 1,
                    pull, static_cast<long long>(delivered), mainThread, curl);
        bestPull = std::min(bestPull, pull);
        bestCurl = std::min(bestCurl, curl);
    }
    // Time over time gives speed over speed: with 32 MB, a pull of 0.4 s and a curl of 0.2 s print
    // 80 MB/s, 160 MB/s and a ratio of 0.50.
    std::printf("best: pull %.1f MB/s, curl %.1f MB/s, ratio %.2f (target >= 0.5)\n", megabytes / bestPull,
                megabytes / bestCurl, bestCurl / bestPull);
    return 0;
}
