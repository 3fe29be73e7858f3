#pragma once

#include "palette/PaletteCommand.h"
#include "palette/PaletteSource.h"
#include "model/Group.h"
#include "model/Session.h"
#include "sessions/RemoteTmux.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

class AppDelegate;
class WorkspaceView;

// The application's side of the palette: what every opening fills in (the
// sessions, groups and callbacks of the current window, and the command
// list), and the new empty group its command and the menu open.
class PaletteCommands {
public:
    explicit PaletteCommands(AppDelegate& delegate);

    // Opens the palette with `query`; an empty query on an open palette
    // switches it to its commands, any other text opens it afresh.
    void showPalette(const QString& query);
    // The group sheet for a new group in the start folder.
    void newEmptyGroup();
    // The group `newEmptyGroup` offers: named after the start folder, the
    // next free colour, no sessions.
    Group emptyGroup() const;

    PaletteSource buildSource() const;
    // In the palette's order: layouts, the fixed commands, accounts, groups,
    // moves of the focused session, the extensions' commands.
    QList<PaletteCommand> commandList(const std::optional<Session>& focused);

    // What other parts of the application carry out; until they are wired
    // each only beeps.
    std::function<void(const QString& key)> renameSession;
    std::function<void(const QString& groupId)> showEditGroup;
    // Shows the group sheet for `group`; `save` stores the edited group.
    std::function<void(const Group& group, std::function<void(const Group&)> save)> showGroupSheet;
    // The ssh that lists a host's tmux sessions; tests name one that reads
    // their own client configuration.
    QString sshProgram = QString::fromLatin1(RemoteTmux::sshPath);

private:
    WorkspaceView* workspace() const;
    std::optional<Session> focusedSession() const;
    void selectInWorkspace(const QStringList& keys) const;
    void findInSession(const QString& key, const QString& text, int index) const;
    QList<PaletteCommand> fixedCommands(const std::optional<Session>& focused);
    QList<PaletteCommand> sessionCommands(const std::optional<Session>& focused);

    QPointer<AppDelegate> m_delegate;
};

}  // namespace quenmar
