/*
 * Answers control requests: answer() replaces the request's caller with the session found from the
 * peer process, then answerControl() parses the arguments, passes the command to its handler and
 * replies with the text or the error. A Turn carries what handlers need for one request, among it
 * the caller, the scope and the reply. A handler returns its text, or clears turn.reply when it
 * has arranged to answer by itself. Returned text is sent as a success only after a check for
 * saves that failed in the meantime.
 */
#include "control/ControlDispatcher.h"

#include "control/CallerSession.h"
#include "control/ControlListing.h"
#include "core/ControlParser.h"
#include "core/HelpText.h"
#include "model/GroupStore.h"
#include "model/Settings.h"
#include "model/SSHConfig.h"
#include "platform/WaitingPools.h"
#include "sessions/AttachManager.h"
#include "sessions/SessionRegistry.h"

#include <QDir>
#include <QSet>

#include <exception>
#include <new>
#include <string>
#include <memory>

namespace quenmar {

namespace {

// Hands on the first response only; every later one is dropped, so no
// request is ever answered twice.
ControlDispatcher::Reply once(ControlDispatcher::Reply reply)
{
    // The returned function may be copied, into a Turn or a pool task for instance. The copies
    // share this one slot, so the first call through any of them uses it up for the others.
    auto pending = std::make_shared<ControlDispatcher::Reply>(std::move(reply));
    return [pending](const ControlResponse& response) {
        // The slot is emptied before the call, so a reply that leads back here finds nothing left
        // to call.
        if (*pending)
            std::exchange(*pending, nullptr)(response);
    };
}

}  // namespace

ControlDispatcher::ControlDispatcher(GroupStore& store, ControlHost& host, const Clock& clock)
    : m_store(store), m_host(host), m_clock(clock)
{
    m_sendTimer.setInterval(10);
    QObject::connect(&m_sendTimer, &QTimer::timeout, [this] { finishDueSends(); });
}

ControlDispatcher::~ControlDispatcher()
{
    m_sendTimer.stop();
    // The wait is cut short: the Return still goes, then the client learns
    // that the application is leaving.
    for (WaitingSend& waiting : std::exchange(m_waiting, {})) {
        // The list was swapped out before the loop, so anything these calls do to m_waiting cannot
        // disturb the iteration.
        sendEnter(waiting.key);
        waiting.reply(ControlResponse::quitting());
    }
}

void ControlDispatcher::setServices(SessionRegistry* registry, AttachManager* attach)
{
    // Until both pointers are set, answerControl() replies starting() to each request; the
    // handlers use them without a check of their own.
    m_registry = registry;
    m_attach = attach;
}

std::optional<QString> ControlDispatcher::resolveCaller(std::int32_t peerPid) const
{
    // When callerOf is set, its answer is final: an empty result does not fall back to the process
    // lookup.
    if (callerOf)
        return callerOf(peerPid);
    if (!m_attach)
        return std::nullopt;
    return resolveCallerSession(peerPid, m_attach->sessionKeysByPid());
}

void ControlDispatcher::answer(const ControlRequest& request, std::int32_t peerPid, Reply reply)
{
    ControlRequest trusted = request;
    const std::optional<QString> caller = resolveCaller(peerPid);
    // The caller is overwritten in both cases, so a value that came with the request is lost even
    // when the peer belongs to no session. answerControl() uses request.caller as it stands.
    trusted.caller = caller ? std::optional(caller->toStdString()) : std::nullopt;
    answerControl(trusted, std::move(reply));
}

void ControlDispatcher::answerControl(const ControlRequest& request, Reply reply)
{
    // Wrapped before anything can answer, so an exception thrown after a reply has gone out cannot
    // send a second one from the handlers below.
    reply = once(std::move(reply));
    if (!m_registry || !m_attach) {
        reply(ControlResponse::starting());
        return;
    }
    try {
        const auto command = parseControlCommand(request.argv);
        if (!command) {
            reply(ControlResponse::failure(command.error().message));
            return;
        }
        Turn turn{QString::fromStdString(request.cwd), optionalText(request.caller), {}, reply};
        // Filled in after the Turn is built because it reads turn.caller. The focused session is
        // included only while a main window exists.
        turn.scope = {m_registry->sessions(), m_store.groups(), turn.caller,
                      m_host.hasMainWindow() ? m_host.focused() : std::nullopt};
        // Taken before the command runs, so that only a change in the count matters: with 3
        // failures before and 3 after, an old failure does not spoil this answer; with 4 after,
        // the answer reports the save error if one still stands.
        const quint64 failedBefore = failedSaves();
        // If handle() raises this count, the command asked for a session save and the answer waits
        // for the newest request; otherwise it goes out at once.
        const quint64 requestsBefore = m_registry->saveRequests();
        const auto output = handle(*command, turn);
        if (!output) {
            reply(ControlResponse::failure(output.error().message));
            return;
        }
        // A cleared reply means the handler answers by itself, so the text it returned is not
        // sent.
        if (!turn.reply)
            return;
        // This may run after the dispatcher is gone. It then returns before touching any member,
        // and sends no answer.
        auto answerSaved = [this, alive = std::weak_ptr(m_alive), failedBefore, text = output->toStdString(), reply] {
            if (alive.expired())
                return;
            if (const auto unsaved = failedSaves() != failedBefore ? saveError() : std::nullopt)
                reply(ControlResponse::failure(unsavedMessage(*unsaved).toStdString()));
            else
                reply(ControlResponse::ok(text));
        };
        // A change of the session list is written on a pool thread: its answer
        // waits for the write, the main thread does not. A hook's report is
        // answered at once; it reaches the disk within a second.
        if (m_registry->saveRequests() != requestsBefore && !command->is<ControlCommand::Status>())
            m_registry->whenSaved(m_registry->saveRequests(), std::move(answerSaved));
        else
            answerSaved();
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught ahead of its base std::exception, whose branch would put together a
        // longer string while memory is short.
        reply(ControlResponse::failure("nicht genug Arbeitsspeicher für diesen Befehl"));
    } catch (const std::exception& error) {
        // The library's own words are English and say little to the user.
        reply(ControlResponse::failure(std::string("interner Fehler (") + error.what() + ")"));
    } catch (...) {
        reply(ControlResponse::failure("unbekannter Fehler"));
    }
}

quint64 ControlDispatcher::failedSaves() const
{
    // Both stores count in one sum, so a failure in either one shows as a change.
    return m_store.saveState().failures() + (m_registry ? m_registry->failedSaves() : 0);
}

std::optional<SaveError> ControlDispatcher::saveError() const
{
    // When both stores have an error, the registry's is the one reported.
    if (m_registry && m_registry->saveError())
        return m_registry->saveError();
    return m_store.saveState().error();
}

// The change holds in the application and is written again later; the
// caller must not take the answer for a saved change.
QString ControlDispatcher::unsavedMessage(const SaveError& error)
{
    return error.message() + QStringLiteral(". Die Änderung gilt, ist aber noch nicht gespeichert; Quenmar versucht es "
                                             "weiter.");
}

ControlResult<void> ControlDispatcher::needWindow() const
{
    if (!m_host.hasMainWindow())
        return controlFailure("kein Hauptfenster offen");
    return {};
}

ControlResult<QString> ControlDispatcher::handle(const ControlCommand& command, Turn& turn)
{
    using C = ControlCommand;
    // The lambda is compiled once for each payload type and picks its handler at compile time. A
    // type without a branch of its own still compiles and ends in the last one, which answers with
    // the help text.
    return std::visit(
        [&](const auto& payload) -> ControlResult<QString> {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, C::List>)
                return list(payload);
            else if constexpr (std::is_same_v<T, C::SshHosts>)
                return sshHosts(payload, turn);
            else if constexpr (std::is_same_v<T, C::NewGroup>)
                return newGroup(payload, turn);
            else if constexpr (std::is_same_v<T, C::NewSession>)
                return newSession(payload, turn);
            else if constexpr (std::is_same_v<T, C::Select>)
                return select(payload, turn);
            else if constexpr (std::is_same_v<T, C::Layout>)
                return layout(payload);
            else if constexpr (std::is_same_v<T, C::Zoom>)
                return zoom(payload, turn);
            else if constexpr (std::is_same_v<T, C::Rename>)
                return rename(payload, turn);
            else if constexpr (std::is_same_v<T, C::Move>)
                return move(payload, turn);
            else if constexpr (std::is_same_v<T, C::SetGroup>)
                return setGroup(payload, turn);
            else if constexpr (std::is_same_v<T, C::Stop>)
                return stop(payload, turn);
            else if constexpr (std::is_same_v<T, C::Resume>)
                return resume(payload, turn);
            else if constexpr (std::is_same_v<T, C::KillSession>)
                return killSession(payload, turn);
            else if constexpr (std::is_same_v<T, C::KillGroup>)
                return killGroup(payload, turn);
            else if constexpr (std::is_same_v<T, C::Send>)
                return send(payload, turn);
            else if constexpr (std::is_same_v<T, C::Capture>)
                return capture(payload, turn);
            else if constexpr (std::is_same_v<T, C::Status>)
                return status(payload, turn);
            else
                return QString::fromUtf8(helpText.data(), static_cast<qsizetype>(helpText.size()));
        },
        command.value);
}

ControlResult<QString> ControlDispatcher::list(const ControlCommand::List& command)
{
    if (auto window = needWindow(); !window)
        return std::unexpected(window.error());
    // Kept in a local because begin() and end() below must come from the same list.
    const QStringList terminals = m_attach->terminalKeys();
    const ControlListing listing{m_registry->sessions(),
                                 m_store.groups(),
                                 QSet<QString>(terminals.begin(), terminals.end()),
                                 m_attach->ended(),
                                 m_host.mode(),
                                 m_host.focused(),
                                 m_host.selected()};
    return command.json ? listing.json() : listing.text();
}

// The configuration and its includes are the user's files, on whatever
// disk they lie: read on the pool of those files, answered from there.
// While that pool is full of reads that hang, the answer says so at once.
ControlResult<QString> ControlDispatcher::sshHosts(const ControlCommand::SshHosts& command, Turn& turn)
{
    const QString config = sshConfigPath.isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh/config") : sshConfigPath;
    // The task gets copies of all it needs and does not hold the dispatcher, so a slow read may
    // outlast it. The recent hosts are fetched here, before the task starts.
    const bool started = startUserFileRead([json = command.json, config, recent = Settings::remoteRecent(),
                                            reply = turn.reply] {
        reply(ControlResponse::ok(ControlListing::sshHosts(json, loadSSHHosts(config), recent).toStdString()));
    });
    // turn.reply is still set at this point, so answerControl() sends this error in the usual way.
    if (!started)
        return controlFailure(userFilesBusyGerman());
    // Left set, the empty text below would be sent as the answer, and once() would drop the host
    // list arriving after it.
    turn.reply = nullptr;
    return QString();
}

ControlResult<QString> ControlDispatcher::status(const ControlCommand::Status& command, const Turn& turn)
{
    if (!command.target && !turn.caller)
        return controlFailure("status braucht -t, wenn es nicht aus einer Session kommt");
    // Runs before the registry is touched, so a refused request changes nothing.
    const auto session = checkControlPermission(turn.scope, optionalText(command.target));
    if (!session)
        return std::unexpected(session.error());
    m_registry->applyReportedStatus(session->id, QString::fromStdString(command.state), optionalText(command.sessionId),
                                    optionalText(command.title), optionalText(command.waitingFor),
                                    optionalText(command.message), optionalText(command.firstPrompt));
    // The registry may have dropped the session meanwhile.
    for (const Session& updated : m_registry->sessions())
        if (updated.id == session->id) {
            // The host gets the session as it stands after the report, looked up again by id,
            // because the one resolved above dates from before it.
            m_host.titleSession(updated);
            break;
        }
    // An empty text still counts as a success, so the client gets an ok with nothing to print.
    return QString();
}

}  // namespace quenmar
