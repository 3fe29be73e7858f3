/*
 * Connects the palette's history to the session registry and decides what happens when a past
 * conversation is chosen. Filling the source hands the palette closures for reading and refreshing
 * the index, plus a map of conversations already held by sessions. Choosing an entry runs through
 * a fixed order: reveal a session that holds it, refuse with a reason, or start a new session that
 * resumes it.
 */
#include "app/HistoryResume.h"

#include "app/AppDelegate.h"
#include "history/SessionHistory.h"
#include "model/PathNames.h"
#include "platform/Localized.h"
#include "platform/Log.h"

#include <QFileInfo>

namespace quenmar {

HistoryResume::HistoryResume(AppDelegate& delegate) : m_delegate(&delegate) {}

QHash<QString, Session> HistoryResume::liveBySessionId(const QList<Session>& sessions)
{
    // Sessions without a conversation id are skipped, or they would all meet under the empty key.
    // With two sessions on the same id the earlier one in the list stays.
    QHash<QString, Session> live;
    for (const Session& session : sessions)
        if (!session.sessionId.isEmpty() && !live.contains(session.sessionId))
            live.insert(session.sessionId, session);
    return live;
}

void HistoryResume::fillHistorySource(PaletteSource& source) const
{
    source.history = [] { return SessionHistory::shared().index(); };
    const SessionRegistry* registry = m_delegate ? m_delegate->sessionRegistry() : nullptr;
    if (registry) {
        // The configuration folder is copied into the closure, so a later refresh does not reach
        // back into the registry.
        source.refreshHistory = [config = registry->cli().configDirectory()](std::function<void(bool)> done) {
            SessionHistory::shared().refresh(config, std::move(done));
        };
        // A snapshot taken at filling time; sessions started afterwards appear once the source is
        // filled again.
        source.liveBySessionId = liveBySessionId(registry->sessions());
    } else {
        // Early in the start the agent's folder is unknown: the index stays
        // as it is.
        source.refreshHistory = [](std::function<void(bool)> done) { done(false); };
    }
    // The closure holds a guarded pointer and finds this object through the delegate, so a choice
    // made after the delegate is gone does nothing.
    const QPointer<AppDelegate> delegate = m_delegate;
    source.onResumeHistory = [delegate](const HistorySession& entry) {
        if (delegate)
            delegate->historyResume().resumeFromHistory(entry);
    };
}

std::optional<QString> HistoryResume::folderRefusal(const HistorySession& entry)
{
    // An empty folder is refused as well, and so is a path that now names a file.
    if (!entry.cwd.isEmpty() && QFileInfo(entry.cwd).isDir())
        return std::nullopt;
    return localized("Den Ordner %1 gibt es nicht mehr.").arg(abbreviateHome(entry.cwd));
}

std::optional<QString> HistoryResume::obstacleRefusal(const HistorySession& entry, const ResumeObstacle& obstacle)
{
    // A conversation in the registry yields no text, so the caller goes on. One running elsewhere
    // leaves the switch for the message with its pid.
    switch (obstacle.kind) {
    case ResumeObstacle::Kind::inRegistry:
        return std::nullopt;
    case ResumeObstacle::Kind::noTranscript:
        return localized("Das Transcript von „%1“ ist nicht mehr da.").arg(entry.displayTitle());
    case ResumeObstacle::Kind::runningElsewhere:
        break;
    }
    return localized("„%1“ läuft noch außerhalb dieses Quenmar (pid %2). Erst dort beenden.")
        .arg(entry.displayTitle(), QString::number(obstacle.pid));
}

QString HistoryResume::refusalTitle()
{
    return localized("Session lässt sich nicht fortsetzen");
}

void HistoryResume::resumeFromHistory(const HistorySession& entry)
{
    SessionRegistry* registry = m_delegate ? m_delegate->sessionRegistry() : nullptr;
    if (!registry) {
        qCWarning(lcApp) << "resumeFromHistory vor dem Start der Registry, ignoriert";
        return;
    }
    const QList<Session> sessions = registry->sessions();
    for (const Session& session : sessions) {
        // Either id may match, and the session is revealed by its own id, not by the
        // conversation's.
        if (session.sessionId == entry.sessionId || session.id == entry.sessionId) {
            m_delegate->revealSession(session.id);
            return;
        }
    }
    // A missing folder is told even when the transcript went with it.
    std::optional<QString> text = folderRefusal(entry);
    // The obstacle search is skipped once the folder is refused, so the first reason is the one
    // shown.
    if (!text)
        if (const auto obstacle = ResumeObstacle::find(entry.sessionId, sessions, registry->cli().configDirectory()))
            text = obstacleRefusal(entry, *obstacle);
    if (text) {
        m_delegate->sheets().showError(*text, refusalTitle());
        return;
    }
    // Reached only when no listed session holds the conversation, its folder exists and no
    // obstacle produced a refusal.
    m_delegate->sessionActions().startSession(std::nullopt, entry.cwd, true, std::nullopt, std::nullopt, std::nullopt,
                                              entry.sessionId);
}

}  // namespace quenmar
