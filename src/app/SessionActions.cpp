/*
 * Starts, stops, closes and renames sessions and edits groups, keeping the group store, the
 * session registry and the attach manager in step. Local starts end in startSession, many of them
 * after the agent picker, and remote ones in startRemoteSession; both put the key into a group
 * before the registry reports the session. Closing goes from a confirm method, with or without a
 * question, to a close method that ends the terminals first and then drops the stored entries.
 * Answers from sheets arrive later, so their callbacks check that the delegate still exists before
 * they act.
 */
#include "app/SessionActions.h"

#include "app/AppDelegate.h"
#include "model/ClosedSession.h"
#include "model/FolderIndex.h"
#include "model/LocalModelFailure.h"
#include "model/PathNames.h"
#include "newsession/AgentPickModel.h"
#include "newsession/AgentPickView.h"
#include "newsession/NewSessionModel.h"
#include "newsession/NewSessionView.h"
#include "newsession/QuickStartModel.h"
#include "newsession/QuickStartView.h"
#include "sessions/PiLaunch.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"
#include "model/RecentHosts.h"
#include "sessions/Feedback.h"
#include "ui/EditGroupView.h"
#include "ui/RenameSessionView.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace quenmar {

namespace {

double nowMilliseconds()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch());
}

// Pi's settings are the user's file, on whatever mount it lies: the picker
// shows at once, and its Pi row names the model once the file is read.
void namePisDefault(AgentPickModel* picker, const QString& home)
{
    // When no future comes back, or its result is empty, the Pi row keeps the text the picker was
    // built with. The continuation is bound to the picker's life, as the user may close the sheet
    // before the file is read.
    auto read = PiLaunch::readPiSettingsLater(home);
    if (!read)
        return;
    read->then(mainThreadContext(), whileAlive(picker, [picker](const std::optional<QString>& pisDefault) {
                   if (pisDefault)
                       picker->setDetail(AgentKind::pi, *pisDefault);
               }));
}

}  // namespace

SessionActions::SessionActions(AppDelegate& delegate) : m_delegate(&delegate)
{
    beep = [] { QApplication::beep(); };
    showPalette = [this](const QString& query) {
        if (m_delegate)
            m_delegate->showPalette(query);
    };
}

QString SessionActions::newKey()
{
    // A bare key is 36 characters of hex digits and hyphens, so it can never look like one with a
    // prefix. Callers put "shell-", "pi-" or "ssh-" in front, and closeSessionQuestion and
    // sessionEnded know a shell by that prefix alone.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

WorkspaceView* SessionActions::currentWorkspace() const
{
    // Null without a delegate or a current window. Callers take that as nothing selected or
    // nothing known, so most actions on a tile then do nothing.
    MainWindowController* controller = m_delegate ? m_delegate->current() : nullptr;
    return controller ? AppDelegate::workspaceOf(*controller) : nullptr;
}

// ---- starting

bool SessionActions::readyToStart(const char* operation)
{
    // Both are required together, because startSession and startRemoteSession use the two pointers
    // without another test.
    if (m_delegate && m_delegate->sessionRegistry() && m_delegate->attachManager())
        return true;
    // The launch has not made the registry yet: nothing may be created.
    qCCritical(lcApp).noquote() << operation << "vor dem Start der Registry, ignoriert";
    beep();
    return false;
}

QString SessionActions::startSession(const std::optional<Group>& group, const QString& cwd, bool select,
                                     const std::optional<QString>& initialPrompt, const std::optional<QString>& key,
                                     const std::optional<LocalModelRef>& piModel,
                                     const std::optional<QString>& conversationId)
{
    const QString sessionKey = key.value_or(newKey());
    // The key comes back even when the start is refused, so a returned key alone does not show
    // that a session was made.
    if (!readyToStart("startSession"))
        return sessionKey;
    SessionRegistry* registry = m_delegate->sessionRegistry();
    AttachManager* attach = m_delegate->attachManager();
    GroupStore& store = m_delegate->store();
    // "~/" expanded, a typed "proj/../x": the session, its group and the
    // folder's use count all take the folder in its one form.
    const QString folder = normalizedFolder(cwd);
    // A group passed in wins, even if its own folder is another one. Otherwise the folder's local
    // group is used, and only when there is none is a new one made and stored.
    std::optional<Group> target = group ? group : store.localGroupForFolder(folder);
    if (!target) {
        target = store.makeGroup(folder);
        store.add(*target);
    }
    // Done before registry->add, so that whoever handles the registry's change report already
    // finds the session in its group.
    store.assignSession(sessionKey, target->id);
    m_delegate->services().newSession->recordUse(folder);

    Session session;
    session.id = sessionKey;
    session.cwd = folder;
    session.startedAt = nowMilliseconds();
    // The tile's key and its conversation are two ids. They differ when a conversationId is passed
    // in; otherwise the key serves as both.
    session.sessionId = conversationId.value_or(sessionKey);
    session.name = QString();
    if (piModel)
        session.model = piModel->id();
    // Filed under the key before the selection or the start below, so the prompt is there by the
    // time the agent needs it.
    if (initialPrompt)
        attach->initialPrompts.insert(sessionKey, *initialPrompt);
    // Only a Claude session without a given conversation is announced as new. One that continues a
    // conversation brings an id that exists already.
    if (!conversationId && session.kind() == Session::Kind::claude)
        registry->expectNewConversation(session.sessionId);
    // The registry's change report reaches every workspace before the
    // selection below looks for the key.
    registry->add(session);
    Feedback::play(Feedback::Sound::open);
    // Without a selection no workspace is asked to show the tile, so the agent is started here
    // directly.
    if (select)
        selectNew(sessionKey);
    else
        attach->startAgentSession(session, false);
    return sessionKey;
}

Result<QString> SessionActions::startRemoteSession(const QString& rawHost, const std::optional<QString>& tmuxSession,
                                                   bool select)
{
    // The host goes to ssh as an argument: one it could read as an option
    // must never reach the stores, the recent hosts or the process.
    const std::expected<QString, QString> checked = checkedRemoteHost(rawHost);
    if (!checked)
        return failure(checked.error().toStdString());
    const QString& host = *checked;
    const QString key = QStringLiteral("ssh-") + newKey();
    if (!readyToStart("startRemoteSession"))
        return key;
    SessionRegistry* registry = m_delegate->sessionRegistry();
    AttachManager* attach = m_delegate->attachManager();
    GroupStore& store = m_delegate->store();
    // Remote sessions are grouped by host, not by folder: the first one to a host makes the group,
    // and later ones join it while it is stored.
    std::optional<Group> group = store.groupForHost(host);
    if (!group) {
        group = store.makeRemoteGroup(host);
        store.add(*group);
    }
    store.assignSession(key, group->id);
    rememberRemoteHost(host);

    Session session;
    session.id = key;
    // The folder comes from the host's group. It lies on the other machine, so it is neither
    // normalised here nor counted as used.
    session.cwd = group->cwd;
    session.startedAt = nowMilliseconds();
    session.sessionId = key;
    session.host = host;
    session.tmuxSession = tmuxSession;
    // The order is that of startSession: group first, then the registry, and last the selection,
    // which needs the workspaces to know the key.
    registry->add(session);
    if (select)
        selectNew(key);
    else
        attach->startAgentSession(session, false);
    return key;
}

void SessionActions::selectNew(const QString& key)
{
    WorkspaceView* workspace = currentWorkspace();
    // Without a workspace the session stays registered and grouped; it is just not selected.
    if (!workspace)
        return;
    // Into an empty workspace the new tile comes alone; otherwise it joins
    // the tiles shown and takes the focus.
    workspace->select({key}, !workspace->selected.isEmpty(), true);
}

void SessionActions::newShell(const QString& folder)
{
    // No group is passed, so startSession finds or makes the one that belongs to the folder.
    startSession(std::nullopt, folder, true, std::nullopt, QStringLiteral("shell-") + newKey());
}

void SessionActions::newTerminalInGroup(const QString& groupId)
{
    if (!m_delegate)
        return;
    const std::optional<Group> group = m_delegate->store().groupWithId(groupId);
    if (!group)
        return;
    // For a group on the host "build" the palette opens with "@build:" and no shell is started on
    // this machine.
    if (group->host) {
        showPalette(u'@' + *group->host + u':');
        return;
    }
    startSession(group, group->cwd, true, std::nullopt, QStringLiteral("shell-") + newKey());
}

void SessionActions::showNewSession(const std::optional<QString>& groupId)
{
    if (!m_delegate)
        return;
    // An id that no longer names a group is treated like no id at all: the full sheet opens.
    if (const std::optional<Group> group = groupId ? m_delegate->store().groupWithId(*groupId) : std::nullopt) {
        if (group->host)
            showPalette(u'@' + *group->host + u':');
        else
            pickAgentAndStart(group, group->cwd);
        return;
    }
    NewSessionServices& services = *m_delegate->services().newSession;
    services.pruneMissing();
    FolderIndex& index = services.folderIndex();
    QList<QPair<QString, QString>> context;
    if (const std::optional<QString> clipboard = FolderIndex::folderFromPasteboard())
        context.append({*clipboard, localized("Zwischenablage")});
    auto* model = new NewSessionModel(m_delegate->store().groups(), presentCounts(),
                                      m_delegate->services().extensions->newSessionCandidates(),
                                      Settings::startFolder(), QDir::homePath(), index, context);
    model->beep = beep;
    model->search();
    model->loadFinderFolder();
    QPointer<NewSessionModel> weak(model);
    // The sheet can be used while the scan runs. Its result leads to a new search only while the
    // first row is selected; once the user has moved to another row, the list must not change
    // under the selection.
    index.startScan(scanRoots(index), [weak] {
        if (weak && weak->selected() == 0)
            weak->search();
    });
    QPointer<AppDelegate> self = m_delegate;
    model->onStart = [self](const QString& folder, const std::optional<Group>& group) {
        if (self)
            self->sessionActions().startFromNewSessionSheet(group, folder);
    };
    NewSessionView::present(m_delegate->sheets(), model, [self] {
        if (self)
            self->menuCommands().menuSettings();
    });
}

void SessionActions::showQuickStart()
{
    if (!m_delegate->sessionRegistry()) {
        beep();
        return;
    }
    LocalModelServices& localModels = *m_delegate->services().localModels;
    const std::optional<LocalModelRef> configured = localModels.quickStartModel();
    QuickStartModel::Ask ask;
    // Without a configured model `ask` stays empty and the name passed below is empty too, so the
    // two agree. The delegate is checked at every question, and once it is gone the caller gets a
    // failed future it can handle like any other failure.
    if (configured) {
        QPointer<AppDelegate> owner = m_delegate;
        ask = [owner](const QString& system, const QString& user) {
            if (!owner)
                return QtFuture::makeExceptionalFuture<QString>(LocalModelFailure(localized("kein lokales Modell")));
            return owner->services().localModels->askQuickStart(system, user, QuickStartModel::replySchema());
        };
    }
    auto* model = new QuickStartModel(quickStartCandidates(),
                                      configured ? std::optional(configured->name) : std::nullopt, std::move(ask));
    model->beep = beep;
    QPointer<AppDelegate> self = m_delegate;
    model->stripsReference = [self] { return !self || self->services().localModels->quickStartStripsReference(); };
    localModels.prewarmQuickStart();
    FolderIndex& index = m_delegate->services().newSession->folderIndex();
    QPointer<QuickStartModel> weak(model);
    // The overlay opens with the candidates known now. When the scan reports, the whole list is
    // built again from the stores and the index, so groups and sessions changed in the meantime
    // are taken in as well.
    index.startScan(scanRoots(index), [self, weak] {
        if (self && weak)
            weak->setCandidates(self->sessionActions().quickStartCandidates());
    });
    model->onClose = [self] {
        if (self)
            self->sheets().dismiss();
    };
    model->onStart = [self](const QuickStartCandidate& candidate, const QString& prompt) {
        if (self)
            self->sessionActions().startQuickStartSession(candidate, prompt);
    };
    QuickStartView::present(m_delegate->sheets(), model);
}

QList<QuickStartCandidate> SessionActions::quickStartCandidates() const
{
    // A missing registry only empties the two session lists; the groups and the folder index still
    // give candidates.
    const SessionRegistry* registry = m_delegate->sessionRegistry();
    return QuickStartModel::buildCandidates(
        m_delegate->store().groups(), registry ? registry->sessions() : QList<Session>{},
        registry ? registry->closed() : QList<ClosedSession>{}, m_delegate->services().newSession->folderIndex(),
        [](const QString& path) { return QFileInfo(path).isDir(); });
}

void SessionActions::startQuickStartSession(const QuickStartCandidate& candidate, const QString& prompt)
{
    if (!m_delegate)
        return;
    // Closing the overlay ends the model that called us, and the candidate
    // and prompt with it.
    const QString folder = candidate.path;
    const std::optional<QString> groupId = candidate.groupId;
    // An empty prompt becomes no prompt, as startSession would otherwise file an empty text as the
    // session's first input.
    const std::optional<QString> firstPrompt = prompt.isEmpty() ? std::nullopt : std::optional(prompt);
    m_delegate->sheets().dismiss();
    // Looked up only now, by id: if the group has been removed meanwhile, the start goes on
    // without it and startSession chooses by folder.
    const std::optional<Group> group = groupId ? m_delegate->store().groupWithId(*groupId) : std::nullopt;
    pickAgentAndStart(group, folder, firstPrompt);
}

QHash<QString, int> SessionActions::presentCounts() const
{
    // Counts the keys of each group that the current workspace knows. A group with three keys, two
    // of them known, gets 2; without a workspace every group gets 0, but still has its entry.
    QHash<QString, int> counts;
    const WorkspaceView* workspace = currentWorkspace();
    for (const Group& group : m_delegate->store().groups()) {
        int present = 0;
        for (const QString& key : group.sessionIds)
            present += workspace && workspace->sessions.contains(key) ? 1 : 0;
        counts.insert(group.id, present);
    }
    return counts;
}

QStringList SessionActions::scanRoots(const FolderIndex& index) const
{
    // "/home/me/proj" gives "/home/me". "/srv" has its only slash at 0 and a name without a slash
    // gives -1; both end at "/", so the result is never empty.
    const auto parentOf = [](const QString& path) {
        const qsizetype slash = path.lastIndexOf(u'/');
        return slash <= 0 ? QStringLiteral("/") : path.left(slash);
    };
    // The start folder is scanned itself, while groups and used folders add their parents, so that
    // the folders beside them are found too. Two groups below one parent add it twice. Remote
    // groups are left out, as their paths belong to another machine.
    QStringList roots{Settings::startFolder()};
    for (const Group& group : m_delegate->store().groups())
        if (group.isLocal() && !group.cwd.isEmpty())
            roots.append(parentOf(group.cwd));
    for (auto it = index.uses().cbegin(); it != index.uses().cend(); ++it)
        roots.append(parentOf(it.key()));
    return roots;
}

void SessionActions::startFromNewSessionSheet(std::optional<Group> group, QString folder)
{
    if (!m_delegate)
        return;
    // Tested before the sheet is dismissed: after the beep it stays open and the user's input is
    // kept.
    if (!m_delegate->sessionRegistry()) {
        beep();
        return;
    }
    // Closing the sheet ends the closure that called us; the arguments are
    // our own copies.
    m_delegate->sheets().dismiss();
    // A remote group's folder lies on its host: as in the tree, its host's
    // sessions are offered instead of a local agent in a folder that is
    // not here.
    if (group && group->host) {
        showPalette(u'@' + *group->host + u':');
        return;
    }
    pickAgentAndStart(group, folder);
}

void SessionActions::pickAgentAndStart(const std::optional<Group>& group, const QString& folder,
                                       const std::optional<QString>& prompt)
{
    if (!readyToStart("pickAgentAndStart"))
        return;
    const QString home = QDir::homePath();
    const bool hasPi = PiLaunch::findPiExecutable(m_delegate->sessionRegistry()->cli().environment(), home).has_value();
    // Pi's model is looked up only if its executable is found. When either is missing there is
    // nothing to choose, and the session starts as Claude without the picker.
    const PiModelChoice model =
        hasPi ? m_delegate->services().localModels->piSessionModel() : PiModelChoice::noModel();
    if (model.kind == PiModelChoice::Kind::noModel) {
        startSession(group, folder, true, prompt);
        return;
    }
    // A choice without a model leaves Pi on its own default. The row first says just that, and
    // namePisDefault puts in the name once it is known; the session itself is started with no
    // model set.
    const QString piDetail = model.model ? model.model->name : localized("Standard von Pi");
    const QList<AgentPickModel::Option> options = AgentPickModel::orderAgentOptions(
        {{AgentKind::claude, Settings::claudeSummary()}, {AgentKind::pi, piDetail}},
        Settings::quickStartUsesPi() ? AgentKind::pi : AgentKind::claude);
    auto* picker = new AgentPickModel(folder, options);
    picker->beep = beep;
    // The first row is the likeliest pick, so the model is warmed up only when Pi stands there.
    if (options.first().kind == AgentKind::pi)
        m_delegate->services().localModels->prewarmPiSession();
    QPointer<AppDelegate> self = m_delegate;
    // The closure holds copies, so the start uses the group, folder, prompt and model the sheet
    // was opened with, even if the settings change while it is open.
    picker->onPick = [self, group, folder, prompt, model](AgentKind kind) {
        if (self)
            self->sessionActions().startPickedAgent(kind, group, folder, prompt, model);
    };
    AgentPickView::present(m_delegate->sheets(), picker);
    if (!model.model)
        namePisDefault(picker, home);
}


void SessionActions::startPickedAgent(AgentKind kind, std::optional<Group> group, QString folder,
                                      std::optional<QString> prompt, PiModelChoice model)
{
    if (!m_delegate)
        return;
    // Closing the sheet ends the picker and the closure that called us, which
    // holds what the arguments were taken from: they are our own copies.
    m_delegate->sheets().dismiss();
    // Remembered only after a real pick; a start that skipped the picker leaves the last choice as
    // it was.
    Settings::setLastAgent(kind);
    if (kind == AgentKind::pi)
        startSession(group, folder, true, prompt, QStringLiteral("pi-") + newKey(), model.model);
    else
        startSession(group, folder, true, prompt);
}

// ---- the questions

ConfirmView::Question SessionActions::closeSessionQuestion(const Session& session)
{
    ConfirmView::Question question;
    question.title = localized("„%1“ beenden und entfernen?").arg(session.title());
    // The resume command takes the conversation's id, not the tile's key, because the two differ
    // in a session started from an existing conversation.
    question.info = session.id.startsWith(u"shell-")
                        ? localized("Die Shell und alles, was darin läuft, wird beendet.")
                        : localized("Claude wird beendet und die Kachel entfernt. Die Konversation bleibt erhalten: "
                                    "claude --resume %1")
                              .arg(session.sessionId);
    question.button = localized("Entfernen");
    question.destructive = true;
    // The same setting that confirmCloseSession tests, so the sheet and the test before it speak
    // of one question.
    question.ask = Settings::Ask::closeSession;
    return question;
}

ConfirmView::Question SessionActions::closeGroupQuestion(const Group& group, qsizetype count)
{
    ConfirmView::Question question;
    // The count is filled in before the name, so a group whose name contains "%n" keeps it
    // unchanged.
    question.title = localizedCount(QT_TR_N_NOOP("Gruppe „%1“ mit %n Sessions schließen?"), count).arg(group.name);
    question.info =
        localized("Claude wird in allen Sessions beendet und die Gruppe entfernt. Die Konversationen bleiben erhalten.");
    question.button = localized("Schließen");
    question.destructive = true;
    question.ask = Settings::Ask::closeGroup;
    return question;
}

ConfirmView::Question SessionActions::stopSessionQuestion(const Session& session)
{
    ConfirmView::Question question;
    question.title = localized("Session „%1“ stoppen?").arg(session.title());
    question.info = localized("Claude wird beendet, die Kachel bleibt. Ein Klick setzt die Konversation fort.");
    question.button = localized("Stoppen");
    question.destructive = true;
    question.ask = Settings::Ask::stopSession;
    return question;
}

void SessionActions::ask(const ConfirmView::Question& question, std::function<void()> action)
{
    // Without a delegate there is nobody to ask, and the action is dropped, not run unconfirmed.
    if (m_delegate)
        m_delegate->sheets().confirm(question.title, question.info, question.button, question.destructive,
                                     question.infoOnly, question.ask, std::move(action));
}

// ---- stopping and closing

void SessionActions::confirmCloseSession(const QString& key, bool force)
{
    // The key is looked up in the current window's workspace. One it does not know is ignored,
    // even with `force`.
    const WorkspaceView* workspace = currentWorkspace();
    const std::optional<Session> session = workspace ? workspace->session(key) : std::nullopt;
    if (!session)
        return;
    // A remote tile ends only its ssh connection: nothing to lose on the host.
    if (force || session->host || !Settings::shouldAsk(Settings::Ask::closeSession)) {
        closeSession(key);
        return;
    }
    QPointer<AppDelegate> self = m_delegate;
    ask(closeSessionQuestion(*session), [self, key] {
        if (self)
            self->sessionActions().closeSession(key);
    });
}

void SessionActions::closeSession(const QString& key)
{
    if (!m_delegate)
        return;
    Feedback::play(Feedback::Sound::close);
    // The terminal ends first and the registry entry goes last, so its change report finds the
    // terminal closed and the key gone from its group.
    if (AttachManager* attach = m_delegate->attachManager())
        attach->close(key, true);
    m_delegate->store().removeSession(key);
    if (SessionRegistry* registry = m_delegate->sessionRegistry())
        registry->remove({key});
}

void SessionActions::confirmCloseGroup(const QString& groupId, bool force)
{
    const WorkspaceView* workspace = currentWorkspace();
    const std::optional<Group> group = m_delegate ? m_delegate->store().groupWithId(groupId) : std::nullopt;
    if (!workspace || !group)
        return;
    // Only keys the workspace still knows count. A group with four keys, three of them known, asks
    // about three sessions, and with none known it counts as empty.
    QList<Session> sessions;
    for (const QString& key : group->sessionIds) {
        if (const std::optional<Session> session = workspace->session(key))
            sessions.append(*session);
    }
    // An empty group has nothing to lose and goes without a question. No session leaves the
    // registry here, so the windows are refreshed by hand.
    if (sessions.isEmpty()) {
        m_delegate->store().removeGroup(groupId);
        m_delegate->refreshWindows();
        return;
    }
    if (force || !Settings::shouldAsk(Settings::Ask::closeGroup)) {
        closeGroup(groupId, sessions);
        return;
    }
    QPointer<AppDelegate> self = m_delegate;
    // The closure carries the very list the title counted, so the sessions that end are the ones
    // the user was asked about.
    ask(closeGroupQuestion(*group, sessions.size()), [self, groupId, sessions] {
        if (self)
            self->sessionActions().closeGroup(groupId, sessions);
    });
}

void SessionActions::closeGroup(const QString& groupId, const QList<Session>& sessions)
{
    if (!m_delegate)
        return;
    Feedback::play(Feedback::Sound::close);
    AttachManager* attach = m_delegate->attachManager();
    QSet<QString> keys;
    for (const Session& session : sessions) {
        if (attach)
            attach->close(session.id, true);
        keys.insert(session.id);
    }
    // The group goes before the sessions leave the registry, so the one report that follows shows
    // both changes. Without a registry no report comes, and the windows are refreshed directly.
    m_delegate->store().removeGroup(groupId);
    // One removal: one save, one change report for the whole group.
    if (SessionRegistry* registry = m_delegate->sessionRegistry())
        registry->remove(keys);
    else
        m_delegate->refreshWindows();
}

void SessionActions::confirmStopSession(const Session& session)
{
    AttachManager* attach = m_delegate ? m_delegate->attachManager() : nullptr;
    // A session without a terminal has no process to stop, so it gets the beep and no question.
    if (!attach || !attach->terminal(session.id)) {
        beep();
        return;
    }
    const QString key = session.id;
    QPointer<AppDelegate> self = m_delegate;
    // Used both with and without the question. The attach manager is fetched again because the
    // answer may come much later. Store and registry are not touched, which is why the tile stays.
    auto stop = [self, key] {
        if (self && self->attachManager())
            self->attachManager()->stop(key);
    };
    if (Settings::shouldAsk(Settings::Ask::stopSession))
        ask(stopSessionQuestion(session), std::move(stop));
    else
        stop();
}

void SessionActions::sessionEnded(const QString& key)
{
    if (!m_delegate)
        return;
    const WorkspaceView* workspace = currentWorkspace();
    // A shell that has ended has nothing left to lose, so its tile is closed with `force` and no
    // question, whatever the setting below says.
    if (workspace && workspace->sessions.contains(key) && key.startsWith(u"shell-")) {
        confirmCloseSession(key, true);
        return;
    }
    if (!Settings::closeTileOnExit())
        return;
    // The tile can be selected in several windows, so each one is gone through. Only the selection
    // changes; the session stays in the registry and in its group.
    for (MainWindowController* controller : m_delegate->windows()) {
        WorkspaceView& each = *AppDelegate::workspaceOf(*controller);
        if (each.selected.contains(key))
            each.select({key}, true, false);
    }
    m_delegate->refreshState();
}

// ---- the sheets

void SessionActions::renameSession(const QString& key)
{
    const WorkspaceView* workspace = currentWorkspace();
    const std::optional<Session> session = workspace ? workspace->session(key) : std::nullopt;
    if (!session)
        return;
    QPointer<AppDelegate> self = m_delegate;
    // The sheet gets the session as it is now, but saving passes only the key and the new name, so
    // changes made to the session meanwhile are kept.
    RenameSessionView::present(m_delegate->sheets(), *session, [self, key](const QString& name) {
        if (self && self->sessionRegistry())
            self->sessionRegistry()->rename(key, name);
    });
}

void SessionActions::showEditGroup(const QString& groupId)
{
    if (!m_delegate)
        return;
    QPointer<AppDelegate> self = m_delegate;
    // The sheet hands back the edited group, and `update` is the store method for one that exists
    // already.
    EditGroupView::presentExisting(m_delegate->sheets(), m_delegate->store(), groupId, [self](const Group& group) {
        if (self)
            self->sessionActions().saveGroupSheet(group, &GroupStore::update);
    });
}

// `operation` is a pointer to a GroupStore method that takes a group, so one path serves different
// ways of storing and ends in the same refresh.
void SessionActions::saveGroupSheet(const Group& group, StoreOperation operation)
{
    if (!m_delegate)
        return;
    // A group removed while its sheet was open is not brought back; the
    // windows are refreshed all the same.
    (m_delegate->store().*operation)(group);
    m_delegate->refreshWindows();
}

}  // namespace quenmar
