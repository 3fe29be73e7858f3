/*
 * Launches llama-server on a loopback port, waits until it answers health checks, and ends it
 * again without blocking the event loop. start() either queues behind a launch in progress, hands
 * back the address of a matching running server, or calls launch(), which spawns the child and
 * begins the polling in check(). A launch counts as valid only while its child is still m_child,
 * so stop() cancels a wait simply by dropping that pointer. Stopped children stay in m_ending
 * until their pidfd reports the exit and childEnded() reaps them. The pid file carries the number
 * over to a later run, where killStaleLlamaServer() compares it with /proc before signalling
 * anything.
 */
#include "localmodels/LlamaServerProcess.h"

#include "core/Profile.h"
#include "core/SpawnAttributes.h"
#include "localmodels/LlamaClient.h"
#include "model/FolderIndex.h"
#include "platform/ClockTimer.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"
#include "platform/ProcessInfo.h"
#include "platform/ProcessTree.h"
#include "platform/RegularFile.h"
#include "platform/LocalizedSystemError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QSaveFile>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace quenmar {

using namespace std::chrono_literals;

namespace {

// A pid written by this class takes a few digits; the file lies in the data
// folder, where anything may take its place.
constexpr qint64 pidFileLimit = 64;

// Used when no free port could be found. If another server already holds it, the ownership test in
// check() makes the start fail instead of adopting that server.
constexpr quint16 fallbackPort = 8091;

// Gives a descriptor tied to this one process, unlike the number, which the kernel may hand out
// again. Negative on failure, which callers treat as having no pidfd.
int openPidfd(int pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Signals through the descriptor, so a process that later received the same pid cannot be hit.
void signalPidfd(int pidfd, int signal)
{
    ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

bool pidfdEnded(int pidfd)
{
    // A pidfd becomes readable when its process terminates. The zero timeout makes this a pure
    // query that never blocks, and a poll error counts as not ended.
    pollfd entry{pidfd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

QString notStarting()
{
    return localized("llama-server startet nicht");
}

// The regular file test is needed beside access(), because directories usually carry the execute
// bit too.
bool executableFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// The inodes of the sockets listening on 127.0.0.1 or any address at `port`.
QList<QByteArray> listeningInodes(quint16 port)
{
    QList<QByteArray> inodes;
    // An IPv6 socket is listed only in the second table, even when it also accepts IPv4
    // connections. A table that cannot be opened is skipped.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first line holds the column titles.
        file.readLine();
        while (!file.atEnd()) {
            // The columns are padded with blanks, so they are collapsed before splitting. Field 1
            // is the local address, field 3 the state, where 0A means listening, and field 9 the
            // inode.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 10 || fields[3] != "0A")
                continue;
            const QByteArray local = fields[1];
            bool ok = false;
            // The port follows the colon in hexadecimal: "0100007F:1F9B" gives 0x1F9B, which is
            // 8091. The address part is not compared.
            if (local.mid(local.indexOf(':') + 1).toUInt(&ok, 16) == port && ok)
                inodes.append(fields[9]);
        }
    }
    return inodes;
}

// Whether the process holds the socket that listens on the port: a foreign
// server there answers health checks too.
bool ownsListeningPort(int pid, quint16 port)
{
    const QList<QByteArray> inodes = listeningInodes(port);
    if (inodes.isEmpty())
        return false;
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    // The entries are links such as "socket:[12345]" whose targets are no real paths. QDir treats
    // them as broken links and lists them only with the System flag.
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char buffer[64] = {};
        const QByteArray path = QFile::encodeName(descriptors.filePath(name));
        // readlink() adds no terminating zero, so the text below is built from the returned
        // length.
        const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer - 1);
        if (length <= 0)
            continue;
        const QByteArray text(buffer, length);
        for (const QByteArray& inode : inodes) {
            if (text == "socket:[" + inode + "]")
                return true;
        }
    }
    return false;
}

QList<QByteArray> commandLine(int pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray block = file.readAll();
    // The kernel ends each argument with a zero byte. Without dropping the last one, the split
    // would yield an extra empty argument.
    if (block.endsWith('\0'))
        block.chop(1);
    return block.split('\0');
}

// Started with our fixed arguments, whatever its port and models folder.
bool hasOurArguments(int pid)
{
    const QList<QByteArray> arguments = commandLine(pid);
    // The list without a models folder serves as the pattern: eight arguments, with the port at
    // index 3. The port 0 is a placeholder, since any number that fits a port is accepted there.
    const QStringList ours = LlamaServerProcess::launchArguments(0, {});
    if (arguments.size() < ours.size() + 1)
        return false;
    for (qsizetype i = 0; i < ours.size(); ++i) {
        // Shifted by one because a command line begins with the program itself. Arguments beyond
        // the pattern, such as --models-dir and its folder, are not looked at.
        const QByteArray given = arguments[i + 1];
        if (i == 3) {
            bool number = false;
            given.toUShort(&number);
            if (!number)
                return false;
        } else if (given != ours[i].toUtf8()) {
            return false;
        }
    }
    return true;
}

bool ownedByUs(int pid)
{
    struct stat info{};
    const QByteArray path = QStringLiteral("/proc/%1").arg(pid).toLatin1();
    // The /proc directory of a process carries its user as owner. A failed stat, as after the
    // process has gone, counts as not ours.
    return ::stat(path.constData(), &info) == 0 && info.st_uid == ::getuid();
}

}  // namespace

// One launched server, watched through a pidfd so its end is seen (and the
// process reaped) on the event loop.
struct LlamaServerProcess::Child {
    int pid = 0;
    int pidfd = -1;
    // Set by childEnded() alone, so it can lag behind the real exit until the event loop runs.
    bool ended = false;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Child()
    {
        if (pidfd >= 0)
            ::close(pidfd);
    }

    // Also asks the pidfd directly, so an exit is noticed before the notifier has fired. Without a
    // pidfd only the flag decides.
    bool running() const { return !ended && !(pidfd >= 0 && pidfdEnded(pidfd)); }
};

// What one launch carries from one health check to the next. Holding the child here lets check()
// compare it with m_child and see whether the launch was stopped or replaced, even after m_child
// has moved on.
struct LlamaServerProcess::Launch {
    std::shared_ptr<Child> child;
    QUrl base;
    quint16 port = 0;
    int failures = 0;
    std::shared_ptr<QPromise<LocalResult<QUrl>>> promise;
};

LlamaServerProcess::LlamaServerProcess(QNetworkAccessManager& network, QString pidFile, const Clock& clock,
                                       QObject* parent)
    : QObject(parent), m_network(network), m_pidFile(std::move(pidFile)), m_clock(clock)
{
    if (m_pidFile.isEmpty()) {
        const auto& folder = Profile::currentDataFolder();
        if (folder)
            m_pidFile = QString::fromStdString((*folder / "llama-server.pid").string());
    }
}

LlamaServerProcess::~LlamaServerProcess()
{
    stop();
}

bool LlamaServerProcess::isRunning() const
{
    return m_child && m_child->running();
}

// Keeps returning the number of a child that has ended by itself, until stop() drops it.
// isRunning() tells whether it is alive.
std::optional<int> LlamaServerProcess::pid() const
{
    if (!m_child)
        return std::nullopt;
    return m_child->pid;
}

QString LlamaServerProcess::findLlamaServer(const ProcessEnvironment& environment, const QString& home)
{
    // PATH comes from the environment passed in, not from this process, and its folders win over
    // the fixed ones in their given order.
    QStringList folders = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    folders << QStringLiteral("/home/linuxbrew/.linuxbrew/bin") << QStringLiteral("/usr/local/bin")
            << home + QStringLiteral("/.local/bin");
    for (const QString& folder : folders) {
        const QString candidate = folder + QStringLiteral("/llama-server");
        if (executableFile(candidate))
            return candidate;
    }
    return {};
}

std::optional<quint16> LlamaServerProcess::freeLocalPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one, which getsockname() then reads back. The socket
    // closes before the server starts, so another process can take the port in between; check()
    // therefore verifies who is listening.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool bound = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(socket);
    if (!bound)
        return std::nullopt;
    return ntohs(address.sin_port);
}

QStringList LlamaServerProcess::launchArguments(quint16 port, const QString& modelsFolder)
{
    // hasOurArguments() compares these by position, with the port at index 3. Reordering or
    // changing them means servers started with the previous list are no longer recognised as ours,
    // and optional arguments belong at the end.
    QStringList arguments{QStringLiteral("--host"),     QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                          QString::number(port),        QStringLiteral("--no-webui"), QStringLiteral("--offline"),
                          QStringLiteral("--models-max"), QStringLiteral("1")};
    if (!modelsFolder.isEmpty())
        arguments << QStringLiteral("--models-dir") << FolderIndex::normalizePath(modelsFolder, false);
    return arguments;
}

std::optional<int> LlamaServerProcess::parsePid(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // One sign is skipped here so that only digits remain to be checked: " +42\n" gives 42, while
    // a lone "+" or "4 2" gives nothing.
    qsizetype start = (trimmed[0] == '+' || trimmed[0] == '-') ? 1 : 0;
    if (start == trimmed.size())
        return std::nullopt;
    for (qsizetype i = start; i < trimmed.size(); ++i) {
        if (trimmed[i] < '0' || trimmed[i] > '9')
            return std::nullopt;
    }
    bool ok = false;
    const int pid = trimmed.toInt(&ok);
    // Catches numbers too large for an int as well as "0" and "-5", which pass the digit check.
    if (!ok || pid < 1)
        return std::nullopt;
    return pid;
}

QFuture<LocalResult<QUrl>> LlamaServerProcess::start(const QString& executable, const QString& modelsFolder,
                                                     const ProcessEnvironment& environment)
{
    if (m_pending && !m_pending->isFinished()) {
        // Two starts must not end each other's server: the second runs once
        // the first is through, and reuses its server when nothing changed.
        auto promise = std::make_shared<QPromise<LocalResult<QUrl>>>();
        QFuture<LocalResult<QUrl>> future = promise->future();
        promise->start();
        // A watcher, not a continuation: the pending future is the first
        // caller's, and a future keeps only one continuation.
        auto* watcher = new QFutureWatcher<LocalResult<QUrl>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, promise, executable, modelsFolder,
                                                               environment] {
            watcher->deleteLater();
            // Goes through all of start() again instead of launching directly. With several
            // callers waiting, the first may begin a new launch, and the next then finds it
            // pending and queues once more.
            start(executable, modelsFolder, environment)
                .then(mainThreadContext(), [promise](const LocalResult<QUrl>& result) {
                    promise->addResult(result);
                    promise->finish();
                });
        });
        // Set after connecting, so the finished signal cannot be missed.
        watcher->setFuture(*m_pending);
        return future;
    }
    // The environment is not part of the key: a start that differs only there reuses the running
    // server.
    const QString key = executable + u'\n' + modelsFolder;
    // m_url is set only after a successful health check, so its presence means this server has
    // already answered.
    if (m_url && isRunning() && m_key == key)
        return QtFuture::makeReadyFuture<LocalResult<QUrl>>(*m_url);
    return launch(executable, modelsFolder, environment);
}

QFuture<LocalResult<QUrl>> LlamaServerProcess::launch(const QString& executable, const QString& modelsFolder,
                                                      const ProcessEnvironment& environment)
{
    // Runs before the executable is checked, so a start with an unusable path still ends the
    // previous server.
    stop();
    if (!executableFile(executable)) {
        // Without a path the sentence starts with the program, not a colon.
        const QString message = executable.isEmpty() ? localized("llama-server nicht gefunden")
                                                     : localized("%1: llama-server nicht gefunden").arg(executable);
        return QtFuture::makeReadyFuture<LocalResult<QUrl>>(localFailure(LocalModelError::invalid(message)));
    }
    const quint16 port = (choosePort ? choosePort() : freeLocalPort()).value_or(fallbackPort);

    std::vector<std::string> argumentTexts{QFile::encodeName(executable).toStdString()};
    for (const QString& argument : launchArguments(port, modelsFolder))
        argumentTexts.push_back(argument.toStdString());
    std::vector<std::string> environmentTexts;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        environmentTexts.push_back((it.key() + u'=' + it.value()).toStdString());
    // The pointers refer into the two text vectors. They are collected only once those are
    // complete, because growing a vector moves its strings, and both must live until posix_spawn()
    // returns.
    std::vector<char*> argv;
    for (std::string& text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& text : environmentTexts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Everything above the three standard streams is closed in the child, so it inherits none of
    // our files or sockets.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const SpawnAttributes attributes;
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv[0], &actions, attributes.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn() returns the error number itself rather than setting errno. On this path no
    // child is recorded and the pid file stays untouched.
    if (error != 0) {
        return QtFuture::makeReadyFuture<LocalResult<QUrl>>(localFailure(
            SystemFailure{localized("llama-server nicht gestartet: %1").arg(localizedSystemError(error))}));
    }

    auto child = std::make_shared<Child>();
    child->pid = pid;
    child->pidfd = openPidfd(pid);
    if (child->pidfd >= 0) {
        child->notifier = std::make_unique<QSocketNotifier>(child->pidfd, QSocketNotifier::Read);
        // A raw pointer, because the child owns the notifier: a shared one captured here would
        // form a cycle and keep both alive.
        Child* raw = child.get();
        connect(child->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { childEnded(*raw); });
    }
    m_child = child;
    m_key = executable + u'\n' + modelsFolder;
    // Written before the health wait, so a crash during the wait still leaves a record for the
    // next run.
    writePidFile(pid);
    qCInfo(lcLocalModels) << "llama-server gestartet, pid" << pid << "port" << port;

    auto state = std::make_shared<Launch>();
    state->child = child;
    state->port = port;
    state->base = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    state->promise = std::make_shared<QPromise<LocalResult<QUrl>>>();
    QFuture<LocalResult<QUrl>> future = state->promise->future();
    state->promise->start();
    // Set before the first check, so a start() arriving from now on queues behind this launch.
    m_pending = future;
    check(state);
    return future;
}

// One round of the health wait. Each outcome either finishes the promise or schedules another
// round, so the promise is completed exactly once as long as this object lives.
void LlamaServerProcess::check(std::shared_ptr<Launch> launch)
{
    LlamaClient(launch->base, m_network)
        .health()
        .then(mainThreadContext(), whileAlive(this, [this, launch](bool answered) {
                  // stop() or a newer launch has replaced the child meanwhile. This is reported as
                  // cancelled, and nothing is stopped here, since m_child may already be a
                  // different server.
                  if (launch->child != m_child) {
                      finish(launch, localFailure(CancelledFailure{}));
                      return;
                  }
                  const bool running = launch->child->running();
                  if (answered && running && ownsListeningPort(launch->child->pid, launch->port)) {
                      // Set before the promise finishes, so a queued start() finds the address and
                      // can reuse the server.
                      m_url = launch->base;
                      finish(launch, launch->base);
                      return;
                  }
                  // An answer from a server that is not ours, or our child gone.
                  if (answered || !running || ++launch->failures >= healthChecks) {
                      qCWarning(lcLocalModels) << "llama-server antwortet nicht, pid" << launch->child->pid;
                      // Before finish(), so whoever receives the failure no longer sees this child
                      // as current.
                      stop();
                      finish(launch, localFailure(LocalModelError::invalid(notStarting())));
                      return;
                  }
                  ClockTimer::sleep(m_clock, 250ms, this)
                      .then(mainThreadContext(), whileAlive(this, [this, launch] { check(launch); }));
              }));
}

void LlamaServerProcess::finish(const std::shared_ptr<Launch>& launch, LocalResult<QUrl> result)
{
    launch->promise->addResult(std::move(result));
    launch->promise->finish();
}

void LlamaServerProcess::stop()
{
    if (m_child) {
        if (m_child->running()) {
            killProcessTree(m_child->pid);
            if (m_child->pidfd >= 0)
                signalPidfd(m_child->pidfd, SIGTERM);
            else
                ::kill(m_child->pid, SIGTERM);
        }
        // The pid file goes once the child is seen to end.
        if (!m_child->ended)
            m_ending.append(m_child);
    }
    m_child.reset();
    // m_key may stay as it is, because start() looks at it only when an address is set.
    m_url.reset();
}

void LlamaServerProcess::childEnded(Child& child)
{
    if (child.ended)
        return;
    child.ended = true;
    child.notifier.reset();
    ::waitpid(child.pid, nullptr, WNOHANG);
    // The file may already name a newer server: if 100 was stopped and 200 launched since, the end
    // of 100 must leave the record of 200 alone.
    if (const auto text = readRegularFile(m_pidFile, pidFileLimit); text && parsePid(*text) == child.pid)
        QFile::remove(m_pidFile);
    // Last, because this may release the final reference and destroy the child.
    m_ending.removeIf([&child](const std::shared_ptr<Child>& ending) { return ending.get() == &child; });
}

void LlamaServerProcess::writePidFile(int pid)
{
    // QSaveFile replaces the old file only on commit, so a reader never meets a half-written
    // number. A failure is merely logged and the server keeps running.
    QSaveFile file(m_pidFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(pid)) < 0 || !file.commit())
        qCWarning(lcLocalModels) << "pid-Datei nicht geschrieben:" << file.errorString();
}

void LlamaServerProcess::killStaleLlamaServer()
{
    const auto text = readRegularFile(m_pidFile, pidFileLimit);
    if (!text)
        return;
    const std::optional<int> pid = parsePid(*text);
    // Read before the file can be removed below; it bounds how late the recorded server can have
    // started.
    const QDateTime written = QFileInfo(m_pidFile).lastModified();
    if (!pid)
        return;
    // Taken before the checks, so a pid recycled meanwhile is not signalled.
    const int pidfd = openPidfd(*pid);
    // A server of this run, active or still ending, is not stale: it is neither signalled nor
    // loses its record.
    const bool current = (m_child && m_child->pid == *pid) ||
                         std::any_of(m_ending.cbegin(), m_ending.cend(),
                                     [&](const std::shared_ptr<Child>& child) { return child->pid == *pid; });
    if (pidfd >= 0 && !current) {
        const std::optional<QString> path = processExecutablePath(*pid);
        const std::optional<double> started = processStartTime(*pid);
        // The number alone proves nothing, so program name, user, arguments and start time must
        // all fit. A server starts before its pid is written, with 2 s allowed for clock
        // differences: for a file written at 1000.0, a start at 1001.5 passes and one at 1002.5
        // does not.
        const bool ours = path && path->endsWith(QLatin1StringView("/llama-server")) && ownedByUs(*pid) &&
                          hasOurArguments(*pid) && started &&
                          *started <= written.toMSecsSinceEpoch() / 1000.0 + 2.0;
        if (ours) {
            qCInfo(lcLocalModels) << "llama-server eines früheren Laufs beendet, pid" << *pid;
            killProcessTree(*pid);
            signalPidfd(pidfd, SIGTERM);
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    // The record goes even when the process has ended or belongs to something else, as it no
    // longer describes a server of ours.
    if (!current)
        QFile::remove(m_pidFile);
}

}  // namespace quenmar
