/*
 * Runs external programs for Qt code by translating a request into the core's byte strings and the
 * output back into QString. runProcessWithTimeout does this on the calling thread and blocks until
 * the program has ended or its time is up. The execute overloads all lead to the one that takes a
 * pool, which makes the same blocking call on a pool thread and reports through a future.
 */
#include "platform/ProcessRunner.h"

#include "platform/Log.h"
#include "platform/WaitingPools.h"

#include <QProcessEnvironment>
#include <QPromise>

#include <memory>
#include <utility>

namespace quenmar {

namespace {

std::string localBytes(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

ProgramRequest programRequest(const ProcessRequest& request)
{
    ProgramRequest program;
    program.executable = localBytes(request.executable);
    for (const QString& argument : request.arguments)
        program.arguments.push_back(localBytes(argument));
    // An absent environment stays absent, which is different from an empty one: only a given map
    // becomes a list of "NAME=value" entries.
    if (request.environment) {
        std::vector<std::string> entries;
        for (auto it = request.environment->cbegin(); it != request.environment->cend(); ++it)
            entries.push_back(localBytes(it.key() + u'=' + it.value()));
        program.environment = std::move(entries);
    }
    if (request.workingFolder)
        program.workingFolder = localBytes(*request.workingFolder);
    program.timeLimit = request.timeLimit;
    program.stderrMode = request.stderrMode;
    program.standardInput = request.standardInput.toStdString();
    return program;
}

}  // namespace

ProcessEnvironment applicationEnvironment()
{
    // A snapshot: changing it leaves this process's own environment alone.
    ProcessEnvironment environment;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (const QString& name : own.keys())
        environment.insert(name, own.value(name));
    return environment;
}

Result<ProcessResult> runProcessWithTimeout(const ProcessRequest& request)
{
    auto output = runProgram(programRequest(request));
    if (!output)
        return std::unexpected(output.error());
    // Running out of time is logged but still returned as a result with the status and the output
    // so far, not as an error. The cast drops fractions: a limit of 2.5 is logged as 2 s.
    if (output->timedOut) {
        // The arguments may carry a secret handed to a tool, so they stay out of the log.
        qCCritical(lcCli).noquote() << QStringLiteral("%1 <privat>: nach %2 s abgebrochen")
                                           .arg(request.executable)
                                           .arg(static_cast<qint64>(request.timeLimit));
    }
    // Output is read as UTF-8 whatever the locale, unlike the arguments, which go out in the local
    // encoding; invalid bytes become replacement characters.
    return ProcessResult{output->status, QString::fromUtf8(output->output), QString::fromUtf8(output->errorOutput)};
}

QFuture<Result<ProcessResult>> execute(ProcessRequest request)
{
    return execute(std::move(request), programPool());
}

QFuture<Result<ProcessResult>> execute(ProcessRequest request, QThreadPool& pool)
{
    // A QPromise can be moved but not copied; the shared pointer keeps the job copyable and the
    // promise alive until the job is done.
    auto promise = std::make_shared<QPromise<Result<ProcessResult>>>();
    QFuture<Result<ProcessResult>> future = promise->future();
    promise->start();
    pool.start([promise, request = std::move(request)] {
        // A failed start arrives as a Result holding an error, so the future finishes normally
        // either way. The result must come before finish, after which none is accepted.
        promise->addResult(runProcessWithTimeout(request));
        promise->finish();
    });
    return future;
}

QFuture<Result<ProcessResult>> execute(const QString& executable, const QStringList& arguments,
                                       const std::optional<ProcessEnvironment>& environment,
                                       const std::optional<QString>& workingFolder, double timeLimit,
                                       StderrMode stderrMode)
{
    return execute(ProcessRequest{executable, arguments, environment, workingFolder, timeLimit, stderrMode, {}});
}

}  // namespace quenmar
