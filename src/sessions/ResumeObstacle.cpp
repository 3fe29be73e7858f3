/*
 * Decides whether a conversation id can be resumed. The search goes from the session list in
 * memory to the transcript on disk and then to the status files of running processes, and the
 * first hit ends it. The control command gets that hit as text, or nothing when all three checks
 * pass.
 */
#include "sessions/ResumeObstacle.h"

#include "core/Agent.h"
#include "core/Transcript.h"

#include <QDir>

#include <csignal>
#include <cstdint>
#include <vector>

namespace quenmar {

namespace {

// The processes whose status files lie in <config>/sessions and that still run.
std::vector<std::int64_t> livingAgentPids(const QString& configDirectory)
{
    std::vector<std::int64_t> pids;
    const QDir folder(configDirectory + QStringLiteral("/sessions"));
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        QString stem = name;
        // "4711.json" gives 4711; a stem that is no number is skipped below.
        if (stem.endsWith(QStringLiteral(".json")))
            stem.chop(5);
        bool ok = false;
        const qint64 pid = stem.toLongLong(&ok);
        // Signal 0 delivers nothing and only tests whether the process exists and may be
        // signalled. The range check comes first because kill treats zero and negative values as
        // process groups, and a larger value would not survive the cast.
        if (ok && pid > 0 && pid <= INT32_MAX && ::kill(static_cast<pid_t>(pid), 0) == 0)
            pids.push_back(pid);
    }
    return pids;
}

}  // namespace

std::optional<ResumeObstacle> ResumeObstacle::find(const QString& id, const QList<Session>& sessions,
                                                   const QString& configDirectory)
{
    for (const Session& session : sessions)
        if (session.sessionId == id || session.id == id)
            return ResumeObstacle{Kind::inRegistry};
    const std::string config = configDirectory.toStdString();
    if (!Transcript::locate(id.toStdString(), config))
        return ResumeObstacle{Kind::noTranscript};
    for (const Agent& agent : readAgentFiles(livingAgentPids(configDirectory), config))
        if (agent.sessionId == id.toStdString())
            return ResumeObstacle{Kind::runningElsewhere, agent.pid.value_or(0)};
    return std::nullopt;
}

QString ResumeObstacle::controlText(const QString& id) const
{
    switch (kind) {
    case Kind::inRegistry:
        return id + QStringLiteral(" ist schon in Quenmar");
    case Kind::noTranscript:
        return QStringLiteral("kein Transcript für ") + id;
    case Kind::runningElsewhere:
        break;
    }
    // arg belongs to the literal alone, so a "%1" inside the id is left as it is.
    return id + QStringLiteral(" läuft noch (pid %1), erst dort beenden").arg(pid);
}

std::optional<QString> resumeObstacle(const QString& id, const QList<Session>& sessions,
                                      const QString& configDirectory)
{
    const std::optional<ResumeObstacle> obstacle = ResumeObstacle::find(id, sessions, configDirectory);
    if (!obstacle)
        return std::nullopt;
    return obstacle->controlText(id);
}

}  // namespace quenmar
