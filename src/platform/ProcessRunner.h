#pragma once

#include "core/Error.h"
#include "core/ProgramRunner.h"

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <limits>
#include <optional>

namespace quenmar {

// How a short-lived program ended and what it printed. Both texts are the
// bytes read, decoded as UTF-8 with every invalid sequence replaced by U+FFFD.
struct ProcessResult {
    int status = 0;  // the exit code, or the number of the signal that ended it
    QString output;
    QString errorOutput;
};

using ProcessEnvironment = QMap<QString, QString>;

// This process's own environment.
ProcessEnvironment applicationEnvironment();

// One run of a program given by its path; no search path is consulted.
struct ProcessRequest {
    QString executable;
    QStringList arguments;
    std::optional<ProcessEnvironment> environment;  // nothing: the application's own
    std::optional<QString> workingFolder;            // nothing: the application's own
    double timeLimit = std::numeric_limits<double>::infinity();  // seconds; infinite: never ended
    StderrMode stderrMode = StderrMode::merge;
    // Fed to the child's standard input, which is then closed. Empty: the
    // child reads the null device. This is how a secret reaches a tool
    // without showing on its command line.
    QByteArray standardInput;
};

// Starts the program and blocks the calling thread until it has ended. At the
// time limit the child (not its descendants) is killed, a line is logged with
// the arguments left out, and the output read until then is returned. Once the
// child has exited, descendants still holding its output open are not waited
// for. The error is a failure to start the program; a non-zero status is not
// an error. Only for code that already runs on a pool thread.
Result<ProcessResult> runProcessWithTimeout(const ProcessRequest& request);

// The form every other caller uses: runs `runProcessWithTimeout` as one task
// of `pool` (the program pool unless said otherwise, never the global one)
// and returns at once. The caller continues on its own thread with
// `execute(...).then(contextObject, [](Result<ProcessResult>) {...})`; the
// continuation runs there once the child has ended.
QFuture<Result<ProcessResult>> execute(const QString& executable, const QStringList& arguments,
                                       const std::optional<ProcessEnvironment>& environment,
                                       const std::optional<QString>& workingFolder, double timeLimit,
                                       StderrMode stderrMode);
QFuture<Result<ProcessResult>> execute(ProcessRequest request);
QFuture<Result<ProcessResult>> execute(ProcessRequest request, QThreadPool& pool);

}  // namespace quenmar
