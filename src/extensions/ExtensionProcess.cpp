/*
 * Runs an extension as a child process and turns its pipes, its exit and its deadlines into
 * callbacks on the main thread. start() spawns the child and gives the reading ends to a detached
 * thread in readLoop(), which posts batches of events back to handleEvent(). Messages to the child
 * go through m_outbox and are written without blocking. finish() reports the end once, after both
 * the reader's end event and the child's termination have arrived, in whichever order.
 */
#include "extensions/ExtensionProcess.h"

#include "core/ProcessTree.h"
#include "core/SpawnAttributes.h"
#include "extensions/PanelParse.h"
#include "extensions/ProtocolLines.h"
#include "extensions/StderrLines.h"
#include "platform/Localized.h"
#include "platform/LocalizedSystemError.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace quenmar {

namespace {

using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

constexpr auto readyDeadline = 3s;
// Also the time a ping has to be answered, since pingTick() looks for the missing pong on its next
// run.
constexpr auto pingInterval = 5s;
constexpr qsizetype maximumOutbox = 1048576;
constexpr std::size_t maximumLogCharacters = 500;

// Leaves -1 behind, so closing again does nothing and later checks see that the end is gone.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Signals through the descriptor, so a pid the system has handed on is never hit.
void pidfdSignal(int pidfd, int signal)
{
    if (pidfd >= 0)
        ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
}

}  // namespace

// The reader thread outlives its process object (it ends only when the
// child's pipes close), and the clock the object was given may go with the
// object's owner. Once the object has gone, its times come from the steady
// clock: nothing it reads reaches anyone then anyway.
class ExtensionProcess::ReaderClock {
public:
    explicit ReaderClock(const Clock& clock) : m_clock(&clock) {}

    // The lock is held across the call to the clock, so release() cannot return while the reader
    // is still inside it.
    SteadyTime monotonic() const
    {
        const std::lock_guard lock(m_mutex);
        return m_clock ? m_clock->monotonic() : std::chrono::steady_clock::now();
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_clock = nullptr;
    }

private:
    mutable std::mutex m_mutex;
    const Clock* m_clock;
};

namespace {

// A panel's tree is parsed here, off the main thread, and its many small
// parts are freed here too; the empty tree left in its place still says a
// panel was sent.
void parsePanel(ReaderEvent& event)
{
    auto* message = std::get_if<ExtensionMessage>(&event.value);
    auto* panel = message ? std::get_if<ExtensionMessage::Panel>(&message->value) : nullptr;
    if (!panel || !panel->tree || panel->tree->isNull())
        return;
    panel->parsed = std::make_shared<const PanelParse>(PanelParse::parse(*panel->tree));
    panel->tree = JSONValue(JSONValue::Object{});
}

// The reader thread: reads diagnostics and protocol lines until both end and
// hands each event to the main thread, where it reaches the process only
// while the process still exists.
void readLoop(int errors, int output, std::weak_ptr<ExtensionProcess> target,
              std::shared_ptr<const ExtensionProcess::ReaderClock> clock,
              std::function<void(std::weak_ptr<ExtensionProcess>, ReaderEvents)> deliver)
{
    // Both descriptors belong to this thread, which closes each at its end or on a read error and
    // stops when neither is open.
    StderrLines stderrLines;
    ProtocolLines protocolLines;
    std::vector<char> buffer(65536);
    int fds[2] = {errors, output};
    // All events of one read go over in one wake-up of the main thread.
    const auto post = [&](ReaderEvents& events) {
        if (events.empty())
            return;
        for (ReaderEvent& event : events)
            parsePanel(event);
        deliver(target, std::exchange(events, {}));
    };
    ReaderEvents events;
    while (fds[0] >= 0 || fds[1] >= 0) {
        // With no deadline pending poll() waits for the pipes alone; otherwise the earlier
        // deadline wakes it, so roll() runs even when the child is silent.
        int timeout = -1;
        std::optional<SteadyTime> deadline;
        for (const auto& due : {protocolLines.logs().deadline(), stderrLines.throttle().deadline()}) {
            if (due && (!deadline || *due < *deadline))
                deadline = due;
        }
        if (deadline) {
            // Rounded up, so that poll() does not wake just short of the deadline: 1.2 ms left
            // becomes 2 ms. A deadline already past gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock->monotonic()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60000));
        }
        pollfd entries[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (::poll(entries, 2, timeout) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const SteadyTime now = clock->monotonic();
        protocolLines.logs().roll(now, events);
        stderrLines.throttle().roll(now, events);
        post(events);
        for (int i = 0; i < 2; ++i) {
            // poll() ignores a negative descriptor and leaves its revents at 0. A hang-up or error
            // flag leads to read() too, which tells remaining data from the end.
            if (fds[i] < 0 || entries[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i], buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            const QByteArrayView data(buffer.data(), n > 0 ? n : 0);
            if (n <= 0) {
                closeFd(fds[i]);
                if (i == 0)
                    stderrLines.flush(now, events);
            } else if (i == 0) {
                stderrLines.ingest(data, now, events);
            } else {
                protocolLines.ingest(data, now, events);
            }
            post(events);
        }
    }
    closeFd(fds[0]);
    closeFd(fds[1]);
    // The end goes out only once both pipes are drained: a child that closes
    // its protocol pipe first (or execs with it redirected) still has its
    // last diagnostics shown before its exit is reported.
    protocolLines.end(events);
    post(events);
}

}  // namespace

// The object must be owned by a shared_ptr, because start() calls weak_from_this() for the reader
// thread.
std::shared_ptr<ExtensionProcess> ExtensionProcess::create(const QString& folder, const QString& executable,
                                                           const QMap<QString, QString>& environment,
                                                           const Clock& clock)
{
    return std::shared_ptr<ExtensionProcess>(new ExtensionProcess(folder, executable, environment, clock));
}

// A pipe that cannot be made leaves both its ends at -1, which start() checks. The clock is held
// by reference and has to outlive the object.
ExtensionProcess::ExtensionProcess(const QString& folder, const QString& executable,
                                   const QMap<QString, QString>& environment, const Clock& clock)
    : m_folder(folder),
      m_executable(executable),
      m_environment(environment),
      m_clock(clock),
      m_readerClock(std::make_shared<ReaderClock>(clock))
{
    ::pipe2(m_input, O_CLOEXEC);
    ::pipe2(m_output, O_CLOEXEC);
    ::pipe2(m_errors, O_CLOEXEC);
    m_wakeUp.setSingleShot(true);
    QObject::connect(&m_wakeUp, &QTimer::timeout, [this] { runDueTimers(); });
}

// The notifiers go before the descriptors they watch are closed, as a closed number can soon name
// another file. After a successful start() the reading ends are -1 here, because the reader thread
// owns them.
ExtensionProcess::~ExtensionProcess()
{
    m_readerClock->release();
    m_wakeUp.stop();
    m_writable.reset();
    m_exitWatch.reset();
    for (int* fd : {&m_input[0], &m_input[1], &m_output[0], &m_output[1], &m_errors[0], &m_errors[1]})
        closeFd(*fd);
    closeFd(m_pidfd);
}

// Refuses a second start and missing pipes. The writing end is made non-blocking, so a child that
// does not read its input cannot hold up the main thread.
Result<void> ExtensionProcess::start(const HostMessage& hello)
{
    if (m_pid > 0 || m_input[1] < 0 || m_output[0] < 0 || m_errors[0] < 0)
        return failure(localized("Die Erweiterung lässt sich nicht starten").toStdString());
    // Writing to a child that has gone must fail, not end the application.
    ::signal(SIGPIPE, SIG_IGN);
    ::fcntl(m_input[1], F_SETFL, ::fcntl(m_input[1], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, m_input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, m_output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, m_errors[1], 2);
    // Only the three pipes reach the extension, whatever this process inherited.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A process group of its own: a program the host starts in the moment
    // the tree is walked still falls to the group's kill.
    const SpawnAttributes attributes(POSIX_SPAWN_SETPGROUP);
    QByteArray program = QFile::encodeName(m_executable);
    QByteArray mode = "ext-host";
    QByteArray folder = QFile::encodeName(m_folder);
    char* argv[] = {program.data(), mode.data(), folder.data(), nullptr};
    std::vector<QByteArray> entries;
    for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it)
        entries.push_back((it.key() + u'=' + it.value()).toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.constData(), &actions, attributes.get(), argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return failure(localized("„%1“ ließ sich nicht starten: %2")
                           .arg(m_executable, localizedSystemError(error))
                           .toStdString());
    m_pid = pid;
    // The child's ends must not stay open here: the reader would never see the end of output or
    // errors, and a write to a dead child would not fail.
    closeFd(m_input[0]);
    closeFd(m_output[1]);
    closeFd(m_errors[1]);

    m_pidfd = pidfdOpen(pid);
    m_exitWatch = std::make_unique<QSocketNotifier>(m_pidfd, QSocketNotifier::Read);
    QObject::connect(m_exitWatch.get(), &QSocketNotifier::activated, [this] { onTermination(); });

    const int errors = std::exchange(m_errors[0], -1);
    const int output = std::exchange(m_output[0], -1);
    const auto deliver = [](std::weak_ptr<ExtensionProcess> weak, ReaderEvents events) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = std::move(weak), events = std::move(events)]() mutable {
                for (ReaderEvent& event : events) {
                    // A handler may end the process, and with it the events
                    // still due to it.
                    if (auto self = weak.lock())
                        self->handleEvent(std::move(event));
                }
            },
            Qt::QueuedConnection);
    };
    std::thread(readLoop, errors, output, weak_from_this(), m_readerClock, deliver).detach();

    m_readyTimer = addTimer(readyDeadline, false, [this] { killFor(Kill::noReady); });
    send(hello);
    return {};
}

// waitid() with WNOHANG collects the status without blocking and leaves si_pid at 0 while the
// child still runs. Success also reaps the child, after which its pid may be reused; setting
// m_termination makes running() false and so stops further kills.
void ExtensionProcess::onTermination()
{
    siginfo_t info{};
    if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(m_pidfd), &info, WEXITED | WNOHANG) != 0 ||
        info.si_pid == 0)
        return;
    // The descriptor stays readable after the exit and would fire again and again.
    m_exitWatch->setEnabled(false);
    m_termination = Termination{info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED, info.si_status};
    finish();
}

// The size is checked after the drain, so only what the pipe did not take counts against
// maximumOutbox. Going over it kills the child.
void ExtensionProcess::send(const HostMessage& message)
{
    if (!running() || m_killed || m_finished)
        return;
    m_outbox.append(message.encodedLine());
    drainOutbox();
    if (m_outbox.size() > maximumOutbox)
        killFor(Kill::inputFull);
}

// Writes until the outbox is empty or the pipe is full. A partial write removes just the bytes
// taken: with 60 of 100 written, 40 wait at the front.
void ExtensionProcess::drainOutbox()
{
    while (!m_outbox.isEmpty() && m_input[1] >= 0) {
        const ssize_t n = ::write(m_input[1], m_outbox.constData(), static_cast<size_t>(m_outbox.size()));
        if (n > 0) {
            m_outbox.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!m_writable) {
                m_writable = std::make_unique<QSocketNotifier>(m_input[1], QSocketNotifier::Write);
                QObject::connect(m_writable.get(), &QSocketNotifier::activated, [this] { drainOutbox(); });
            }
            return;
        } else {
            m_outbox.clear();
        }
    }
    m_writable.reset();
}

int ExtensionProcess::addTimer(std::chrono::steady_clock::duration after, bool repeating,
                               std::function<void()> action)
{
    const int id = ++m_nextTimer;
    m_timers.push_back({id, m_clock.monotonic() + after, repeating ? std::optional(after) : std::nullopt,
                        std::move(action)});
    armTimer();
    return id;
}

// One QTimer serves the whole list, aimed at the earliest due time. Rounding up, 0.4 ms to 1 ms,
// keeps it from firing early; an overdue timer gives 0.
void ExtensionProcess::armTimer()
{
    if (m_timers.empty()) {
        m_wakeUp.stop();
        return;
    }
    const auto next = std::ranges::min(m_timers, {}, &Timer::due).due;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - m_clock.monotonic());
    m_wakeUp.start(std::max<std::chrono::milliseconds>(wait, 0ms));
}

// Searches afresh after each action, because an action may add timers or clear the list. Timers
// due together run in the order they were added: 3 s after stop(), with neither run yet, SIGTERM
// goes out before SIGKILL.
void ExtensionProcess::runDueTimers()
{
    for (;;) {
        const auto now = m_clock.monotonic();
        auto due = std::ranges::find_if(m_timers, [&](const Timer& timer) { return timer.due <= now; });
        if (due == m_timers.end())
            break;
        const int id = due->id;
        // A copy, since the action can change m_timers and destroy the stored one while it runs.
        const auto action = due->action;
        // A one-shot timer leaves before its action, so whatever is found under the id afterwards
        // is a repeating one and has a repeat value.
        if (!due->repeat)
            m_timers.erase(due);
        if (m_readyTimer == id)
            m_readyTimer.reset();
        action();
        // The next interval counts from the end of the action, if the timer
        // was not cancelled by it.
        auto again = std::ranges::find(m_timers, id, &Timer::id);
        if (again != m_timers.end())
            again->due = m_clock.monotonic() + *again->repeat;
    }
    armTimer();
}

void ExtensionProcess::cancelTimers()
{
    m_readyTimer.reset();
    m_timers.clear();
    m_wakeUp.stop();
}

// The signal is for the child alone; its descendants are dealt with the same way for SIGTERM and
// SIGKILL. They go first, because the children of a dead process get a new parent. Callers check
// running() beforehand, so that m_pid names a child not yet reaped.
void ExtensionProcess::killTree(int signal)
{
    killProcessTree(m_pid);
    pidfdSignal(m_pidfd, signal);
    // The child is not yet reaped, so its id still names its group.
    if (signal == SIGKILL)
        ::kill(-m_pid, SIGKILL);
}

// The first reason stands. It is recorded even when the child has already ended but finish() has
// not run, so a violation in its last output can still explain the exit.
void ExtensionProcess::killFor(Kill reason)
{
    if (m_killed || m_finished)
        return;
    m_killed = reason;
    cancelTimers();
    if (running())
        killTree(SIGKILL);
}

// Dropping the ready and ping timers keeps those deadlines from killing a child that is shutting
// down, and a late ready message then starts no pings. The signal timers have to be added after
// cancelTimers(), which would remove them.
void ExtensionProcess::stop()
{
    if (!running() || m_killed || m_finished || m_stopping)
        return;
    m_stopping = true;
    cancelTimers();
    send(HostMessage{HostMessage::Shutdown{}});
    for (const auto& [after, signal] : {std::pair{1s, SIGTERM}, std::pair{2s, SIGKILL}}) {
        addTimer(after, false, [this, signal] {
            if (!m_finished && running())
                killTree(signal);
        });
    }
}

// Also works after stop(), cutting its waiting time short. It sets m_stopping rather than
// m_killed, so the exit reads as a stop and messages already under way are still delivered.
void ExtensionProcess::kill()
{
    if (m_killed || m_finished)
        return;
    m_stopping = true;
    cancelTimers();
    if (running())
        killTree(SIGKILL);
}

// Reached from onTermination() and from the Eof event; the call that finds both facts goes on.
// Output sent before the exit is thus handled first, and a descendant that holds a pipe open
// delays the report.
void ExtensionProcess::finish()
{
    if (!m_eof || !m_termination || m_finished)
        return;
    m_finished = true;
    cancelTimers();
    m_writable.reset();
    m_outbox.clear();
    closeFd(m_input[1]);
    onExit(m_stopping, exitText());
}

// Needs m_termination, which finish() has checked. A requested stop comes before a kill reason,
// and that before the status. The status gains one detail at most, the last error log in
// preference to the last diagnostics line.
DeferredText ExtensionProcess::exitText() const
{
    if (m_stopping)
        return DeferredText::translated(QT_TR_NOOP("Gestoppt"));
    if (m_killed)
        return killText(*m_killed);
    const QStringList status{QString::number(m_termination->status)};
    const DeferredText text = m_termination->signaled
                                  ? DeferredText::translated(QT_TR_NOOP("Beendet durch Signal %1"), status)
                                  : DeferredText::translated(QT_TR_NOOP("Beendet mit Status %1"), status);
    if (m_lastError)
        return text.followedBy(QStringLiteral(": ") + *m_lastError);
    if (m_lastStderr)
        return text.followedBy(QStringLiteral(": ") + *m_lastStderr);
    return text;
}

void ExtensionProcess::handleEvent(ReaderEvent event)
{
    if (auto* message = std::get_if<ExtensionMessage>(&event.value)) {
        handleMessage(std::move(*message));
    } else if (const auto* violation = std::get_if<ReaderEvent::Violation>(&event.value)) {
        killFor(violation->kill);
    } else if (const auto* lines = std::get_if<ReaderEvent::Stderr>(&event.value)) {
        m_lastStderr = lines->lines.last();
        for (const QString& line : lines->lines)
            onStderr(line);
    } else if (const auto* skipped = std::get_if<ReaderEvent::Skipped>(&event.value)) {
        onStderr(localizedCount(QT_TR_N_NOOP("%n Zeilen übersprungen"), skipped->count));
    } else if (std::holds_alternative<ReaderEvent::Garbage>(event.value)) {
        if (!m_finished)
            onStderr(localized("ungültige Nachricht verworfen"));
    } else if (std::holds_alternative<ReaderEvent::Eof>(event.value)) {
        m_eof = true;
        finish();
    }
}

void ExtensionProcess::handleMessage(ExtensionMessage message)
{
    if (m_finished || m_killed)
        return;
    if (auto* log = std::get_if<ExtensionMessage::Log>(&message.value)) {
        log->text = firstCharacters(log->text.toUtf8(), maximumLogCharacters);
        if (log->level == u"error") {
            // The first non-empty line stands for the error: of an empty line, "foo" and "bar" it
            // keeps "foo". A text without one clears the earlier error.
            m_lastError.reset();
            for (const QString& line : log->text.split(u'\n')) {
                if (!line.isEmpty()) {
                    m_lastError = line;
                    break;
                }
            }
        }
    } else if (std::holds_alternative<ExtensionMessage::Ready>(message.value)) {
        // A repeated ready message finds m_readyTimer empty and cannot start a second ping timer,
        // though onMessage still receives it.
        if (m_readyTimer) {
            const int id = *m_readyTimer;
            m_readyTimer.reset();
            std::erase_if(m_timers, [id](const Timer& timer) { return timer.id == id; });
            addTimer(pingInterval, true, [this] { pingTick(); });
        }
    } else if (const auto* pong = std::get_if<ExtensionMessage::Pong>(&message.value)) {
        if (m_awaitingPong == pong->id)
            m_awaitingPong.reset();
    }
    onMessage(message);
}

// Each ping has until the next tick to be answered. Ready at 0 s leads to ping 1 at 5 s; without
// its pong the tick at 10 s kills the child.
void ExtensionProcess::pingTick()
{
    if (m_awaitingPong) {
        killFor(Kill::noPong);
        return;
    }
    m_awaitingPong = ++m_lastPing;
    send(HostMessage{HostMessage::Ping{m_lastPing}});
}

}  // namespace quenmar
