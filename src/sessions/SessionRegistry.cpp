#include "sessions/SessionRegistry.h"

#include "core/GitBranch.h"
#include "model/Settings.h"
#include "model/UsageCounters.h"
#include "platform/MainThreadContinuation.h"
#include "platform/Log.h"
#include "platform/WaitingPools.h"
#include "sessions/HookRunner.h"
#include "sessions/ProcessProbes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <map>
#include <mutex>

#include <unistd.h>

namespace quenmar {

namespace {

constexpr int sessionsSchema = 1;
constexpr std::size_t firstPromptByteLimit = 262144;
constexpr std::size_t firstPromptCharacterLimit = 50;
// A report of work gives way to a status file saying idle after this long.
constexpr double staleRunningReport = 5000;

std::optional<QString> toQt(const std::optional<std::string>& text)
{
    return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

QString shortKey(const QString& key)
{
    return key.left(8);
}

// What the reading part of a pass gets: copies only.
struct ReadInput {
    QList<Session> snapshot;
    QMap<qint64, QString> live;
    std::vector<std::int64_t> filePids;
    std::string configDirectory;
    QSet<QString> reported;
};

struct ReadOutput {
    QList<Session> list;
    std::vector<Agent> agents;
};

// Agents of live processes by session key; on a clash the earlier or the
// later agent of the list wins, as asked.
QHash<QString, const Agent*> agentsByKey(const std::vector<Agent>& agents, const QMap<qint64, QString>& live,
                                         bool laterWins)
{
    QHash<QString, const Agent*> byKey;
    for (const Agent& agent : agents) {
        if (!agent.pid)
            continue;
        auto process = live.constFind(*agent.pid);
        if (process == live.constEnd())
            continue;
        if (laterWins || !byKey.contains(*process))
            byKey.insert(*process, &agent);
    }
    return byKey;
}

// Status files, git heads and process information for every session of the
// snapshot. Runs on a pool thread and touches nothing of the registry.
ReadOutput readPass(const ReadInput& input)
{
    ReadOutput output;
    output.agents = readAgentFiles(input.filePids, input.configDirectory);
    const QHash<QString, const Agent*> agents = agentsByKey(output.agents, input.live, true);

    QHash<QString, qint64> pidOfKey;
    for (auto it = input.live.constBegin(); it != input.live.constEnd(); ++it) {
        if (!pidOfKey.contains(it.value()))
            pidOfKey.insert(it.value(), it.key());
    }

    output.list.reserve(input.snapshot.size());
    for (Session session : input.snapshot) {
        auto branch = gitBranch(session.cwd.toStdString());
        session.branch = toQt(branch);
        if (input.reported.contains(session.id)) {
            auto pid = pidOfKey.constFind(session.id);
            session.pid = pid != pidOfKey.constEnd() ? std::optional(*pid) : std::nullopt;
        } else if (const Agent* agent = agents.value(session.id)) {
            session.rawStatus = toQt(agent->status);
            session.waitingFor = toQt(agent->waitingFor);
            session.pid = agent->pid;
            session.sessionId = QString::fromStdString(agent->sessionId);
            if (!isGeneratedSessionName(agent->name, session.cwd.toStdString()))
                session.name = QString::fromStdString(agent->name);
        } else {
            session.rawStatus.reset();
            session.pid.reset();
            session.waitingFor.reset();
        }
        output.list.append(std::move(session));
    }

    QHash<QString, qsizetype> indexOfKey;
    for (qsizetype i = 0; i < output.list.size(); ++i)
        indexOfKey.insert(output.list[i].id, i);
    // A plain shell's folder follows the user's `cd`. A child that still
    // runs this program has not reached its own folder yet: between the
    // fork and the exec it stands in ours.
    static const std::optional<QString> ownExecutable = processExecutablePath(static_cast<int>(::getpid()));
    for (auto it = input.live.constBegin(); it != input.live.constEnd(); ++it) {
        auto index = indexOfKey.constFind(it.value());
        if (index == indexOfKey.constEnd() || !output.list[*index].id.startsWith(u"shell-"))
            continue;
        const int pid = static_cast<int>(it.key());
        if (processExecutablePath(pid) == ownExecutable)
            continue;
        if (auto folder = processWorkingDirectory(pid))
            output.list[*index].cwd = *folder;
    }

    QList<int> livePids;
    for (qint64 pid : input.live.keys())
        livePids.append(static_cast<int>(pid));
    QSet<QString> shellKeys;
    for (int pid : findRunningToolShells(livePids))
        shellKeys.insert(input.live.value(pid));
    for (Session& session : output.list)
        session.hasRunningShell = shellKeys.contains(session.id);
    return output;
}

struct TranscriptInput {
    QStringList promptIds;
    QStringList followed;
    // Of the followed, those a report or the status named just now: a
    // missing transcript of theirs is looked for again at once.
    QStringList lookAgain;
    Transcript::Entries previous;
    std::string configDirectory;
    bool wantText = false;
};

struct TranscriptOutput {
    QHash<QString, QString> prompts;
    Transcript::Entries entries;
    // For each transcript followed: where its read started (none for one
    // never read) and the prompts the read found.
    std::map<std::string, std::pair<std::optional<Transcript::Entry>, std::int64_t>> reads;
};

TranscriptOutput readTranscripts(const TranscriptInput& input, const Clock& clock)
{
    TranscriptOutput output;
    for (const QString& id : input.promptIds) {
        auto path = Transcript::locate(id.toStdString(), input.configDirectory);
        if (!path)
            continue;
        auto prompt = Transcript::firstPrompt(*path, firstPromptByteLimit, firstPromptCharacterLimit);
        output.prompts.insert(id, prompt ? QString::fromStdString(*prompt) : QString());
    }
    for (const QString& id : input.lookAgain)
        Transcript::lookForAgain(id.toStdString());
    // One transcript at a time, so each one's prompts are known.
    for (const QString& followed : input.followed) {
        const std::string id = followed.toStdString();
        std::int64_t prompts = 0;
        Transcript::Entries read = Transcript::refresh(
            {id}, input.configDirectory, input.previous, input.wantText,
            [&prompts](std::int64_t found) { prompts += found; }, clock);
        const auto start = input.previous.find(id);
        output.reads[id] = {start == input.previous.end() ? std::nullopt : std::optional(start->second), prompts};
        output.entries.merge(read);
    }
    return output;
}

// The transcripts by conversation id as the sessions hold it, so that a pass
// over a long list converts no id.
QHash<QString, const Transcript::Entry*> transcriptsById(const Transcript::Entries& entries)
{
    QHash<QString, const Transcript::Entry*> byId;
    byId.reserve(static_cast<qsizetype>(entries.size()));
    for (const auto& [id, entry] : entries)
        byId.insert(QString::fromStdString(id), &entry);
    return byId;
}

// What the pass found for a session it read, taken over into the current
// state; a session with a report keeps what the report said.
void takeFresh(Session& session, const Session& fresh, bool reported)
{
    session.cwd = fresh.cwd;
    session.pid = fresh.pid;
    session.branch = fresh.branch;
    session.activeWorktree = fresh.activeWorktree;
    session.hasRunningShell = fresh.hasRunningShell;
    if (reported)
        return;
    session.rawStatus = fresh.rawStatus;
    session.waitingFor = fresh.waitingFor;
    session.sessionId = fresh.sessionId;
    session.name = fresh.name;
    session.firstPrompt = fresh.firstPrompt;
}

bool differsFromFresh(const Session& session, const Session& fresh, bool reported)
{
    if (session.cwd != fresh.cwd || session.pid != fresh.pid || session.branch != fresh.branch ||
        session.activeWorktree != fresh.activeWorktree || session.hasRunningShell != fresh.hasRunningShell)
        return true;
    return !reported && (session.rawStatus != fresh.rawStatus || session.waitingFor != fresh.waitingFor ||
                         session.sessionId != fresh.sessionId || session.name != fresh.name ||
                         session.firstPrompt != fresh.firstPrompt);
}

// Whether two sessions agree in every field that sessions.json stores
// (those of `saveKey`), without building the keys.
bool sameSaveKey(const Session& a, const Session& b)
{
    const bool sameStart = a.startedAt == b.startedAt
                               ? std::signbit(a.startedAt) == std::signbit(b.startedAt)
                               : std::isnan(a.startedAt) && std::isnan(b.startedAt);
    return sameStart && a.id == b.id && a.cwd == b.cwd && a.sessionId == b.sessionId && a.name == b.name &&
           a.customName.value_or(QString()) == b.customName.value_or(QString()) &&
           a.localTitle.value_or(QString()) == b.localTitle.value_or(QString()) &&
           a.model.value_or(QString()) == b.model.value_or(QString());
}

}  // namespace

// The state of one pass between its steps on the main thread.
struct SessionRegistry::Pass {
    QMap<qint64, QString> live;
    std::string configDirectory;
    QList<Session> list;
    std::vector<Agent> agents;
    bool showLastMessage = false;
    QMap<QString, QString> newLastMessages;
    QHash<QString, QList<Worktree::Entry>> listings;
    QPromise<void> done;
};

// One write of a file at a time, and never an older list over a newer
// one: each write carries the number of its list.
struct SessionRegistry::Writer {
    std::mutex lock;
    quint64 written = 0;
    // The number of the newest list handed to a write (main thread only).
    quint64 numbered = 0;
    // The writes handed to a pool thread and not yet back (main thread only).
    int running = 0;

    // Nothing when a newer list was written meanwhile.
    template <class Item>
    std::optional<std::expected<void, SaveError>> write(const QList<Item>& items, const QString& path,
                                                        quint64 number)
    {
        std::lock_guard guard(lock);
        if (written > number)
            return std::nullopt;
        written = number;
        return JSONFile::save(items, path, sessionsSchema);
    }
};

SessionRegistry::SessionRegistry(ClaudeCLI cli, QString path, const Clock& clock, QObject* parent)
    : QObject(parent),
      m_cli(std::move(cli)),
      m_path(std::move(path)),
      m_closedPath(QFileInfo(m_path).dir().filePath(QStringLiteral("closed.json"))),
      m_clock(clock),
      m_pids([] { return QMap<qint64, QString>(); }),
      m_writer(std::make_shared<Writer>()),
      m_closedWriter(std::make_shared<Writer>())
{
    setSleeper({});
    QPointer<SessionRegistry> self(this);
    auto loaded = JSONFile::load<Session>(m_path, sessionsSchema, [self](const QString& message) {
        if (self)
            self->m_lastError = message;
    });
    m_protection = loaded.protection;
    QSet<QString> seen;
    qsizetype dropped = 0;
    for (const Session& session : loaded.items) {
        if (seen.contains(session.id)) {
            ++dropped;
            continue;
        }
        seen.insert(session.id);
        m_sessions.append(session);
    }
    if (dropped > 0)
        qCCritical(lcRegistry, "sessions.json: %lld doppelte Id(s) bereinigt", static_cast<long long>(dropped));
    m_closed = JSONFile::load<ClosedSession>(m_closedPath, sessionsSchema).items;
}

SessionRegistry::~SessionRegistry()
{
    // A write still running in the background holds an older list.
    if (saving())
        save();
    settleSaved(m_saveRequests);
}

void SessionRegistry::setPids(PidSource pids)
{
    m_pids = pids ? std::move(pids) : PidSource([] { return QMap<qint64, QString>(); });
}

void SessionRegistry::setSleeper(Sleeper sleeper)
{
    if (!sleeper) {
        sleeper = [this](std::chrono::milliseconds delay, std::function<void()> wake) {
            QTimer::singleShot(delay, this, std::move(wake));
        };
    }
    m_sleeper = std::move(sleeper);
}

double SessionRegistry::nowMilliseconds() const
{
    return std::chrono::duration<double, std::milli>(m_clock.now().time_since_epoch()).count();
}

QStringList SessionRegistry::saveKey(const Session& session)
{
    return {session.id,
            session.cwd,
            QString::number(session.startedAt, 'g', 17),
            session.sessionId,
            session.name,
            session.customName.value_or(QString()),
            session.localTitle.value_or(QString()),
            session.model.value_or(QString())};
}

bool SessionRegistry::sameSaveKeys(const QList<Session>& a, const QList<Session>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), sameSaveKey);
}

void SessionRegistry::announce()
{
    m_announceDue = false;
    if (m_onChange)
        m_onChange(m_sessions);
}

// What follows a change (every window's tree and tiles, the attention
// signals, the extensions) costs seconds on a long list: a report is
// answered first, and a burst of them costs one announcement.
void SessionRegistry::announceSoon()
{
    if (std::exchange(m_announceDue, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_announceDue)
                announce();
        },
        Qt::QueuedConnection);
}

void SessionRegistry::saveSoon()
{
    ++m_saveRequests;
    if (m_saveDue)
        return;
    m_saveDue = true;
    auto saveIfDue = [this] {
        if (m_saveDue)
            saveInBackground();
    };
    QMetaObject::invokeMethod(this, saveIfDue, Qt::QueuedConnection);
    // However long the burst, a confirmed report is on disk within a second.
    QTimer::singleShot(saveSoonLimit, Qt::PreciseTimer, this, saveIfDue);
}

bool SessionRegistry::refuseReadOnly() const
{
    if (!readOnly())
        return false;
    qCCritical(lcRegistry).noquote() << JSONFile::refusalMessage(QFileInfo(m_path).fileName(), m_protection);
    return true;
}

bool SessionRegistry::save()
{
    m_saveDue = false;
    const quint64 covers = m_saveRequests;
    if (refuseReadOnly()) {
        settleSaved(covers);
        return false;
    }
    const bool saved = m_sessionsSave.record(*m_writer->write(m_sessions, m_path, ++m_writer->numbered));
    if (m_closedDue)
        saveClosed();
    settleSaved(covers);
    return saved;
}

namespace {

// What one write in the background did to each file; nothing where the file
// was not written (or a newer list was, meanwhile).
struct Written {
    std::optional<std::expected<void, SaveError>> sessions;
    std::optional<std::expected<void, SaveError>> closed;
};

}  // namespace

// A long list takes a second or more to encode and write: the main thread,
// which answers the control socket, hands it to a pool thread, together
// with the closed sessions when they changed.
void SessionRegistry::saveInBackground()
{
    m_saveDue = false;
    const quint64 covers = m_saveRequests;
    if (refuseReadOnly()) {
        m_closedDue = false;
        settleSaved(covers);
        return;
    }
    std::optional<QList<ClosedSession>> closed;
    if (std::exchange(m_closedDue, false))
        closed = m_closed;
    ++m_writer->running;
    QtConcurrent::run([writer = m_writer, closedWriter = m_closedWriter, sessions = m_sessions, closed, path = m_path,
                       closedPath = m_closedPath, number = ++m_writer->numbered,
                       closedNumber = closed ? ++m_closedWriter->numbered : 0]() mutable {
        // A copy of its own at once: while the list is shared, the main
        // thread's next change would copy a long list itself.
        sessions.detach();
        Written written{writer->write(sessions, path, number), std::nullopt};
        if (closed)
            written.closed = closedWriter->write(*closed, closedPath, closedNumber);
        return written;
    }).then(mainThreadContext(), [self = QPointer(this), writer = m_writer, covers](const Written& written) {
        --writer->running;
        if (!self)
            return;
        if (written.sessions)
            self->m_sessionsSave.record(*written.sessions);
        if (written.closed)
            self->m_closedSave.record(*written.closed);
        self->settleSaved(covers);
    });
}

void SessionRegistry::saveClosed()
{
    m_closedDue = false;
    if (readOnly())
        return;
    m_closedSave.record(*m_closedWriter->write(m_closed, m_closedPath, ++m_closedWriter->numbered));
}

void SessionRegistry::retrySave()
{
    if (saving() || m_sessionsSave.due())
        save();
    if (m_closedSave.due())
        saveClosed();
}

bool SessionRegistry::saving() const
{
    return m_saveDue || m_closedDue || m_writer->running > 0;
}

void SessionRegistry::whenSaved(quint64 request, std::function<void()> done)
{
    if (request <= m_savedUpTo) {
        done();
        return;
    }
    m_afterSaved.emplace_back(request, std::move(done));
}

void SessionRegistry::settleSaved(quint64 covers)
{
    m_savedUpTo = std::max(m_savedUpTo, covers);
    std::vector<std::function<void()>> due;
    std::erase_if(m_afterSaved, [&](auto& waiting) {
        if (waiting.first > m_savedUpTo)
            return false;
        due.push_back(std::move(waiting.second));
        return true;
    });
    for (const auto& done : due)
        done();
}

std::optional<SaveError> SessionRegistry::saveError() const
{
    return m_sessionsSave.due() ? m_sessionsSave.error() : m_closedSave.error();
}

void SessionRegistry::add(const Session& session)
{
    for (const Session& existing : std::as_const(m_sessions)) {
        if (existing.id == session.id) {
            qCCritical(lcRegistry, "add: Id '%s' existiert schon, ignoriert", qUtf8Printable(session.id));
            return;
        }
    }
    m_sessions.append(session);
    UsageCounters::countUsage(session.id.startsWith(u"shell-") ? UsageCounters::Counter::terminals
                                                               : UsageCounters::Counter::sessions,
                              1, m_clock);
    UsageCounters::recordConcurrent(m_sessions.size(), m_clock);
    saveSoon();
    announce();
    HookRunner::run(HookEvent::newSession, session, m_cli.environment());
}

void SessionRegistry::remove(const QSet<QString>& ids)
{
    QList<Session> removed;
    for (const Session& session : std::as_const(m_sessions)) {
        if (ids.contains(session.id))
            removed.append(session);
    }
    for (const Session& session : removed)
        HookRunner::run(HookEvent::remove, session, m_cli.environment());
    m_sessions.removeIf([&](const Session& session) { return ids.contains(session.id); });
    saveSoon();
    recordClosed(removed);
    announce();
}

void SessionRegistry::recordClosed(const QList<Session>& sessions)
{
    if (sessions.isEmpty())
        return;
    const double closedAt = std::chrono::duration<double>(m_clock.now().time_since_epoch()).count();
    QList<ClosedSession> batch;
    for (const Session& session : sessions)
        batch.append({session, closedAt});
    m_closed = batch + m_closed;
    if (m_closed.size() > closedLimit)
        m_closed.resize(closedLimit);
    // Goes with the list's next write.
    m_closedDue = true;
    saveSoon();
}

void SessionRegistry::rename(const QString& id, const QString& name)
{
    for (Session& session : m_sessions) {
        if (session.id != id)
            continue;
        const QString trimmed = name.trimmed();
        session.customName = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
        saveSoon();
        announce();
        return;
    }
}

void SessionRegistry::setLocalTitle(const QString& id, const QString& title)
{
    for (Session& session : m_sessions) {
        if (session.id != id)
            continue;
        if (session.localTitle)
            return;
        session.localTitle = title;
        saveSoon();
        announce();
        return;
    }
}

void SessionRegistry::setError(const QString& message, bool isMissingBinary)
{
    m_lastError = message;
    m_lastErrorIsMissingBinary = isMissingBinary;
    announce();
}

void SessionRegistry::clearError()
{
    if (!m_lastError)
        return;
    m_lastError.reset();
    m_lastErrorIsMissingBinary = false;
    announce();
}

void SessionRegistry::applyReportedStatus(const QString& key, const QString& status,
                                          const std::optional<QString>& sessionId,
                                          const std::optional<QString>& title,
                                          const std::optional<QString>& waitingFor,
                                          const std::optional<QString>& message,
                                          const std::optional<QString>& firstPrompt)
{
    auto found = std::find_if(m_sessions.begin(), m_sessions.end(),
                              [&](const Session& session) { return session.id == key; });
    if (found == m_sessions.end())
        return;
    qCInfo(lcRegistry, "status %s für %s%s%s", qUtf8Printable(status), qUtf8Printable(shortKey(key)),
           title ? " · Titel" : "", message ? " · Antwort" : "");

    const Session old = *found;
    Session updated = old;
    updated.rawStatus = status;
    updated.waitingFor = status == u"waiting" ? waitingFor : std::nullopt;
    const QMap<qint64, QString> pids = m_pids();
    for (auto it = pids.constBegin(); it != pids.constEnd(); ++it) {
        if (it.value() == key) {
            updated.pid = it.key();
            break;
        }
    }
    if (sessionId && !sessionId->isEmpty())
        updated.sessionId = *sessionId;
    if (title && !title->isEmpty())
        updated.name = *title;
    if (firstPrompt && !m_firstPrompts.contains(updated.sessionId))
        m_firstPrompts.insert(updated.sessionId, *firstPrompt);
    const QString prompt = m_firstPrompts.value(updated.sessionId);
    updated.firstPrompt = prompt.isEmpty() ? std::nullopt : std::optional(prompt);
    if (message) {
        m_hookMessages.insert(key, *message);
        if (Settings::showLastMessage())
            m_lastMessages.insert(key, *message);
    }
    // A prompt taken or answered: the transcript has grown, and its new
    // prompts count within a moment, not at the next pass.
    const SessionStatus reported = updated.status();
    if (reported == SessionStatus::idle || reported == SessionStatus::running) {
        m_transcriptDue.insert(key);
        readSoon();
    }
    m_reported.insert(key);
    m_reportedAt.insert(key, nowMilliseconds());

    const bool changed = updated != old;
    const bool needsSaving = saveKey(updated) != saveKey(old);
    *found = updated;
    if (needsSaving)
        saveSoon();
    if (changed || message)
        announceSoon();
}

void SessionRegistry::readSoon()
{
    // Before the periodic passes begin, the first of them reads everything.
    if (m_pollGeneration == 0 || m_readSoon)
        return;
    m_readSoon = true;
    QTimer::singleShot(reportReadDelay, this, [this] {
        m_readSoon = false;
        (void)poll();
    });
}

void SessionRegistry::startPolling(double interval, double slowInterval)
{
    runPollLoop(++m_pollGeneration, interval, slowInterval);
}

void SessionRegistry::runPollLoop(quint64 generation, double interval, double slowInterval)
{
    if (generation != m_pollGeneration)
        return;
    QPointer<SessionRegistry> self(this);
    poll().then(mainThreadContext(), [self, generation, interval, slowInterval] {
        if (!self || generation != self->m_pollGeneration)
            return;
        const double seconds = self->m_isBackground ? slowInterval : interval;
        const auto delay = std::chrono::milliseconds(static_cast<qint64>(seconds * 1000));
        self->m_sleeper(delay, [self, generation, interval, slowInterval] {
            if (self)
                self->runPollLoop(generation, interval, slowInterval);
        });
    });
}

QFuture<void> SessionRegistry::poll()
{
    auto pass = std::make_shared<Pass>();
    pass->done.start();
    QFuture<void> done = pass->done.future();

    pass->live = m_pids();
    pass->configDirectory = m_cli.configDirectory().toStdString();
    const QSet<QString> liveKeys(pass->live.cbegin(), pass->live.cend());
    m_reported.intersect(liveKeys);
    m_hookMessages.removeIf([this](auto it) { return !m_reported.contains(it.key()); });
    m_reportedAt.removeIf([this](auto it) { return !m_reported.contains(it.key()); });

    ReadInput input{m_sessions, pass->live, {}, pass->configDirectory, m_reported};
    QSet<QString> busyReported;
    for (const Session& session : std::as_const(m_sessions)) {
        if (m_reported.contains(session.id) && session.status() != SessionStatus::idle)
            busyReported.insert(session.id);
    }
    for (auto it = pass->live.constBegin(); it != pass->live.constEnd(); ++it) {
        if (!m_reported.contains(it.value()) || busyReported.contains(it.value()))
            input.filePids.push_back(it.key());
    }

    QtConcurrent::run([input = std::move(input)] { return readPass(input); })
        .then(mainThreadContext(), [self = QPointer(this), pass](ReadOutput output) {
            if (!self)
                return;
            pass->list = std::move(output.list);
            pass->agents = std::move(output.agents);
            self->afterRead(pass);
        });
    return done;
}

void SessionRegistry::afterRead(const std::shared_ptr<Pass>& pass)
{
    TranscriptInput input;
    input.configDirectory = pass->configDirectory;
    input.previous = m_readUpTo;
    pass->showLastMessage = Settings::showLastMessage();
    input.wantText = pass->showLastMessage;
    QSet<QString> promptIds;
    for (const Session& session : std::as_const(pass->list)) {
        if (session.kind() != Session::Kind::claude)
            continue;
        if (session.name.isEmpty() && !m_reported.contains(session.id) &&
            !m_firstPrompts.contains(session.sessionId) && !promptIds.contains(session.sessionId)) {
            promptIds.insert(session.sessionId);
            input.promptIds.append(session.sessionId);
        }
        // A working session's prompts count as they come, whether or not
        // its hooks report; a reporting one's also after each report, one
        // without reports every pass.
        const bool named = m_transcriptDue.contains(session.id) || session.status() != SessionStatus::idle;
        if (!m_reported.contains(session.id) || named)
            input.followed.append(session.sessionId);
        if (named)
            input.lookAgain.append(session.sessionId);
    }
    m_transcriptDue.subtract(m_reported);

    const Clock& clock = m_clock;
    QtConcurrent::run([input = std::move(input), &clock] { return readTranscripts(input, clock); })
        .then(mainThreadContext(), [self = QPointer(this), pass](TranscriptOutput output) {
            if (!self)
                return;
            for (auto it = output.prompts.constBegin(); it != output.prompts.constEnd(); ++it) {
                if (!self->m_firstPrompts.contains(it.key()))
                    self->m_firstPrompts.insert(it.key(), it.value());
            }
            self->m_transcripts = std::move(output.entries);
            self->rememberReads(*pass, output.reads);
            self->afterTranscripts(pass);
        });
}

void SessionRegistry::rememberReads(const Pass& pass, const TranscriptReads& reads)
{
    // Passes may overlap: a read counts only when no other pass moved on from
    // where it started, so no prompt is counted twice; what it read beyond
    // the other's is read again, and counted, by the next pass.
    std::int64_t prompts = 0;
    for (const auto& [id, read] : reads) {
        const auto known = m_readUpTo.find(id);
        const std::optional<Transcript::Entry> now =
            known == m_readUpTo.end() ? std::nullopt : std::optional(known->second);
        const auto entry = m_transcripts.find(id);
        if (now != read.first || entry == m_transcripts.end())
            continue;
        m_readUpTo[id] = entry->second;
        prompts += read.second;
    }
    UsageCounters::countUsage(UsageCounters::Counter::messages, prompts, m_clock);
    // The read conversations are few, the list may hold a hundred thousand:
    // only those of the few that are still listed are kept.
    QSet<QString> unlisted;
    for (const auto& read : m_readUpTo)
        unlisted.insert(QString::fromStdString(read.first));
    for (const Session& session : pass.list) {
        if (unlisted.isEmpty())
            break;
        unlisted.remove(session.sessionId);
    }
    for (const QString& id : unlisted) {
        // A conversation started while this pass ran is not in its list.
        const bool started = m_newConversations.contains(id) &&
                             std::any_of(m_sessions.cbegin(), m_sessions.cend(),
                                         [&](const Session& session) { return session.sessionId == id; });
        if (started)
            continue;
        m_newConversations.remove(id);
        m_readUpTo.erase(id.toStdString());
    }
    // Found at last: from here on it is read as any other.
    m_newConversations.removeIf([this](const QString& id) { return !m_readUpTo[id.toStdString()].path.empty(); });
}

void SessionRegistry::expectNewConversation(const QString& conversationId)
{
    // Looked for and not there: all its transcript will hold is new, its
    // first prompt too.
    m_readUpTo.try_emplace(conversationId.toStdString());
    m_newConversations.insert(conversationId);
}

void SessionRegistry::afterTranscripts(const std::shared_ptr<Pass>& pass)
{
    for (Session& session : pass->list) {
        const QString prompt = m_firstPrompts.value(session.sessionId);
        session.firstPrompt = prompt.isEmpty() ? std::nullopt : std::optional(prompt);
    }

    const QHash<QString, const Transcript::Entry*> transcripts = transcriptsById(m_transcripts);
    if (pass->showLastMessage) {
        for (const Session& session : std::as_const(pass->list)) {
            auto hookMessage = m_hookMessages.constFind(session.id);
            if (hookMessage != m_hookMessages.constEnd()) {
                pass->newLastMessages.insert(session.id, *hookMessage);
                continue;
            }
            const Transcript::Entry* entry = transcripts.value(session.sessionId);
            if (entry && entry->text)
                pass->newLastMessages.insert(session.id, QString::fromStdString(*entry->text));
        }
    }

    // Folders whose cached worktrees do not explain a session's newest tool
    // call are listed again, once per pass.
    QSet<QString> seenFolders;
    QStringList folders;
    for (const Session& session : std::as_const(pass->list)) {
        const Transcript::Entry* entry = transcripts.value(session.sessionId);
        if (!entry || entry->toolCandidates.empty() || seenFolders.contains(session.cwd))
            continue;
        auto cached = m_worktreeCache.constFind(session.cwd);
        const QString newest = QString::fromStdString(entry->toolCandidates.front());
        if (cached == m_worktreeCache.constEnd() || !Worktree::entriesForFolder(newest, *cached)) {
            seenFolders.insert(session.cwd);
            folders.append(session.cwd);
        }
    }
    if (folders.isEmpty()) {
        afterWorktrees(pass);
        return;
    }
    QtConcurrent::run(&programPool(), [folders] {
        QHash<QString, QList<Worktree::Entry>> listings;
        for (const QString& folder : folders)
            listings.insert(folder, Worktree::listNow(folder));
        return listings;
    }).then(mainThreadContext(), [self = QPointer(this), pass](QHash<QString, QList<Worktree::Entry>> listings) {
        if (!self)
            return;
        pass->listings = std::move(listings);
        self->afterWorktrees(pass);
    });
}

void SessionRegistry::applyWorktrees(Pass& pass)
{
    for (auto it = pass.listings.constBegin(); it != pass.listings.constEnd(); ++it)
        m_worktreeCache.insert(it.key(), it.value());
    const QHash<QString, const Transcript::Entry*> transcripts = transcriptsById(m_transcripts);
    for (Session& session : pass.list) {
        const Transcript::Entry* entry = transcripts.value(session.sessionId);
        if (!entry || entry->toolCandidates.empty())
            continue;
        const QList<Worktree::Entry> worktrees = m_worktreeCache.value(session.cwd);
        std::optional<Worktree::Entry> match;
        if (worktrees.size() >= 2) {
            for (const std::string& candidate : entry->toolCandidates) {
                if ((match = Worktree::entriesForFolder(QString::fromStdString(candidate), worktrees)))
                    break;
            }
        }
        if (!match || match->path == worktrees.front().path) {
            session.activeWorktree.reset();
            continue;
        }
        session.activeWorktree = match->path;
        if (match->branch)
            session.branch = match->branch;
    }
}

void SessionRegistry::afterWorktrees(const std::shared_ptr<Pass>& pass)
{
    applyWorktrees(*pass);

    // Sessions added during the pass stay as they are, removed ones stay
    // gone, and a report that came in meanwhile keeps what it said. Only a
    // session that changes is written to, so a quiet pass over a long list
    // shares the list whole instead of copying it.
    QList<Session> merged = m_sessions;
    const QList<Session>& fresh = pass->list;
    QHash<QString, qsizetype> freshIndex;
    qsizetype cursor = 0;
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        const Session& current = m_sessions.at(i);
        // The pass read the list in this order; the index is only needed
        // once sessions came or went meanwhile.
        qsizetype found = -1;
        if (cursor < fresh.size() && fresh.at(cursor).id == current.id) {
            found = cursor++;
        } else {
            if (freshIndex.isEmpty()) {
                freshIndex.reserve(fresh.size());
                for (qsizetype j = 0; j < fresh.size(); ++j)
                    freshIndex.insert(fresh.at(j).id, j);
            }
            found = freshIndex.value(current.id, -1);
        }
        if (found < 0)
            continue;
        const bool reported = m_reported.contains(current.id);
        if (differsFromFresh(current, fresh.at(found), reported))
            takeFresh(merged[i], fresh.at(found), reported);
    }

    weighReports(merged, *pass);

    // The pass's own copy of a long list is freed where it was made, off
    // the main thread.
    (void)QtConcurrent::run([list = std::move(pass->list)] {});

    const bool wasPolled = m_polled;
    m_polled = true;
    if (wasPolled && merged == m_sessions && pass->newLastMessages == m_lastMessages) {
        pass->done.finish();
        return;
    }
    const bool needsSaving = !sameSaveKeys(merged, m_sessions);
    m_sessions = std::move(merged);
    m_lastMessages = std::move(pass->newLastMessages);
    if (needsSaving)
        saveSoon();
    announce();
    pass->done.finish();
}

void SessionRegistry::weighReports(QList<Session>& merged, const Pass& pass)
{
    if (m_reported.isEmpty())
        return;
    const QHash<QString, const Agent*> agents = agentsByKey(pass.agents, pass.live, false);
    const double now = nowMilliseconds();
    for (qsizetype i = 0; i < merged.size(); ++i) {
        const Session& session = std::as_const(merged).at(i);
        if (!m_reported.contains(session.id))
            continue;
        auto reportedAt = m_reportedAt.constFind(session.id);
        if (reportedAt == m_reportedAt.constEnd())
            continue;
        const SessionStatus current = session.status();
        if (current == SessionStatus::idle)
            continue;
        const Agent* agent = agents.value(session.id);
        if (!agent || !agent->status || !agent->statusUpdatedAt)
            continue;
        const QString word = QString::fromStdString(*agent->status);
        const SessionStatus fromFile = mapStatusWord(word);
        if (fromFile == current)
            continue;
        const bool fileIsNewer = *agent->statusUpdatedAt > *reportedAt;
        const bool reportWentStale = current == SessionStatus::running && fromFile == SessionStatus::idle &&
                                     now - *reportedAt > staleRunningReport;
        if (!fileIsNewer && !reportWentStale)
            continue;
        qCInfo(lcRegistry, "status %s für %s aus der Session-Datei (kein Hook)", qUtf8Printable(word),
               qUtf8Printable(shortKey(session.id)));
        Session& target = merged[i];
        target.rawStatus = word;
        target.waitingFor =
            fileIsNewer && fromFile == SessionStatus::waiting ? toQt(agent->waitingFor) : std::nullopt;
        if (target.status() == SessionStatus::idle)
            m_transcriptDue.insert(target.id);
    }
}

}  // namespace quenmar
