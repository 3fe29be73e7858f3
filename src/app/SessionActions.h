#pragma once

#include "newsession/QuickStartCandidate.h"
#include "core/Error.h"
#include "model/Group.h"
#include "model/AgentKind.h"
#include "model/LocalModelRef.h"
#include "model/PiModelChoice.h"
#include "model/Session.h"
#include "ui/ConfirmView.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar {

class AppDelegate;
class FolderIndex;
class GroupStore;
class WorkspaceView;

// Everything that brings a tile into being or ends one: local and remote
// starts, the new-session entry points, the questions before a stop or a
// close, the close of sessions and groups, and the rename and group sheets.
// Owned by the delegate, whose stores, windows and presenter it works on.
// Main thread only.
class SessionActions {
public:
    explicit SessionActions(AppDelegate& delegate);

    // A fresh session key without prefix: a lower-case UUID.
    static QString newKey();

    // Starts a local session and returns its key, also when nothing could
    // be started (before the registry exists). `select` shows it as a tile
    // in the current window; otherwise it runs without a tile. The
    // conversation is `conversationId` when given, else the key (a given
    // key names a conversation of that id).
    QString startSession(const std::optional<Group>& group, const QString& cwd, bool select,
                         const std::optional<QString>& initialPrompt = std::nullopt,
                         const std::optional<QString>& key = std::nullopt,
                         const std::optional<LocalModelRef>& piModel = std::nullopt,
                         const std::optional<QString>& conversationId = std::nullopt);
    // Starts an ssh tile into the host's tmux session. A host that is empty
    // or that ssh would read as an option is refused before anything is
    // written.
    Result<QString> startRemoteSession(const QString& host, const std::optional<QString>& tmuxSession, bool select);
    // A plain shell tile in the folder; its group follows the folder.
    void newShell(const QString& folder);
    // A plain shell in a local group's folder; a remote group's host choice.
    void newTerminalInGroup(const QString& groupId);
    // A known local group starts at once, a remote one offers its host's
    // sessions; anything else opens the new-session sheet.
    void showNewSession(const std::optional<QString>& groupId);
    // The quick start: an idea becomes a session in the project it names.
    void showQuickStart();
    // Every local project folder the quick start offers.
    QList<QuickStartCandidate> quickStartCandidates() const;
    // Closes the overlay, then starts in the candidate's folder (in its
    // group while that still exists) with the prompt, asking for the agent.
    void startQuickStartSession(const QuickStartCandidate& candidate, const QString& prompt);
    // The sheet's start: closes it and goes on to the agent choice; before
    // the registry exists only a beep, and the sheet stays.
    void startFromNewSessionSheet(std::optional<Group> group, QString folder);
    // Claude at once, unless Pi is installed and has a model for its
    // sessions: then the choice between the two, the preferred one first.
    void pickAgentAndStart(const std::optional<Group>& group, const QString& folder,
                           const std::optional<QString>& prompt = std::nullopt);
    // The choice's answer: remembered as the last agent, then started; a Pi
    // session gets a key of its own ("pi-" and a new key).
    void startPickedAgent(AgentKind kind, std::optional<Group> group, QString folder, std::optional<QString> prompt,
                          PiModelChoice model);

    // The questions; each names what ends and can be switched off.
    static ConfirmView::Question closeSessionQuestion(const Session& session);
    static ConfirmView::Question closeGroupQuestion(const Group& group, qsizetype count);
    static ConfirmView::Question stopSessionQuestion(const Session& session);

    void confirmCloseSession(const QString& key, bool force);
    void closeSession(const QString& key);
    void confirmCloseGroup(const QString& groupId, bool force);
    void closeGroup(const QString& groupId, const QList<Session>& sessions);
    void confirmStopSession(const Session& session);
    // The attach manager's report that a session's process ended.
    void sessionEnded(const QString& key);

    // The rename sheet for a session of the current window.
    void renameSession(const QString& key);
    // The group sheet for an existing group.
    void showEditGroup(const QString& groupId);
    // The group sheet's save, after the sheet has gone: `operation` is the
    // store's update for an existing group, its add for a new one.
    using StoreOperation = void (GroupStore::*)(const Group&);
    void saveGroupSheet(const Group& group, StoreOperation operation);

    // Replaceable for tests; the system beep by default.
    std::function<void()> beep;
    // The palette opened on a query; the delegate's by default.
    std::function<void(const QString& query)> showPalette;

private:
    bool readyToStart(const char* operation);
    WorkspaceView* currentWorkspace() const;
    void selectNew(const QString& key);
    void ask(const ConfirmView::Question& question, std::function<void()> action);
    QHash<QString, int> presentCounts() const;
    QStringList scanRoots(const FolderIndex& index) const;

    QPointer<AppDelegate> m_delegate;
};

}  // namespace quenmar
