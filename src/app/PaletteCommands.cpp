/*
 * Fills the command palette and carries out what is chosen in it. showPalette gathers a
 * PaletteSource from the store, the workspace, the terminals, the history and the command list,
 * then presents the palette with it. Rows act later through callbacks, which hold the delegate in
 * a QPointer and test it before they use this object; the pointer to this object is plain, so it
 * has to live as long as the delegate. Sessions and groups listed in the source are copies from
 * the moment of opening, whereas the workspace is looked up again when a row runs.
 */
#include "app/PaletteCommands.h"

#include "app/AppDelegate.h"
#include "ui/FlippedView.h"
#include "core/LayoutMode.h"
#include "model/FolderIndex.h"
#include "model/Settings.h"
#include "model/RecentHosts.h"
#include "model/SSHConfig.h"
#include "model/SettingsDefaults.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"
#include "platform/WaitingPools.h"
#include "sessions/RemoteTmuxSessions.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

namespace quenmar {

namespace {

void beep()
{
    QApplication::beep();
}

// A command whose action runs only while the delegate lives.
PaletteCommand command(const QPointer<AppDelegate>& delegate, const QString& title,
                       std::function<void(AppDelegate&)> action)
{
    return {title, [delegate, action = std::move(action)] {
                if (delegate)
                    action(*delegate);
            }};
}

}  // namespace

// The three hooks start out as a beep, so a row whose dialog has not been connected can still be
// chosen; an empty std::function would throw when called.
PaletteCommands::PaletteCommands(AppDelegate& delegate)
    : renameSession([](const QString&) { beep(); }),
      showEditGroup([](const QString&) { beep(); }),
      showGroupSheet([](const Group&, std::function<void(const Group&)>) { beep(); }),
      m_delegate(&delegate)
{
}

WorkspaceView* PaletteCommands::workspace() const
{
    if (!m_delegate || !m_delegate->current())
        return nullptr;
    return AppDelegate::workspaceOf(*m_delegate->current());
}

std::optional<Session> PaletteCommands::focusedSession() const
{
    const WorkspaceView* view = workspace();
    if (!view || !view->focused)
        return std::nullopt;
    return view->session(*view->focused);
}

void PaletteCommands::selectInWorkspace(const QStringList& keys) const
{
    if (WorkspaceView* view = workspace())
        view->select(keys, false, true);
}

void PaletteCommands::showPalette(const QString& query)
{
    if (!m_delegate)
        return;
    // Asked for at each use: a new theme, scale or language replaces it.
    PaletteWindow& palette = m_delegate->palette();
    // An open palette asked for without a query switches to its commands and keeps its present
    // source. With a query such as "@" it is dismissed first, and the rest of the method fills and
    // presents it anew.
    if (palette.isVisible()) {
        if (query.isEmpty()) {
            palette.showCommands();
            return;
        }
        palette.dismiss(false);
    }
    m_delegate->sheets().dismiss();
    // Asked for ahead of buildSource, which copies the snapshots into the session entries; copies
    // already made would not follow a later refresh.
    if (AttachManager* attach = m_delegate->attachManager())
        attach->refreshSnapshots();
    // buildSource leaves the history and the commands open. Both have to be filled in before the
    // source is moved into the palette, because the local one is not used after that.
    PaletteSource source = buildSource();
    m_delegate->historyResume().fillHistorySource(source);
    source.commands = commandList(focusedSession());
    palette.source = std::move(source);
    QPointer<AppDelegate> delegate = m_delegate;
    MainWindowController* current = m_delegate->current();
    // The keyboard goes back where it was, as from the sheets; a chosen row
    // then moves it on.
    const QPointer<QWidget> before = current ? current->window()->focusWidget() : nullptr;
    // The window is looked up again on closing, since another may be current by then, while the
    // widget to return to is the one that had the focus on opening.
    palette.onClose = [delegate, before] {
        if (delegate && delegate->current())
            delegate->current()->returnKeyboard(before);
    };
    palette.present(current ? current->content() : nullptr, query);
}

// Plain data is copied at once. Terminal text, ssh hosts and remote sessions are left as
// callbacks, so building the source neither reads a terminal's buffer nor starts ssh.
PaletteSource PaletteCommands::buildSource() const
{
    PaletteSource source;
    const WorkspaceView* view = workspace();
    const AttachManager* attach = m_delegate ? m_delegate->attachManager() : nullptr;
    if (m_delegate) {
        source.groups = m_delegate->store().groups();
        for (const Group& group : source.groups) {
            for (const QString& key : group.sessionIds) {
                // An entry needs both a group that lists the key and a workspace that holds the
                // session: if a group lists a and b and the workspace holds only b, one entry for
                // b results. Without a workspace there are no session entries, though the groups
                // are still filled in.
                if (!view || !view->sessions.contains(key))
                    continue;
                source.sessions.append({view->sessions.value(key), group,
                                        attach ? attach->snapshots().value(key) : QStringList()});
            }
        }
    }
    const QPointer<AppDelegate> delegate = m_delegate;
    auto self = this;
    source.onFocusSession = [delegate, self](const QString& key) {
        if (delegate)
            self->selectInWorkspace({key});
    };
    source.onFitGroup = [delegate, self](const QString& groupId) {
        if (!delegate)
            return;
        // Asked of the store when the row runs, so sessions added to the group since the palette
        // opened are selected too, and a group deleted meanwhile selects nothing.
        if (const std::optional<Group> group = delegate->store().groupWithId(groupId))
            self->selectInWorkspace(group->sessionIds);
    };
    // The closure needs its own list because the source is moved away later. The list is fixed
    // here, but terminals are looked up at each call, and a session without one is left out.
    const QList<PaletteSource::SessionEntry> listed = source.sessions;
    source.buffers = [delegate, listed] {
        QList<PaletteSource::SessionEntry> buffers;
        AttachManager* attach = delegate ? delegate->attachManager() : nullptr;
        for (const PaletteSource::SessionEntry& entry : listed) {
            const QuenmarTerminalView* terminal = attach ? attach->terminal(entry.session.id) : nullptr;
            if (terminal)
                buffers.append({entry.session, entry.group, terminal->bufferText().split(QLatin1Char('\n'))});
        }
        return buffers;
    };
    source.onFindInSession = [delegate, self](const QString& key, const QString& text, int index) {
        if (delegate)
            self->findInSession(key, text, index);
    };
    source.hosts = [](PaletteSource::HostsAnswer done) {
        auto configured = loadSSHHostsLater(QDir::homePath() + QStringLiteral("/.ssh/config"));
        // If the read cannot be started the callback is still answered, with no configured hosts
        // passed on, so whoever asked is not left waiting.
        if (!configured) {
            qCWarning(lcApp).noquote() << localized("Hosts aus ~/.ssh/config nicht gelesen: %1").arg(userFilesBusyText());
            done(offeredRemoteHosts({}));
            return;
        }
        // The answer is delivered in the main thread's context, whichever thread read the file.
        configured->then(mainThreadContext(),
                         [done](const QStringList& hosts) { done(offeredRemoteHosts(hosts)); });
    };
    source.onConnect = [delegate](const QString& host, const std::optional<QString>& tmuxSession) {
        if (!delegate)
            return;
        const auto started = delegate->sessionActions().startRemoteSession(host, tmuxSession, true);
        if (!started)
            delegate->sheets().showError(QString::fromStdString(started.error().message),
                                         localized("Remote-Session nicht gestartet"));
    };
    // The ssh program is copied when the source is built, so a later change to sshProgram takes
    // effect with the next opening. The environment is instead chosen at each call.
    source.remoteSessions = [delegate, ssh = sshProgram](const QString& host, PaletteSource::RemoteAnswer done) {
        if (!delegate) {
            done(std::nullopt);
            return;
        }
        // ssh gets the agent's environment (its agent and keys); before
        // that is known, the application's own.
        const ProcessEnvironment environment =
            delegate->cli() ? delegate->cli()->environment() : applicationEnvironment();
        remoteTmuxSessions(host, environment, ssh)
            .then(mainThreadContext(), [done](std::optional<QStringList> names) { done(std::move(names)); });
    };
    return source;
}

void PaletteCommands::findInSession(const QString& key, const QString& text, int index) const
{
    selectInWorkspace({key});
    const QPointer<AppDelegate> delegate = m_delegate;
    // The tile must be on screen before its terminal can show a hit.
    QTimer::singleShot(0, m_delegate, [delegate, key, text, index] {
        AttachManager* attach = delegate ? delegate->attachManager() : nullptr;
        QuenmarTerminalView* terminal = attach ? attach->terminal(key) : nullptr;
        MainWindowController* current = delegate ? delegate->current() : nullptr;
        // If the selection did not bring the terminal into the current window, the search ends
        // here and the focus is not pulled into another window.
        if (!terminal || !current || terminal->window() != current->window())
            return;
        terminal->setFocus(Qt::OtherFocusReason);
        terminal->clearSelection();
        terminal->showFindBar(text);
        terminal->findOccurrence(text, index);
    });
}

// The rows come in this order: fixed commands, one per account, one per group, the move targets of
// the focused session, then those of the extensions. Without a delegate only the fixed ones are
// built, and their actions do nothing.
QList<PaletteCommand> PaletteCommands::commandList(const std::optional<Session>& focused)
{
    QList<PaletteCommand> commands = fixedCommands(focused);
    if (!m_delegate)
        return commands;
    const QPointer<AppDelegate> delegate = m_delegate;
    for (const Account& account : m_delegate->services().accounts->accountList()) {
        commands.append(command(delegate, localized("Zu Konto wechseln: ") + account.displayName(),
                                [id = account.id](AppDelegate& app) {
                                    // Put off to the event loop, so the switch begins after the
                                    // chosen row's action has returned. Capturing app by reference
                                    // works because app is also the timer's context: once it is
                                    // destroyed, the lambda is not run.
                                    QTimer::singleShot(0, &app, [&app, id] { app.services().accounts->switchAccount(id); });
                                }));
    }
    auto self = this;
    for (const Group& group : m_delegate->store().groups()) {
        // These keys are the members at the time the list is built, unlike onFitGroup, which asks
        // the store again when it runs.
        commands.append(command(delegate, localized("Alle Sessions von ") + group.name,
                                [self, keys = group.sessionIds](AppDelegate&) { self->selectInWorkspace(keys); }));
    }
    const WorkspaceView* view = workspace();
    // Move rows need a focused session that the workspace places in a group. With three groups in
    // the store, its own among them, two rows follow.
    const std::optional<Group> own = focused && view ? view->groupOf(focused->id) : std::nullopt;
    if (own) {
        for (const Group& group : m_delegate->store().groups()) {
            if (group.id == own->id)
                continue;
            commands.append(command(delegate, localized("Fokussierte Session verschieben nach: ") + group.name,
                                    [key = focused->id, id = group.id](AppDelegate& app) {
                                        // The windows are refreshed only when the store reports a
                                        // change, the same rule as in MoveToGroupMenu.
                                        if (app.store().moveSessions({key}, id))
                                            app.refreshWindows();
                                    }));
        }
    }
    commands.append(m_delegate->services().extensions->statusCommands());
    return commands;
}

QList<PaletteCommand> PaletteCommands::fixedCommands(const std::optional<Session>& focused)
{
    const QPointer<AppDelegate> delegate = m_delegate;
    auto self = this;
    QList<PaletteCommand> commands;
    for (const LayoutMode mode : allLayoutModes) {
        commands.append(command(delegate, localized("Layout: ") + localized(layoutModeTitle(mode).data()),
                                [self, mode](AppDelegate&) {
                                    if (WorkspaceView* view = self->workspace())
                                        view->setMode(mode);
                                }));
    }
    commands.append(command(delegate, localized("Trennlinien zurücksetzen (gleich verteilt)"), [self](AppDelegate&) {
        // The stored splits are reset even when no workspace exists; only applying the focus again
        // needs one.
        Settings::resetLayoutSplits();
        if (WorkspaceView* view = self->workspace())
            view->applyFocus();
    }));
    commands.append(command(delegate, localized("Zoom ein/aus (fokussierte)"), [self](AppDelegate&) {
        WorkspaceView* view = self->workspace();
        if (!view || !view->focused)
            return;
        // The flag flips before applyFocus so that the call already sees the new value. With
        // nothing focused the row does nothing, so zen cannot be switched off from here in that
        // state either.
        view->zen = !view->zen;
        view->applyFocus();
        view->focusTerminal();
    }));
    commands.append(command(delegate, localized("Neue Session"),
                            [](AppDelegate& app) { app.sessionActions().showNewSession(std::nullopt); }));
    commands.append(command(delegate, localized("Schnellstart: Idee rein, Session raus"),
                            [](AppDelegate& app) { app.sessionActions().showQuickStart(); }));
    // The query is not empty, so showPalette does not stop at showCommands but dismisses a visible
    // palette and presents it with a new source. The "@" row below takes the same path.
    commands.append(command(delegate, localized("Alle Claude-Sessions durchsuchen, auch beendete"),
                            [self](AppDelegate&) { self->showPalette(QStringLiteral("#")); }));
    commands.append(command(delegate, localized("Neues Terminal ohne Claude"),
                            [](AppDelegate& app) { app.menuCommands().menuNewShell(); }));
    commands.append(command(delegate, localized("Remote verbinden (ssh → tmux)"),
                            [self](AppDelegate&) { self->showPalette(QStringLiteral("@")); }));
    commands.append(command(delegate, localized("Neue Gruppe (leer)"), [self](AppDelegate&) { self->newEmptyGroup(); }));
    commands.append(sessionCommands(focused));
    commands.append(command(delegate, localized("Statistik"),
                            [](AppDelegate& app) { app.sheets().toggle(SheetPresenter::Panel::stats); }));
    commands.append(command(delegate, localized("Extensions"),
                            [](AppDelegate& app) { app.sheets().toggle(SheetPresenter::Panel::extensions); }));
    commands.append(command(delegate, localized("Reload"), [self](AppDelegate& app) {
        // Two waits need two guards. The timer has app as its context and is dropped with it, but
        // the poll's continuation runs in the main thread's context, which does not depend on the
        // delegate, so that step tests a QPointer. The registry is fetched only inside the timer
        // and may be absent.
        QTimer::singleShot(0, &app, [&app, self] {
            SessionRegistry* registry = app.sessionRegistry();
            if (!registry)
                return;
            QPointer<AppDelegate> alive(&app);
            registry->poll().then(mainThreadContext(), [alive, self] {
                if (!alive)
                    return;
                if (WorkspaceView* view = self->workspace())
                    view->applyFocus();
            });
        });
    }));
    commands.append(command(delegate, localized("Neu starten"), [](AppDelegate& app) { app.menuRestart(); }));
    commands.append(command(delegate, localized("Konto hinzufügen (aktuell angemeldetes)"), [](AppDelegate& app) {
        // Put off for the same reason as the account switch in commandList.
        QTimer::singleShot(0, &app, [&app] { app.services().accounts->addCurrentLogin(); });
    }));
    return commands;
}

// The focused session as it was when the palette opened.
QList<PaletteCommand> PaletteCommands::sessionCommands(const std::optional<Session>& focused)
{
    const QPointer<AppDelegate> delegate = m_delegate;
    auto self = this;
    // Without a focused session the rows are still listed, but each of them returns without
    // acting.
    const std::optional<QString> key = focused ? std::optional(focused->id) : std::nullopt;
    QList<PaletteCommand> commands;
    commands.append(command(delegate, localized("Session stoppen (fokussierte)"), [focused](AppDelegate& app) {
        if (focused)
            app.sessionActions().confirmStopSession(*focused);
    }));
    commands.append(command(delegate, localized("Session fortsetzen (fokussierte)"), [self, focused](AppDelegate& app) {
        if (!focused || !app.attachManager())
            return;
        app.attachManager()->startAgentSession(*focused);
        self->selectInWorkspace({focused->id});
    }));
    commands.append(command(delegate, localized("Session umbenennen (fokussierte)"), [self, key](AppDelegate&) {
        if (key)
            self->renameSession(*key);
    }));
    commands.append(command(delegate, localized("Session schließen (fokussierte)"), [key](AppDelegate& app) {
        if (key)
            app.sessionActions().confirmCloseSession(*key, false);
    }));
    commands.append(command(delegate, localized("Gruppe bearbeiten (der fokussierten Session)"), [self, key](AppDelegate&) {
        const WorkspaceView* view = self->workspace();
        if (!key || !view)
            return;
        // The session is fixed, but its group is looked up when the row runs, so a session moved
        // meanwhile opens the group it is in by then.
        if (const std::optional<Group> group = view->groupOf(*key))
            self->showEditGroup(group->id);
    }));
    return commands;
}

// Only a draft: the id, name, colour and folder are set here, and the store learns of the group
// when newEmptyGroup's callback adds it.
Group PaletteCommands::emptyGroup() const
{
    const QString folder = FolderIndex::normalizePath(Settings::startFolder());
    Group group;
    group.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // For "/srv/demo" the name is "demo". For "/" the file name is empty, so the whole path
    // becomes the name.
    const QString last = QFileInfo(folder).fileName();
    group.name = last.isEmpty() ? folder : last;
    group.color = m_delegate ? m_delegate->store().nextColor() : QString();
    group.cwd = folder;
    return group;
}

void PaletteCommands::newEmptyGroup()
{
    if (!m_delegate)
        return;
    // Behind an open panel the sheet waits; otherwise it replaces what is
    // shown, the palette included.
    if (!m_delegate->sheets().openPanel())
        if (PaletteWindow* palette = m_delegate->existingPalette(); palette && palette->isVisible())
            palette->dismiss(false);
    const QPointer<AppDelegate> delegate = m_delegate;
    showGroupSheet(emptyGroup(), [delegate](const Group& edited) {
        if (!delegate)
            return;
        // The sheet is closed first and the windows are refreshed last, after the store holds the
        // edited group, so that the refresh can take it in.
        delegate->sheets().dismiss();
        delegate->store().add(edited);
        delegate->refreshWindows();
    });
}

}  // namespace quenmar
