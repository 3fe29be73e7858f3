#pragma once

#include "core/Error.h"
#include "terminal/PtyHub.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <sys/types.h>

class QSocketNotifier;

namespace quenmar {

// What to start in a pseudo-terminal. An empty environment means the
// application's own; TERM is added when the list has none.
struct PtyLaunch {
    QString executable;
    QStringList arguments;
    QStringList environment;
    QString processName;  // argv[0]; the executable when empty
    QString workingFolder;
};

// One child process in its own pseudo-terminal and session, so its process
// group can be signalled as a whole. The hub's thread reads the terminal, so
// reading overlaps the caller's work on earlier output; output and the end
// of the child are reported on the thread that owns the object.
class Pty : public QObject {
    Q_OBJECT
public:
    explicit Pty(QObject* parent = nullptr);
    ~Pty() override;

    Result<void> start(const PtyLaunch& launch, int rows, int columns);

    // Queued and written as the terminal takes it, without blocking.
    void write(std::string_view bytes);
    void resize(int rows, int columns);
    // To the child's process group, else to the child alone.
    bool signal(int signalNumber) const;

    pid_t pid() const { return m_pid; }
    bool isRunning() const { return m_pid > 0 && !m_exited; }
    int masterDescriptor() const { return m_master; }

    std::function<void(std::string_view)> onData;
    // Once, after the child was reaped and its last output delivered: the exit
    // status, 128 + the signal for a child killed by one.
    std::function<void(std::optional<int>)> onFinished;

private:
    friend class PtyHub;

    void readAvailable(qsizetype budget);
    void readEcho();
    // Hands on up to budget bytes the hub holds; whether more waits.
    bool deliverFromHub(qsizetype budget);
    PtyHub::Taken deliverInbox(qsizetype budget);
    void flushWrites();
    void childEnded();
    void closeMaster();

    int m_master = -1;
    int m_pidfd = -1;
    pid_t m_pid = 0;
    bool m_exited = false;
    QByteArray m_pending;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QSocketNotifier* m_exitNotifier = nullptr;
    std::shared_ptr<PtyHub> m_hub;
    std::shared_ptr<PtyHub::Channel> m_channel;
};

}  // namespace quenmar
