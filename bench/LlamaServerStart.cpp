// How long our llama-server start takes until the server answers, against a
// shell loop that starts the same program and polls /health with curl every
// 10 ms. Usage: bench_llama_server_start <llama-server> [models folder]
#include "localmodels/LlamaServerProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace quenmar;

namespace {

// Times the call until its future finishes. The server is stopped after the clock is read, so
// shutting down is not counted and the next round starts it afresh.
double ourStart(LlamaServerProcess& server, const QString& executable, const QString& models)
{
    QElapsedTimer timer;
    timer.start();
    QFuture<LocalResult<QUrl>> future = server.start(executable, models, applicationEnvironment());
    // A blocking wait on the future would hold up events for objects of this thread, the network
    // manager among them.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!future.result())
        std::fprintf(stderr, "start failed: %s\n", qPrintable(LocalModelError::wrap(future.result().error())));
    server.stop();
    return seconds;
}

// The port and arguments are ready before the clock starts; the time includes sh itself and the
// final kill and wait.
double shellStart(const QString& executable, const QString& models)
{
    const quint16 port = *LlamaServerProcess::freeLocalPort();
    QStringList arguments = LlamaServerProcess::launchArguments(port, models);
    // After `-c script`, sh takes the next word as $0 and the rest as $@, so paths with spaces
    // need no escaping. With -f, curl also fails on HTTP errors such as 503, which keeps the loop
    // polling.
    const QString script = QStringLiteral(
        "\"$0\" \"$@\" >/dev/null 2>&1 & pid=$!; "
        "until curl -sf http://127.0.0.1:%1/health >/dev/null; do sleep 0.01; done; kill $pid; wait $pid")
                               .arg(port);
    QElapsedTimer timer;
    timer.start();
    QProcess shell;
    shell.start("/bin/sh", QStringList{"-c", script, executable} + arguments);
    // -1 lifts the default limit of 30 seconds.
    shell.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <llama-server> [models folder]\n", argv[0]);
        return 2;
    }
    const QString executable = QString::fromLocal8Bit(argv[1]);
    const QString models = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir folder;
    QNetworkAccessManager network;
    // Declared after the folder and the network manager, so it is destroyed before both.
    LlamaServerProcess server(network, folder.filePath("llama-server.pid"));
    double bestOurs = 1e9, bestShell = 1e9;
    for (int round = 0; round < 5; ++round) {
        const double ours = ourStart(server, executable, models);
        const double shell = shellStart(executable, models);
        std::printf("round %d: start %.3f s, shell loop %.3f s\n", round + 1, ours, shell);
        bestOurs = std::min(bestOurs, ours);
        bestShell = std::min(bestShell, shell);
    }
    // Negative when our start is faster: 1.200 against 1.250 prints -0.050.
    std::printf("best: start %.3f s, shell loop %.3f s, difference %+.3f s (target <= 0.25)\n", bestOurs, bestShell,
                bestOurs - bestShell);
    return 0;
}
