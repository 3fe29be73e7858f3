#pragma once

#include "control/CaptureQueue.h"
#include "control/ControlHost.h"
#include "control/ControlScope.h"
#include "core/Clock.h"
#include "core/ControlCommand.h"
#include "core/ControlError.h"
#include "core/ControlRequest.h"
#include "core/ControlResponse.h"
#include "model/SaveError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quenmar {

class AttachManager;
class GroupStore;
class SessionRegistry;

// The application's side of every control request: finds the session the
// request comes from, parses the words, checks what the caller may touch,
// runs the command against the stores, the terminals and the host, and
// gives exactly one reply. Main thread only.
class ControlDispatcher {
public:
    using Reply = std::function<void(const ControlResponse&)>;
    // The caller's session for a peer process.
    using CallerLookup = std::function<std::optional<QString>(std::int32_t peerPid)>;

    // The pause between a sent text and its Return.
    static constexpr std::chrono::milliseconds enterDelay{150};

    ControlDispatcher(GroupStore& store, ControlHost& host, const Clock& clock = Clock::system());
    // Sends that still wait get their Return (when their terminal lives)
    // and the reply that the application is quitting.
    ~ControlDispatcher();
    ControlDispatcher(const ControlDispatcher&) = delete;
    ControlDispatcher& operator=(const ControlDispatcher&) = delete;

    // Until both exist every request is told that the application starts.
    void setServices(SessionRegistry* registry, AttachManager* attach);

    // Defaults to the peer's place below the attach manager's terminals.
    CallerLookup callerOf;
    // The ssh client configuration `ssh-hosts` reads; empty: ~/.ssh/config.
    QString sshConfigPath;

    // The whole turn: the caller is derived from the peer, whatever the
    // request claims.
    void answer(const ControlRequest& request, std::int32_t peerPid, Reply reply);
    // A request whose caller is already trusted.
    void answerControl(const ControlRequest& request, Reply reply);

    std::optional<QString> resolveCaller(std::int32_t peerPid) const;
    // How many sends wait for their Return.
    std::size_t waitingSends() const { return m_waiting.size(); }

private:
    struct Turn {
        QString cwd;
        std::optional<QString> caller;
        ControlScope scope;
        Reply reply;  // taken by a send that waits
    };
    struct WaitingSend {
        QString key;
        std::chrono::steady_clock::time_point due;
        Reply reply;
    };

    ControlResult<QString> handle(const ControlCommand& command, Turn& turn);
    // Writes of the stores that failed so far, and the reason of the latest.
    quint64 failedSaves() const;
    std::optional<SaveError> saveError() const;
    static QString unsavedMessage(const SaveError& error);
    ControlResult<void> needWindow() const;

    ControlResult<QString> list(const ControlCommand::List& command);
    ControlResult<QString> sshHosts(const ControlCommand::SshHosts& command, Turn& turn);
    ControlResult<QString> newGroup(const ControlCommand::NewGroup& command, const Turn& turn);
    ControlResult<QString> newSession(const ControlCommand::NewSession& command, const Turn& turn);
    ControlResult<QString> select(const ControlCommand::Select& command, const Turn& turn);
    ControlResult<QString> layout(const ControlCommand::Layout& command);
    ControlResult<QString> zoom(const ControlCommand::Zoom& command, const Turn& turn);
    ControlResult<QString> rename(const ControlCommand::Rename& command, const Turn& turn);
    ControlResult<QString> move(const ControlCommand::Move& command, const Turn& turn);
    ControlResult<QString> setGroup(const ControlCommand::SetGroup& command, const Turn& turn);
    ControlResult<QString> stop(const ControlCommand::Stop& command, const Turn& turn);
    ControlResult<QString> resume(const ControlCommand::Resume& command, const Turn& turn);
    ControlResult<QString> killSession(const ControlCommand::KillSession& command, const Turn& turn);
    ControlResult<QString> killGroup(const ControlCommand::KillGroup& command, const Turn& turn);
    ControlResult<QString> send(const ControlCommand::Send& command, Turn& turn);
    ControlResult<QString> capture(const ControlCommand::Capture& command, Turn& turn);
    ControlResult<QString> status(const ControlCommand::Status& command, const Turn& turn);

    ControlResult<std::optional<LocalModelRef>> piModelFor(const ControlCommand::NewSession& command) const;
    void finishDueSends();
    void sendEnter(const QString& key) const;

    GroupStore& m_store;
    ControlHost& m_host;
    const Clock& m_clock;
    QPointer<SessionRegistry> m_registry;
    QPointer<AttachManager> m_attach;
    std::vector<WaitingSend> m_waiting;
    QTimer m_sendTimer;
    CaptureQueue m_captures;
    // Answers that wait for a write of the list end with the dispatcher.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace quenmar
