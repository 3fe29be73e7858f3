// The session and group commands of the dispatcher.
#include "control/ControlDispatcher.h"

#include "control/TargetResolution.h"
#include "model/GroupStore.h"
#include "sessions/AttachManager.h"
#include "sessions/PiLaunch.h"
#include "sessions/ResumeObstacle.h"
#include "sessions/SessionRegistry.h"

#include <QDir>
#include <QUuid>

namespace quenmar {

namespace {

QString lowerUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

}  // namespace

// Needs neither a main window nor a permission check. The folder is resolved first, so a bad one
// fails before the store is touched.
ControlResult<QString> ControlDispatcher::newGroup(const ControlCommand::NewGroup& command, const Turn& turn)
{
    const auto folder = controlFolder(QString::fromStdString(command.dir), turn.cwd);
    if (!folder)
        return std::unexpected(folder.error());
    // This is a local copy: colour and favourite have to be set before add() hands it to the
    // store, and the windows are refreshed only after that, so that they can find it there.
    Group group = m_store.makeGroup(*folder, optionalText(command.name));
    if (command.color)
        group.color = QString::fromStdString(*command.color);
    // A group made on purpose stays in the tree while it has no sessions.
    group.favorite = true;
    m_store.add(group);
    m_host.refreshWindows();
    return group.id;
}

// Success can carry an empty optional in two cases: the request did not ask for Pi, or it did and
// the chosen model is Pi's own default. Callers that need to tell them apart look at command.pi,
// as newSession does for the key.
ControlResult<std::optional<LocalModelRef>> ControlDispatcher::piModelFor(const ControlCommand::NewSession& command) const
{
    if (!command.pi)
        return std::optional<LocalModelRef>();
    const PiModelChoice choice = m_host.piSessionModel();
    // The executable is looked for only once a model choice exists; both causes share one message,
    // which therefore names both needs.
    if (choice.kind == PiModelChoice::Kind::noModel ||
        !PiLaunch::findPiExecutable(m_registry->cli().environment(), QDir::homePath()))
        return controlFailure(
            "--pi braucht pi und ein Modell unter Einstellungen › Modelle für Funktionen › Pi-Sessions");
    // Pi's own default model: Pi starts without a provider of ours.
    return choice.model;
}

// Everything that can be refused is checked before the host starts anything, so a failed request
// leaves no half-made session. The reply is the new session's key.
ControlResult<QString> ControlDispatcher::newSession(const ControlCommand::NewSession& command, const Turn& turn)
{
    const std::optional<QString> name = optionalText(command.name);
    std::optional<QString> key;
    // A remote session reads only host, tmux and detached here; the folder, group, resume and Pi
    // handling below belongs to local ones.
    if (command.host) {
        const auto started =
            m_host.startRemoteSession(QString::fromStdString(*command.host), optionalText(command.tmux), !command.detached);
        if (!started)
            return started;
        key = *started;
    } else {
        if (command.resume) {
            const QString id = QString::fromStdString(*command.resume);
            // The obstacle is a ready message for the user; checking it here means the host is not
            // asked to start a session that cannot be resumed.
            if (auto obstacle = resumeObstacle(id, m_registry->sessions(), m_registry->cli().configDirectory()))
                return controlFailure(obstacle->toStdString());
        }
        // Two layers: the outer result says whether Pi can run, the inner optional holds the
        // model. Only the outer one is checked here, and the inner is handed to startSession as it
        // is.
        const auto piModel = piModelFor(command);
        if (!piModel)
            return std::unexpected(piModel.error());

        std::optional<Group> group;
        if (command.target) {
            // The third argument picks the group overload, and false skips its membership test: a
            // session may start a new one in a group it does not belong to, even while the setting
            // forbids steering others.
            auto named = checkControlPermission(turn.scope, optionalText(command.target), false);
            if (!named)
                return std::unexpected(named.error());
            group = *named;
        }
        // Points into turn.scope, which outlives this call. It stays null when there is no caller
        // or the caller is not among the scope's sessions, and the client's working directory
        // decides then.
        const Session* callerSession = nullptr;
        for (const Session& session : turn.scope.sessions)
            if (turn.caller && session.id == *turn.caller)
                callerSession = &session;
        QString folder;
        // The first source that exists wins: the given folder, the named group's, the caller's,
        // the client's working directory. A given folder does not undo a named group: with both,
        // the session joins that group but runs in the given folder. With a folder alone, group
        // stays empty even for a known caller, and the host picks one.
        if (command.dir) {
            const auto chosen = controlFolder(QString::fromStdString(*command.dir), turn.cwd);
            if (!chosen)
                return std::unexpected(chosen.error());
            folder = *chosen;
        } else if (group) {
            folder = group->cwd;
        } else if (callerSession) {
            folder = callerSession->cwd;
            group = m_store.groupContaining(callerSession->id);
        } else {
            // The working directory is passed as the word too, so it goes through the same checks
            // as a typed folder.
            const auto own = controlFolder(turn.cwd, turn.cwd);
            if (!own)
                return std::unexpected(own.error());
            folder = *own;
        }

        // A resumed session keeps its id as key; without resume or Pi the key stays empty and the
        // choice is the host's. Pi comes last and replaces either with a fresh key of 39
        // characters, "pi-" and a 36-character UUID. Cut to 8 characters, as listings show keys,
        // that leaves "pi-" and five digits of the UUID.
        std::optional<QString> newKey = optionalText(command.resume);
        if (command.pi)
            newKey = QStringLiteral("pi-") + lowerUuid();
        const auto started =
            m_host.startSession(group, folder, !command.detached, optionalText(command.prompt), newKey, *piModel);
        if (!started)
            return started;
        key = *started;
    }
    // The name can only be set now, since the key is known only after the start; this serves local
    // and remote sessions alike.
    if (name)
        m_registry->rename(*key, *name);
    return *key;
}

// Uses the plain resolvers instead of checkControlPermission, so the setting about steering other
// sessions does not limit what may be shown.
ControlResult<QString> ControlDispatcher::select(const ControlCommand::Select& command, const Turn& turn)
{
    if (auto window = needWindow(); !window)
        return std::unexpected(window.error());
    const ControlScope& scope = turn.scope;
    const std::optional<QString> word = optionalText(command.target);
    const auto session = resolveSessionTarget(word, scope.sessions, scope.caller, scope.focused);
    if (!word) {
        if (!session)
            return std::unexpected(session.error());
        m_host.select({session->id}, command.add, true);
        return QString();
    }
    // Resolved even when a session already matched, since a word that fits both must be refused
    // instead of silently picking one.
    const auto group = resolveGroupTarget(word, scope.groups, scope.sessions, scope.caller, scope.focused);
    if (session && group)
        return controlFailure("„" + *command.target + "“ passt auf eine Session und eine Gruppe, bitte Key oder Id angeben");
    // At most one of the two is set from here on. When neither matched, the session's error is the
    // one reported.
    if (group)
        m_host.select(group->sessionIds, command.add, true);
    else if (session)
        m_host.select({session->id}, command.add, true);
    else
        return std::unexpected(session.error());
    return QString();
}

ControlResult<QString> ControlDispatcher::layout(const ControlCommand::Layout& command)
{
    if (auto window = needWindow(); !window)
        return std::unexpected(window.error());
    m_host.setMode(command.mode);
    return QString();
}

ControlResult<QString> ControlDispatcher::zoom(const ControlCommand::Zoom& command, const Turn& turn)
{
    if (auto window = needWindow(); !window)
        return std::unexpected(window.error());
    // Without a target the tile that already has the focus is zoomed.
    if (command.target) {
        const auto session = checkControlPermission(turn.scope, optionalText(command.target));
        if (!session)
            return std::unexpected(session.error());
        // select() toggles here, so calling it for a key that is already selected would take the
        // tile away instead of showing it. The tile has to be in the workspace before it gets the
        // focus.
        if (!m_host.selected().contains(session->id))
            m_host.select({session->id}, true, true);
        m_host.focus(session->id, true);
    }
    // Asked after the focus call, so it covers both ways in: toggleZoom() acts on the focused tile
    // and needs one.
    if (!m_host.focused())
        return controlFailure("keine Kachel fokussiert");
    m_host.toggleZoom();
    return QString();
}

ControlResult<QString> ControlDispatcher::rename(const ControlCommand::Rename& command, const Turn& turn)
{
    const auto session = checkControlPermission(turn.scope, optionalText(command.target));
    if (!session)
        return std::unexpected(session.error());
    m_registry->rename(session->id, QString::fromStdString(command.name));
    return QString();
}

ControlResult<QString> ControlDispatcher::move(const ControlCommand::Move& command, const Turn& turn)
{
    const auto session = checkControlPermission(turn.scope, optionalText(command.target));
    if (!session)
        return std::unexpected(session.error());
    // The target group is checked as strictly as the session. With the setting off, a caller in
    // group A can bring a session into A, but cannot push its own session into a group B that does
    // not list it.
    const auto group = checkControlPermission(turn.scope, QString::fromStdString(command.group), true);
    if (!group)
        return std::unexpected(group.error());
    // The windows are refreshed only when the store reports a move; otherwise the command still
    // succeeds.
    if (m_store.moveSessions({session->id}, group->id))
        m_host.refreshWindows();
    return QString();
}

ControlResult<QString> ControlDispatcher::setGroup(const ControlCommand::SetGroup& command, const Turn& turn)
{
    // Not const on purpose: this copy from the scope is edited below, and fields the command
    // leaves out keep the value they had when the scope was taken.
    auto group = checkControlPermission(turn.scope, optionalText(command.target), true);
    if (!group)
        return std::unexpected(group.error());
    if (command.name)
        group->name = QString::fromStdString(*command.name);
    if (command.color)
        group->color = QString::fromStdString(*command.color);
    if (command.favorite)
        group->favorite = *command.favorite;
    m_store.update(*group);
    m_host.refreshWindows();
    return QString();
}

ControlResult<QString> ControlDispatcher::stop(const ControlCommand::Stop& command, const Turn& turn)
{
    const auto session = checkControlPermission(turn.scope, optionalText(command.target));
    if (!session)
        return std::unexpected(session.error());
    // A session without a terminal is an error here, so the client can tell "stopped now" from
    // "was not running".
    if (!m_attach->terminal(session->id))
        return controlFailure(("„" + session->title() + "“ läuft nicht").toStdString());
    m_attach->stop(session->id);
    return QString();
}

ControlResult<QString> ControlDispatcher::resume(const ControlCommand::Resume& command, const Turn& turn)
{
    const auto session = checkControlPermission(turn.scope, optionalText(command.target));
    if (!session)
        return std::unexpected(session.error());
    m_attach->startAgentSession(*session, false);
    return QString();
}

ControlResult<QString> ControlDispatcher::killSession(const ControlCommand::KillSession& command, const Turn& turn)
{
    const auto session = checkControlPermission(turn.scope, optionalText(command.target));
    if (!session)
        return std::unexpected(session.error());
    // The second argument is the host's force flag. If the host still refuses, its message becomes
    // the reply.
    if (auto closed = m_host.confirmCloseSession(session->id, true); !closed)
        return std::unexpected(closed.error());
    return QString();
}

ControlResult<QString> ControlDispatcher::killGroup(const ControlCommand::KillGroup& command, const Turn& turn)
{
    const auto group = checkControlPermission(turn.scope, optionalText(command.target), true);
    if (!group)
        return std::unexpected(group.error());
    // With the setting off, only a group that lists the caller gets this far, so the caller's own
    // session is then among the group's sessions.
    if (auto closed = m_host.confirmCloseGroup(group->id, true); !closed)
        return std::unexpected(closed.error());
    return QString();
}

}  // namespace quenmar
