/*
 * Starts, watches and ends the child processes behind sessions, each in a terminal view held under
 * its session key. Direct calls, the batch queue and settled model preparations all lead into
 * startAgentSession, which picks the command, builds the view and registers it. An end comes back
 * through the view's onExit into processEnded, which records the outcome and passes the view on to
 * close or release. These paths share the sets of ended, closing and preparing keys, so the order
 * in which a step updates them decides what the next one does.
 */
#include "sessions/AttachManager.h"

#include "core/ClaudeLaunch.h"
#include "core/DesktopLoader.h"
#include "core/Profile.h"
#include "core/Transcript.h"
#include "model/LocalModelRef.h"
#include "model/LocalModelAddresses.h"
#include "model/Settings.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"
#include "sessions/PiLaunch.h"
#include "sessions/RemoteTmux.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>

#include <sys/un.h>

namespace quenmar {

namespace {

// How often a waiting queue or shutdown looks at the clock.
constexpr std::chrono::milliseconds queuePoll{20};
constexpr std::chrono::milliseconds shutdownPoll{100};

// To the process group the child leads, else to the child alone.
void signalSession(pid_t pid, int signalNumber)
{
    // kill() reads 0 as the caller's own process group, and negating a negative pid would address
    // an unrelated process, so only real pids get through.
    if (pid <= 0)
        return;
    if (::kill(-pid, signalNumber) != 0)
        ::kill(pid, signalNumber);
}

QStringList environmentList(const ProcessEnvironment& environment)
{
    QStringList list;
    list.reserve(environment.size());
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        list.append(it.key() + u'=' + it.value());
    return list;
}

QFuture<void> finishedFuture()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

}  // namespace

// The theme id and scrollback read here are the baseline for applyAppearance. The queue timer only
// polls; a batch starts once m_clock reaches m_nextBatch, so the spacing follows the given clock.
AttachManager::AttachManager(ClaudeCLI cli, const Clock& clock, QObject* parent)
    : QObject(parent),
      m_cli(std::move(cli)),
      m_clock(clock),
      m_themeId(TerminalTheme::current().id),
      m_appliedScrollback(Settings::terminalScrollback())
{
    m_queueTimer.setInterval(queuePoll);
    connect(&m_queueTimer, &QTimer::timeout, this, [this] {
        if (m_clock.monotonic() < m_nextBatch)
            return;
        m_queueTimer.stop();
        runQueueBatch();
    });
}

AttachManager::~AttachManager()
{
    // A view's destruction hangs up its child; nothing reports back here.
    for (QuenmarTerminalView* view : std::as_const(m_terminals)) {
        view->onExit = nullptr;
        delete view;
    }
    for (const QPointer<QuenmarTerminalView>& view : std::as_const(m_released)) {
        if (view) {
            view->onExit = nullptr;
            delete view.data();
        }
    }
}

// Counts bytes, not characters. On Linux sun_path holds 108 bytes, so a 107-byte path fits with
// its NUL (107 + 1 = 108) and a 108-byte path yields nothing.
std::optional<QString> AttachManager::socketPath()
{
    const std::string path = (Profile::current().dataFolder() / "quenmar.sock").string();
    // The address holds the path and its terminating NUL.
    if (path.size() + 1 > sizeof(sockaddr_un::sun_path))
        return std::nullopt;
    return QString::fromStdString(path);
}

std::optional<QString> AttachManager::clientExecutable()
{
    const std::string folder = DesktopLoader::executableFolder();
    if (folder.empty())
        return std::nullopt;
    const QFileInfo client(QString::fromStdString(folder) + QStringLiteral("/quenmar"));
    if (!client.isFile() || !client.isExecutable())
        return std::nullopt;
    return client.filePath();
}

ProcessEnvironment AttachManager::sessionEnvironment(const QString& key) const
{
    ProcessEnvironment environment = m_cli.environment();
    environment.insert(QStringLiteral("QUENMAR_SESSION_KEY"), key);
    // A socket path too long for an address could never be reached, so the
    // hooks are better off not trying: without QUENMAR_SOCKET they exit at once.
    if (auto socket = socketPath()) {
        environment.insert(QStringLiteral("QUENMAR_SOCKET"), *socket);
    } else {
        environment.remove(QStringLiteral("QUENMAR_SOCKET"));
        qCWarning(lcAttach, "Socket-Pfad zu lang für eine Unix-Socket-Adresse; Hooks der Sitzungen bleiben aus");
    }
    if (auto client = clientExecutable())
        environment.insert(QStringLiteral("QUENMAR"), *client);
    else
        environment.remove(QStringLiteral("QUENMAR"));
    return environment;
}

// A key that has a terminal or is being prepared is left as it is, so repeated calls start nothing
// twice. The view enters m_terminals only after its process has started.
void AttachManager::startAgentSession(const Session& session, bool afterPreparation)
{
    const QString key = session.id;
    if (m_shuttingDown || m_terminals.contains(key) || m_preparing.contains(key))
        return;
    if (!afterPreparation && prepareLocalModel(session))
        return;

    // A direct start overtakes the queue, so the key must leave it. Clearing m_ended matters later
    // as well: close keeps a snapshot, and processEnded calls onEnded, only for keys in that set.
    m_queue.removeIf([&](const Session& queued) { return queued.id == key; });
    m_ended.remove(key);
    m_exitCodes.remove(key);
    m_missingFolder.remove(key);
    m_snapshots.remove(key);

    const bool remote = session.host.has_value();
    // A remote session's folder cannot be checked here. A missing local folder counts as ended
    // without a start and is reported through onChange alone, not onEnded.
    if (!remote && !QFileInfo::exists(session.cwd)) {
        m_ended.insert(key);
        m_missingFolder.insert(key);
        changed();
        return;
    }

    ProcessEnvironment environment = sessionEnvironment(key);
    LaunchCommand command;
    if (remote) {
        qCInfo(lcAttach, "ssh <privat>: <privat>");
        auto remoteCommand = RemoteTmux::command(*session.host, session.tmuxSession);
        if (!remoteCommand) {
            startFailed(key, QString::fromStdString(remoteCommand.error().message));
            return;
        }
        command = *remoteCommand;
    } else if (key.startsWith(QStringLiteral("pi-"))) {
        const std::optional<QString> prompt =
            initialPrompts.contains(key) ? std::optional(initialPrompts.take(key)) : std::nullopt;
        command = PiLaunch::startPiSession(session, key, environment, prompt, QDir::homePath());
    } else if (key.startsWith(QStringLiteral("shell-"))) {
        QString shell = environment.value(QStringLiteral("SHELL"));
        // Linux systems often have no zsh; the shell every system has stands in.
        if (shell.isEmpty())
            shell = QFileInfo::exists(QStringLiteral("/bin/zsh")) ? QStringLiteral("/bin/zsh") : QStringLiteral("/bin/sh");
        // A leading dash in the process name is the Unix convention that makes a shell act as a
        // login shell: /bin/zsh runs as "-zsh".
        command = {shell, {}, u'-' + QFileInfo(shell).fileName()};
    } else {
        // claudeArguments may add to environment, so the list passed to the child is built from it
        // only afterwards.
        command = {m_cli.binary(), claudeArguments(session, environment), QStringLiteral("claude")};
    }

    const TerminalTheme theme = TerminalTheme::current();
    TerminalView::Options options = TerminalView::Options::defaults();
    options.scrollbackLimit = Settings::terminalScrollback();
    auto* view = new QuenmarTerminalView(QRect(0, 0, 960, 600), Settings::terminalFont(), options);
    view->setLineSpacing(Settings::terminalLineSpacing());
    view->setBackgroundColor(theme.bg);
    applyTheme(*view, theme);
    if (!remote) {
        view->linkBase = session.cwd;
        view->onOpenPath = [self = QPointer(this)](const QString& path, bool isFolder) {
            if (self && self->onOpenPath)
                self->onOpenPath(path, isFolder);
        };
    }
    m_attachStarted.insert(key, m_clock.now());
    view->onExit = [self = QPointer(this), view, key](std::optional<int> status) {
        view->onExit = nullptr;
        if (self)
            self->processEnded(status, view, key);
    };

    auto started = view->startProcess(command.executable, command.arguments, environmentList(environment),
                                      command.processName, session.cwd);
    // The view never reached m_terminals, so it is deleted here. Clearing onExit first leaves
    // startFailed as the only report of this failure.
    if (!started) {
        view->onExit = nullptr;
        delete view;
        startFailed(key, QString::fromStdString(started.error().message));
        return;
    }
    m_terminals.insert(key, view);
    changed();
}

// May add a variable to the caller's environment. A session whose transcript is found is continued
// with --resume; otherwise --session-id gives the new conversation the session's own id.
QStringList AttachManager::claudeArguments(const Session& session, ProcessEnvironment& environment)
{
    QStringList arguments;
    const bool resumed =
        Transcript::locate(session.sessionId.toStdString(), m_cli.configDirectory().toStdString()).has_value();
    arguments << (resumed ? QStringLiteral("--resume") : QStringLiteral("--session-id")) << session.sessionId;
    for (const std::string& option : claudeLaunchOptions(Settings::claudeAllowBypass(),
                                                         Settings::claudeMode().toStdString(),
                                                         Settings::claudeModel().toStdString(),
                                                         Settings::claudeEffort().toStdString()))
        arguments << QString::fromStdString(option);
    for (const std::string& part : hookSettingsArgument())
        arguments << QString::fromStdString(part);
    qCInfo(lcAttach, "claude <privat> in <privat>");

    // "--" ends the options, so a prompt that begins with "-" stays a prompt.
    if (initialPrompts.contains(session.id)) {
        // Taken even when resuming, where it is dropped: a first prompt belongs to a new
        // conversation and must not wait for some later start.
        const QString prompt = initialPrompts.take(session.id);
        if (!resumed)
            arguments << QStringLiteral("--") << prompt;
    }
    if (Settings::claudeFullscreen())
        environment.insert(QStringLiteral("CLAUDE_CODE_NO_FLICKER"), QStringLiteral("1"));
    return arguments;
}

// The message becomes the snapshot's only line, so it stands where the last screen would. Both
// containers are filled before the handlers run, which may read them.
void AttachManager::startFailed(const QString& key, const QString& message)
{
    qCCritical(lcAttach, "Sitzung %s nicht gestartet: %s", qUtf8Printable(key), qUtf8Printable(message));
    m_ended.insert(key);
    m_snapshots.insert(key, {message});
    changed();
    if (onEnded)
        onEnded(key);
}

// Returns true when the start is put off until the llama client's future settles, false when the
// session can start now. Only a "pi-" session with a llamacpp model waits, and only while no base
// URL is known.
bool AttachManager::prepareLocalModel(const Session& session)
{
    if (!session.id.startsWith(QStringLiteral("pi-")) || !session.model)
        return false;
    const std::optional<LocalModelRef> model = LocalModelRef::parse(*session.model);
    if (!model || model->provider != LocalProviderKind::llamacpp ||
        LocalModelAddresses::shared().baseURL(LocalProviderKind::llamacpp))
        return false;
    m_preparing.insert(session.id);
    LocalModelAddresses::shared().llamaClient().then(mainThreadContext(), whileAlive(this, [self = QPointer(this), session] {
        if (!self)
            return;
        // Must go before the restart, which would otherwise return at its m_preparing guard.
        self->m_preparing.remove(session.id);
        self->startAgentSession(session, true);
    })).onFailed(mainThreadContext(), whileAlive(this, [self = QPointer(this), session] {
        if (!self)
            return;
        // A failed preparation starts the session all the same. Passing true keeps it from
        // preparing again, which could otherwise repeat without end.
        self->m_preparing.remove(session.id);
        self->startAgentSession(session, true);
    }));
    return true;
}

// Keys with a terminal or an ended process are left out, so the queue does not revive a stopped
// session. If a run is already under way, its next tick picks up the new list and keeps the batch
// spacing.
void AttachManager::queueStarts(const QList<Session>& sessions)
{
    m_queue.clear();
    for (const Session& session : sessions) {
        if (!m_terminals.contains(session.id) && !m_ended.contains(session.id))
            m_queue.append(session);
    }
    if (m_queueRunning || m_queue.isEmpty())
        return;
    m_queueRunning = true;
    // Like every start, the first batch runs from the event loop, not inside
    // the caller's change handler.
    m_nextBatch = m_clock.monotonic();
    m_queueTimer.start();
}

// Starts up to batchSize sessions and re-arms the timer while some remain. Ten sessions go out as
// 4, 4 and 2, at roughly 0, 500 and 1000 ms.
void AttachManager::runQueueBatch()
{
    if (m_queue.isEmpty()) {
        m_queueRunning = false;
        return;
    }
    // Copied out first because startAgentSession removes entries from m_queue and its change
    // handler may call queueStarts. m_queueRunning is still true then, so no second run begins.
    const QList<Session> batch = m_queue.mid(0, batchSize);
    m_queue.remove(0, batch.size());
    for (const Session& session : batch)
        startAgentSession(session);
    if (m_queue.isEmpty()) {
        m_queueRunning = false;
        return;
    }
    m_nextBatch = m_clock.monotonic() + batchInterval;
    m_queueTimer.start();
}

QuenmarTerminalView* AttachManager::terminal(const QString& key) const
{
    return m_terminals.value(key);
}

QMap<qint64, QString> AttachManager::childPids() const
{
    QMap<qint64, QString> pids;
    for (auto it = m_terminals.constBegin(); it != m_terminals.constEnd(); ++it) {
        if (const pid_t pid = it.value()->processId(); pid > 0)
            pids.insert(pid, it.key());
    }
    return pids;
}

QMap<std::int32_t, QString> AttachManager::sessionKeysByPid() const
{
    QStringList keys = m_terminals.keys();
    keys.sort();
    QMap<std::int32_t, QString> pids;
    for (const QString& key : keys)
        if (const pid_t pid = m_terminals.value(key)->processId(); pid > 0 && !pids.contains(pid))
            pids.insert(pid, key);
    return pids;
}

std::optional<int> AttachManager::exitCode(const QString& key) const
{
    auto it = m_exitCodes.constFind(key);
    return it == m_exitCodes.cend() ? std::nullopt : std::optional(*it);
}

QRgba64 AttachManager::terminalColor(const QColor& color)
{
    QColor srgb = color.toRgb();
    if (!srgb.isValid())
        srgb = color;
    // Out-of-range components are clamped to the 16-bit range.
    auto component = [](float value) {
        // For example, 0.5 gives 32767.5 and rounds to 32768, while 1.2 ends at 65535. Clamping
        // comes before the cast because quint16 would wrap.
        return quint16(std::clamp<long>(std::lround(double(value) * 65535.0), 0, 65535));
    };
    return QRgba64::fromRgba64(component(srgb.redF()), component(srgb.greenF()), component(srgb.blueF()), 65535);
}

void AttachManager::applyTheme(QuenmarTerminalView& view, const TerminalTheme& theme) const
{
    view.setForegroundColor(theme.fg);
    view.setCursorColor(theme.fg);
    QList<QRgba64> palette;
    for (const QColor& color : theme.ansi)
        palette.append(terminalColor(color));
    view.setAnsiPalette(palette);
}

// Terminals started later read the settings themselves. Font and line spacing are compared with
// each view, but theme and scrollback with the values last remembered here, so those must be
// stored on every call.
void AttachManager::applyAppearance()
{
    const QFont font = Settings::terminalFont();
    const double lineSpacing = Settings::terminalLineSpacing();
    const TerminalTheme theme = TerminalTheme::current();
    const bool themeChanged = theme.id != m_themeId;
    m_themeId = theme.id;
    const int scrollback = Settings::terminalScrollback();
    const bool scrollbackChanged = scrollback != m_appliedScrollback;
    m_appliedScrollback = scrollback;

    for (QuenmarTerminalView* view : std::as_const(m_terminals)) {
        if (view->terminalFont() != font)
            view->setTerminalFont(font);
        if (view->lineSpacing() != lineSpacing)
            view->setLineSpacing(lineSpacing);
        if (themeChanged)
            applyTheme(*view, theme);
        if (scrollbackChanged)
            view->setScrollbackLimit(scrollback);
    }
}

QStringList AttachManager::terminalLines(const TerminalView& view, bool trimmed)
{
    return screenLines(view.visibleRows(), trimmed);
}

// Trimmed keeps empty lines between text; compact drops them but leaves trailing blanks in place.
// The rows "ab  ", "", "c", " " become "ab", "", "c" when trimmed and "ab  ", "c" when compact.
QStringList AttachManager::screenLines(const QStringList& rows, bool trimmed)
{
    QStringList lines;
    if (trimmed) {
        for (const QString& row : rows) {
            qsizetype end = row.size();
            while (end > 0 && row.at(end - 1).isSpace())
                --end;
            lines.append(row.left(end));
        }
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    for (const QString& row : rows) {
        const bool blank = std::all_of(row.cbegin(), row.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
        if (!blank)
            lines.append(row);
    }
    return lines;
}

void AttachManager::refreshSnapshots()
{
    bool stored = false;
    for (auto it = m_terminals.cbegin(); it != m_terminals.cend(); ++it) {
        if (it.value()->parentWidget())
            continue;
        const QStringList lines = terminalLines(*it.value(), true);
        // value() gives an empty list for a missing key, which equals an empty screen; the
        // contains test makes sure such a screen is still stored once.
        if (m_snapshots.value(it.key()) != lines || !m_snapshots.contains(it.key())) {
            m_snapshots.insert(it.key(), lines);
            stored = true;
        }
    }
    // Called once after the loop, since a handler that starts or closes a terminal would change
    // m_terminals during the iteration.
    if (stored)
        changed();
}

// Without a terminal under the key nothing happens, not even a change notice. The snapshot
// survives only for a key already in m_ended, so a caller that wants to keep the screen must mark
// it first.
void AttachManager::close(const QString& key, bool terminate)
{
    QuenmarTerminalView* view = m_terminals.take(key);
    if (!view)
        return;
    // Only a child whose end is still to be reported is waited for; a view
    // whose process never started has no pid that could be signalled safely.
    const pid_t pid = view->processId();
    if (terminate && view->onExit && pid > 0) {
        // Recorded before the signal: processEnded matches this pid to tell a requested end from
        // one the process came to by itself, and shutdown waits on these entries.
        m_closing.insert(key, pid);
        if (view->isProcessRunning())
            signalSession(pid, SIGHUP);
    }
    view->hide();
    view->setParent(nullptr);
    if (!m_ended.contains(key))
        m_snapshots.remove(key);
    release(view);
    changed();
}

void AttachManager::release(QuenmarTerminalView* view)
{
    // The view lives on until its child has been reported ended.
    if (view->onExit) {
        if (!m_released.contains(view))
            m_released.append(view);
        return;
    }
    m_released.removeAll(view);
    // Deferred because this can run inside the view's own onExit call, where deleting it at once
    // would pull the object from under its caller.
    view->deleteLater();
}

void AttachManager::stop(const QString& key)
{
    endKeepingScreen(key, false);
}

void AttachManager::detach(const QString& key)
{
    endKeepingScreen(key, true);
}

// Even without a terminal the key is marked ended, which keeps queueStarts from starting it.
// onEnded comes later from processEnded, once the child's end is reported.
void AttachManager::endKeepingScreen(const QString& key, bool trimmed)
{
    if (QuenmarTerminalView* view = m_terminals.value(key))
        m_snapshots.insert(key, terminalLines(*view, trimmed));
    // Marked ended first, so closing keeps the lines just stored.
    m_ended.insert(key);
    close(key, true);
}

// A pid that close recorded marks a requested end, whose snapshot was settled by then. A view that
// is still the key's terminal ended by itself, so its last screen is saved and the view closed.
// onEnded follows only for a key in m_ended, so a session closed by prune ends without that call.
void AttachManager::processEnded(std::optional<int> status, QuenmarTerminalView* view, const QString& key)
{
    const bool current = m_terminals.value(key) == view;
    auto closingEntry = m_closing.find(key);
    if (closingEntry != m_closing.end() && *closingEntry == view->processId()) {
        m_closing.erase(closingEntry);
    } else if (current) {
        m_ended.insert(key);
        const QStringList lines = terminalLines(*view, false);
        m_snapshots.insert(key, lines);
        qCCritical(lcAttach, "claude %s beendet: <privat>", qUtf8Printable(key));
        // A status of 1 after 3 seconds is kept for exitCode; the same status after 5 seconds or
        // more, or a status of 0, is not.
        auto started = m_attachStarted.constFind(key);
        if (started != m_attachStarted.cend() && status && *status != 0 &&
            m_clock.now() - *started < earlyExitWindow)
            m_exitCodes.insert(key, *status);
    } else {
        // An earlier process of a key that has been started again since:
        // the key's present state is not its business.
        release(view);
        return;
    }
    if (current)
        close(key, false);
    else
        release(view);
    if (m_ended.contains(key) && onEnded)
        onEnded(key);
}

void AttachManager::prune(const QList<Session>& sessions)
{
    QSet<QString> ids;
    for (const Session& session : sessions)
        ids.insert(session.id);
    for (const QString& key : m_terminals.keys()) {
        if (!ids.contains(key))
            close(key, true);
    }
    // True for a key that is not in sessions, which is the case removeIf drops. m_closing is not
    // pruned, so shutdown can still kill a child whose session is gone.
    auto keep = [&](const QString& key) { return !ids.contains(key); };
    m_ended.removeIf(keep);
    m_missingFolder.removeIf(keep);
    m_exitCodes.removeIf([&](auto it) { return keep(it.key()); });
    m_attachStarted.removeIf([&](auto it) { return keep(it.key()); });
}

QFuture<void> AttachManager::shutdown(double graceSeconds)
{
    // Set before closing anything, so neither change handlers nor a pending model preparation can
    // start a session from here on.
    m_shuttingDown = true;
    m_queue.clear();
    for (const QString& key : m_terminals.keys())
        close(key, true);
    if (m_closing.isEmpty())
        return finishedFuture();

    const auto deadline =
        m_clock.monotonic() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(graceSeconds));
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* timer = new QTimer(this);
    timer->setInterval(shutdownPoll);
    // With a grace of 0.25 s, the ticks near 100 and 200 ms wait and the one near 300 ms kills
    // what is left. The future then finishes without waiting for the killed children to be
    // reported.
    connect(timer, &QTimer::timeout, this, [this, timer, promise, deadline] {
        if (!m_closing.isEmpty() && m_clock.monotonic() < deadline)
            return;
        for (auto it = m_closing.cbegin(); it != m_closing.cend(); ++it) {
            qCCritical(lcAttach, "claude %s reagiert nicht auf SIGHUP, SIGKILL", qUtf8Printable(it.key()));
            signalSession(it.value(), SIGKILL);
        }
        timer->stop();
        timer->deleteLater();
        promise->finish();
    });
    timer->start();
    return promise->future();
}

void AttachManager::changed()
{
    if (onChange)
        onChange();
}

}  // namespace quenmar
