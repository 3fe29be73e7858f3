/*
 * The listing of agents is compared with the registry by conversation id, and what is left counts
 * as running outside. Interactive agents only change a number shown by the workspaces; background
 * ones pass the id checks and are then offered, or adopted directly when the question is switched
 * off. Adoption works through the list one agent at a time, each step starting the next from its
 * continuation. The continuations run in the main thread context and test the guarded pointers
 * again, because this object or the registry may have gone while the command ran.
 */
#include "app/BackgroundAdoption.h"

#include "core/Transcript.h"
#include "model/Settings.h"
#include "platform/Localized.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"
#include "sessions/SessionRegistry.h"
#include "ui/SheetPresenter.h"
#include "workspace/WorkspaceView.h"

#include <QPromise>
#include <QSet>

#include <algorithm>
#include <memory>

namespace quenmar {
namespace {

// The failure holds one of two types, so when it is not a CLIError the std::get for Error cannot
// throw.
QString describe(const ClaudeFailure& failure)
{
    if (const auto* cli = std::get_if<CLIError>(&failure))
        return cli->description();
    return QString::fromStdString(std::get<Error>(failure).message);
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// The agent must have a short id, which is dereferenced unchecked here; `candidates` drops those
// without one. The short id becomes the session's id, while the conversation id goes into its own
// field.
Session sessionOf(const Agent& agent)
{
    Session session;
    session.id = text(*agent.shortId);
    session.cwd = text(agent.cwd);
    session.startedAt = agent.startedAt;
    session.sessionId = text(agent.sessionId);
    // A name the agent made up itself would hide the session's own title.
    session.name = isGeneratedSessionName(agent.name, agent.cwd) ? QString() : text(agent.name);
    return session;
}

}  // namespace

BackgroundAdoption::BackgroundAdoption(SessionRegistry& registry, SheetPresenter& sheets, Workspaces workspaces,
                                       bool defaultProfile, QObject* parent)
    : QObject(parent), m_registry(&registry), m_sheets(sheets), m_workspaces(std::move(workspaces)),
      m_defaultProfile(defaultProfile), m_adoption(QtFuture::makeReadyFuture())
{
}

bool BackgroundAdoption::isAcceptableShortId(std::string_view id)
{
    // A leading dash would let the id be read as an option of the command it is passed to.
    if (id.empty() || id.starts_with('-'))
        return false;
    // These prefixes are refused as a whole, so "pi-7" fails while "pi7" passes. "shell-" is also
    // how the auto-detacher tells plain shells by their key.
    for (const std::string_view prefix : {"shell-", "pi-", "ssh-"}) {
        if (id.starts_with(prefix))
            return false;
    }
    // Plain ASCII ranges keep the result independent of the locale and rule out spaces, slashes
    // and umlauts.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

QList<Agent> BackgroundAdoption::candidates(const QList<Agent>& outside)
{
    QList<Agent> result;
    for (const Agent& agent : outside) {
        // The short id is tested here first, so the dereferences below, in the log line too,
        // always find a value.
        if (agent.kind != "background" || !agent.shortId || !agent.pid)
            continue;
        if (!isAcceptableShortId(*agent.shortId) || !Transcript::isValidConversationId(agent.sessionId)) {
            // The id would become a command argument and a session key.
            qCWarning(lcApp).noquote() << "agents: nicht übernommen, ungültige Kennung:" << text(*agent.shortId)
                                       << text(agent.sessionId);
            continue;
        }
        result << agent;
    }
    return result;
}

QFuture<void> BackgroundAdoption::run()
{
    if (!m_registry)
        return QtFuture::makeReadyFuture();
    // Conversation ids, not registry keys: the short id of a listed agent plays no part in the
    // comparison.
    QSet<QString> known;
    for (const Session& session : m_registry->sessions())
        known.insert(session.sessionId);
    QPointer<BackgroundAdoption> self(this);
    return m_registry->cli().listAgents().then(mainThreadContext(), whileAlive(this, [self, known](const std::expected<QList<Agent>, ClaudeFailure>& listed) {
        if (!self || !self->m_registry)
            return;
        if (!listed) {
            qCCritical(lcApp).noquote() << "agents:" << describe(listed.error());
            // A failed listing ends here: the workspaces keep their previous count and nothing is
            // offered.
            self->m_registry->setError(self->m_registry->cli().binary() + QStringLiteral(": ") + errorSummary(listed.error()),
                                       false);
            return;
        }
        QList<Agent> outside;
        for (const Agent& agent : *listed) {
            if (!known.contains(text(agent.sessionId)))
                outside << agent;
        }
        const int interactive = static_cast<int>(
            std::count_if(outside.begin(), outside.end(), [](const Agent& agent) { return agent.kind == "interactive"; }));
        for (WorkspaceView* workspace : self->m_workspaces ? self->m_workspaces() : QList<WorkspaceView*>()) {
            // Only a changed count causes a repaint. The count is brought up to date under a named
            // profile as well, since the profile is tested after this loop.
            if (workspace && workspace->otherInteractiveCount != interactive) {
                workspace->otherInteractiveCount = interactive;
                workspace->update();
            }
        }
        if (!self->m_defaultProfile)
            return;
        if (const QList<Agent> offered = candidates(outside); !offered.isEmpty())
            self->offer(offered);
    }));
}

void BackgroundAdoption::offer(const QList<Agent>& candidates)
{
    QStringList lines;
    bool busy = false;
    for (const Agent& agent : candidates) {
        const bool working = agent.status == "busy";
        // One working agent is enough to set the flag for the whole question, while the note in
        // the list stands only beside those that work.
        busy = busy || working;
        lines << QStringLiteral("· ") + text(agent.name) + (working ? localized(" (arbeitet gerade)") : QString());
    }
    const QString title = localizedCount(QT_TR_N_NOOP("%n Hintergrund-Sessions übernehmen?"), candidates.size());
    const QString info = localized("Quenmar startet Claude jetzt selbst statt mit claude --bg. Diese Sessions werden "
                                   "mit claude stop angehalten (laufende Arbeit bricht ab) und hier fortgesetzt:") +
                         u'\n' + lines.join(u'\n');
    // With the question switched off, the agents are stopped and taken over at once, including
    // those still working.
    if (!Settings::shouldAsk(Settings::Ask::adoptBackground)) {
        adopt(candidates);
        return;
    }
    // The dialog may be answered after this object is gone, hence the guarded pointer; the list is
    // captured by value because the caller's copy ends with the call.
    QPointer<BackgroundAdoption> self(this);
    m_sheets.confirm(title, info, localized("Übernehmen"), busy, false, Settings::Ask::adoptBackground,
                     [self, candidates] {
                         if (self)
                             self->adopt(candidates);
                     });
}

void BackgroundAdoption::adopt(const QList<Agent>& candidates)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // The future is replaced before the first step, so `adoption()` already returns the pending
    // one when the first command starts. Until then it returns a future that is finished from the
    // start.
    m_adoption = done->future();
    adoptNext(candidates, {}, done);
}

// Handles the first agent of `rest` and calls itself with the remainder. Failures are gathered
// along the way and shown in one message at the end, so three agents with one failure give two new
// sessions and one error. A registry that has gone ends the run early, with the promise still
// finished.
void BackgroundAdoption::adoptNext(QList<Agent> rest, QStringList failures, std::shared_ptr<QPromise<void>> done)
{
    if (rest.isEmpty() || !m_registry) {
        if (!failures.isEmpty()) {
            const QString message = failures.join(u'\n');
            m_sheets.showError(message, localizedCount(QT_TR_N_NOOP("%n Sessions konnten nicht übernommen werden"), failures.size()));
        }
        done->finish();
        return;
    }
    const Agent agent = rest.takeFirst();
    QPointer<BackgroundAdoption> self(this);
    // The next stop is sent only after this one has answered, so the commands never overlap within
    // a run.
    m_registry->cli()
        .run({QStringLiteral("stop"), text(*agent.shortId)})
        .then(mainThreadContext(), whileAlive(this, [self, agent, rest, failures, done](const std::expected<QString, ClaudeFailure>& stopped) mutable {
            if (!self) {
                done->finish();
                return;
            }
            // The session enters the registry only after a successful stop; otherwise the agent
            // could still be running the same conversation. A failure is noted and does not hold
            // up the agents after it.
            if (!stopped)
                failures << QStringLiteral("· ") + text(agent.name) + QStringLiteral(": ") + errorSummary(stopped.error());
            else if (self->m_registry)
                self->m_registry->add(sessionOf(agent));
            self->adoptNext(rest, failures, done);
        }));
}

}  // namespace quenmar
