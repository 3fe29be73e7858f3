#pragma once

#include "core/Clock.h"
#include "core/Error.h"
#include "extensions/ExtensionKill.h"
#include "extensions/ExtensionMessage.h"
#include "extensions/HostMessage.h"
#include "extensions/ReaderEvent.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace quenmar {

// One running extension: the `quenmar ext-host <folder>` child, its three
// pipes, a reader thread of its own and the limits that protect the
// application from it (ready and pong deadlines, message rate, line length,
// a bounded outbox, throttled diagnostics). Lives on the main thread; every
// callback runs there. A process object is started once.
class ExtensionProcess : public std::enable_shared_from_this<ExtensionProcess> {
public:
    using Kill = ExtensionKill;

    // Prepares the child without starting it: `executable` with the
    // arguments "ext-host" and `folder`, exactly `environment`.
    static std::shared_ptr<ExtensionProcess> create(const QString& folder, const QString& executable,
                                                    const QMap<QString, QString>& environment,
                                                    const Clock& clock = Clock::system());
    ~ExtensionProcess();
    ExtensionProcess(const ExtensionProcess&) = delete;
    ExtensionProcess& operator=(const ExtensionProcess&) = delete;

    std::function<void(const ExtensionMessage&)> onMessage = [](const ExtensionMessage&) {};
    std::function<void(bool stopping, const DeferredText& text)> onExit = [](bool, const DeferredText&) {};
    std::function<void(const QString&)> onStderr = [](const QString&) {};

    // Launches the child and queues the hello. Fails with the launch error;
    // then nothing runs.
    Result<void> start(const HostMessage& hello);
    // Queues one line; nothing once the child has ended, was killed or the
    // end was reported.
    void send(const HostMessage& message);
    // Asks the child to end: "shutdown", then after 1 s the descendants are
    // killed and the child terminated, after 2 s killed.
    void stop();
    // Ends the child and its descendants at once.
    void kill();

    bool stopping() const { return m_stopping; }
    int pid() const { return m_pid; }
    // Runs every timer whose time has come on the clock; the process's own
    // timer calls it, tests call it after moving their clock.
    void runDueTimers();

    class ReaderClock;

private:
    ExtensionProcess(const QString& folder, const QString& executable, const QMap<QString, QString>& environment,
                     const Clock& clock);

    struct Timer {
        int id = 0;
        std::chrono::steady_clock::time_point due;
        std::optional<std::chrono::steady_clock::duration> repeat;
        std::function<void()> action;
    };

    bool running() const { return m_pid > 0 && !m_termination; }
    int addTimer(std::chrono::steady_clock::duration after, bool repeating, std::function<void()> action);
    void armTimer();
    void cancelTimers();
    void drainOutbox();
    void killFor(Kill reason);
    void killTree(int signal);
    void finish();
    DeferredText exitText() const;
    void handleEvent(ReaderEvent event);
    void handleMessage(ExtensionMessage message);
    void pingTick();
    void onTermination();

    QString m_folder;
    QString m_executable;
    QMap<QString, QString> m_environment;
    const Clock& m_clock;
    std::shared_ptr<ReaderClock> m_readerClock;

    int m_pid = -1;
    int m_pidfd = -1;
    int m_input[2] = {-1, -1};
    int m_output[2] = {-1, -1};
    int m_errors[2] = {-1, -1};
    QByteArray m_outbox;
    std::unique_ptr<QSocketNotifier> m_writable;
    std::unique_ptr<QSocketNotifier> m_exitWatch;

    std::optional<int> m_readyTimer;
    std::vector<Timer> m_timers;
    int m_nextTimer = 0;
    QTimer m_wakeUp;

    std::optional<std::int64_t> m_awaitingPong;
    std::int64_t m_lastPing = 0;
    bool m_stopping = false;
    std::optional<Kill> m_killed;
    bool m_eof = false;
    struct Termination {
        bool signaled = false;
        int status = 0;
    };
    std::optional<Termination> m_termination;
    bool m_finished = false;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastStderr;
};

}  // namespace quenmar
