#pragma once

#include "core/Agent.h"
#include "core/Clock.h"
#include "core/Transcript.h"
#include "model/ClosedSession.h"
#include "model/JSONFile.h"
#include "model/SaveState.h"
#include "model/Session.h"
#include "sessions/ClaudeCLI.h"
#include "sessions/Worktree.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quenmar {

// The one owner of the session list. It keeps the list in sessions.json and
// the recently closed sessions in closed.json, learns each session's state
// from hook reports (`applyReportedStatus`) and from a periodic status pass
// (`poll`), and tells the rest of the application through `onChange`.
// Main thread only; the pass reads files and processes on pool threads.
class SessionRegistry : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype closedLimit = 50;

    // The process id of each terminal's child, mapped to its session key.
    using PidSource = std::function<QMap<qint64, QString>()>;
    using ChangeCallback = std::function<void(const QList<Session>&)>;
    // Calls `wake` on the main thread after `delay`; the polling loop sleeps
    // through it, so tests can drive the loop by hand.
    using Sleeper = std::function<void(std::chrono::milliseconds delay, std::function<void()> wake)>;

    // Loads sessions.json at `path` and closed.json beside it; writes nothing.
    SessionRegistry(ClaudeCLI cli, QString path, const Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~SessionRegistry() override;

    const QList<Session>& sessions() const { return m_sessions; }
    const QList<ClosedSession>& closed() const { return m_closed; }
    const QMap<QString, QString>& lastMessages() const { return m_lastMessages; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    bool lastErrorIsMissingBinary() const { return m_lastErrorIsMissingBinary; }
    bool polled() const { return m_polled; }
    // sessions.json carries a newer schema version: neither file is written.
    bool readOnly() const { return m_protection != JSONFile::Protection::none; }
    const QString& path() const { return m_path; }
    const QString& closedPath() const { return m_closedPath; }
    const ClaudeCLI& cli() const { return m_cli; }

    // Keys that reported through a hook and whose process still runs, and
    // keys whose transcript the next pass reads although they report.
    const QSet<QString>& reported() const { return m_reported; }
    const QSet<QString>& transcriptDue() const { return m_transcriptDue; }

    void setPids(PidSource pids);
    void setOnChange(ChangeCallback onChange) { m_onChange = std::move(onChange); }
    // Set while the application is inactive or shows no window: the polling
    // loop then sleeps the slow interval.
    void setBackground(bool background) { m_isBackground = background; }
    bool isBackground() const { return m_isBackground; }
    void setSleeper(Sleeper sleeper);

    // Each of these changes is written soon, on a pool thread (see
    // `saveSoon`), so neither the disk nor a write under way holds the main
    // thread; closed.json, for the sessions removed, with it.
    // A session whose id is already present is refused and changes nothing.
    void add(const Session& session);
    void remove(const QSet<QString>& ids);
    void rename(const QString& id, const QString& name);
    // A local title is set once and never replaced.
    void setLocalTitle(const QString& id, const QString& title);
    void setError(const QString& message, bool isMissingBinary);
    void clearError();
    // Writes sessions.json (and closed.json when it waits). A failure keeps
    // the list in memory and the file due until a later write succeeds;
    // whether this one did.
    bool save();
    // Writes whatever is due: a pending write, one still running in the
    // background, or one that failed.
    void retrySave();
    // Why sessions.json or closed.json could not be written, while it could not.
    std::optional<SaveError> saveError() const;
    // A write of either file is due or under way.
    bool saving() const;
    // Counts the changes to be written; `whenSaved` calls `done` on the
    // main thread once a write that took the change of number `request`
    // ended (whether it succeeded: see `saveError`), at once when one did.
    quint64 saveRequests() const { return m_saveRequests; }
    void whenSaved(quint64 request, std::function<void()> done);
    // How many writes of either file have failed so far.
    quint64 failedSaves() const { return m_sessionsSave.failures() + m_closedSave.failures(); }
    // Saves once the events already waiting have been handled, and at the
    // latest `saveSoonLimit` after the first pending change: a burst of
    // hook reports (every session at once) then costs one write, not one
    // each. Whatever saves first takes the pending write with it. The list
    // is encoded and written on a pool thread, so a long one keeps the main
    // thread free; `save`, `retrySave` and the destructor wait for such a
    // write and then write the newest list themselves.
    void saveSoon();
    static constexpr std::chrono::milliseconds saveSoonLimit{1000};
    // How long after a hook's report of a prompt taken or answered the
    // transcripts are read: Claude has written the prompt by then.
    static constexpr std::chrono::milliseconds reportReadDelay{500};

    // The entry point of the control socket's `status` command (and of a user
    // typing it): a hook reported `status` for the session `key`. From now on
    // the session's state comes from its reports while its process lives; the
    // status pass still corrects a report its status file has overtaken.
    // Unknown keys are dropped silently. Writes sessions.json soon when the
    // conversation id or name changed; calls `onChange` once the events
    // already waiting have been handled when the session changed or a
    // message came (a burst of reports, one call). An empty `title` or
    // `sessionId` keeps the old value.
    void applyReportedStatus(const QString& key, const QString& status,
                             const std::optional<QString>& sessionId = std::nullopt,
                             const std::optional<QString>& title = std::nullopt,
                             const std::optional<QString>& waitingFor = std::nullopt,
                             const std::optional<QString>& message = std::nullopt,
                             const std::optional<QString>& firstPrompt = std::nullopt);

    // The conversation of a session about to start has no transcript yet:
    // every prompt its transcript will hold counts, the first one too.
    void expectNewConversation(const QString& conversationId);

    // One status pass: the reading happens on pool threads, the result is
    // merged on the main thread, where the returned future finishes.
    QFuture<void> poll();
    // Runs a pass at once and then one every `interval` seconds after the
    // previous one ended (`slowInterval` while in the background). A second
    // call replaces the running loop.
    void startPolling(double interval, double slowInterval);

    // The fields that decide whether sessions.json must be written.
    static QStringList saveKey(const Session& session);
    static bool sameSaveKeys(const QList<Session>& a, const QList<Session>& b);

private:
    struct Pass;
    struct Writer;

    bool refuseReadOnly() const;
    void saveInBackground();
    void settleSaved(quint64 covers);

    void recordClosed(const QList<Session>& sessions);
    void saveClosed();
    void announce();
    void announceSoon();
    double nowMilliseconds() const;

    void runPollLoop(quint64 generation, double interval, double slowInterval);
    // One pass shortly after a report, however long the periodic pass sleeps.
    void readSoon();
    void afterRead(const std::shared_ptr<Pass>& pass);
    // For each transcript a pass followed: where its read started and the
    // prompts it found.
    using TranscriptReads = std::map<std::string, std::pair<std::optional<Transcript::Entry>, std::int64_t>>;
    void rememberReads(const Pass& pass, const TranscriptReads& reads);
    void afterTranscripts(const std::shared_ptr<Pass>& pass);
    void afterWorktrees(const std::shared_ptr<Pass>& pass);
    void applyWorktrees(Pass& pass);
    void weighReports(QList<Session>& merged, const Pass& pass);

    ClaudeCLI m_cli;
    QString m_path;
    QString m_closedPath;
    const Clock& m_clock;
    JSONFile::Protection m_protection = JSONFile::Protection::none;

    QList<Session> m_sessions;
    QMap<QString, QString> m_lastMessages;
    std::optional<QString> m_lastError;
    bool m_lastErrorIsMissingBinary = false;
    bool m_polled = false;
    QList<ClosedSession> m_closed;
    // What this pass read, for the sessions it followed.
    Transcript::Entries m_transcripts;
    // Where every listed conversation was last read, followed this pass or
    // not, so the next read goes on from there and counts each prompt once.
    Transcript::Entries m_readUpTo;
    // Conversations started here whose transcript has not been found yet.
    QSet<QString> m_newConversations;
    QHash<QString, QList<Worktree::Entry>> m_worktreeCache;
    QHash<QString, QString> m_firstPrompts;
    QSet<QString> m_reported;
    QHash<QString, double> m_reportedAt;
    QHash<QString, QString> m_hookMessages;
    QSet<QString> m_transcriptDue;
    PidSource m_pids;
    ChangeCallback m_onChange;
    Sleeper m_sleeper;
    quint64 m_pollGeneration = 0;
    bool m_isBackground = false;
    bool m_readSoon = false;
    bool m_saveDue = false;
    bool m_announceDue = false;
    std::shared_ptr<Writer> m_writer;
    std::shared_ptr<Writer> m_closedWriter;
    // closed.json changed and goes with the list's next write.
    bool m_closedDue = false;
    quint64 m_saveRequests = 0;
    quint64 m_savedUpTo = 0;
    std::vector<std::pair<quint64, std::function<void()>>> m_afterSaved;
    SaveState m_sessionsSave;
    SaveState m_closedSave;
};

}  // namespace quenmar
