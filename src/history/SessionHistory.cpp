/*
 * Keeps session records and their search index current by scanning in the background. A refresh
 * starts one task on the private pool, which lists the transcripts, reuses records whose file size
 * is unchanged, parses the others in parallel, and saves the cache and builds an index where
 * needed. The outcome is queued back to the object's own thread, where finish() stores it and
 * calls the waiting completions. Because the task works on its own copy of the entries, the fields
 * need no lock.
 */
#include "history/SessionHistory.h"

#include "history/HistoryCache.h"
#include "history/ParallelWork.h"

#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace quenmar {

namespace {

using File = SessionHistoryParser::File;

// Parsed records handed from the parsing tasks to the scan, which alone
// writes the result.
struct Finished {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<HistorySession> sessions;

    void put(HistorySession session)
    {
        {
            std::lock_guard guard(lock);
            sessions.push_back(std::move(session));
        }
        ready.notify_one();
    }

    HistorySession take()
    {
        std::unique_lock guard(lock);
        // The predicate covers a record put before the wait began as well as a spurious wake-up.
        ready.wait(guard, [this] { return !sessions.empty(); });
        HistorySession session = std::move(sessions.front());
        sessions.pop_front();
        return session;
    }
};

}  // namespace

// The pool gets one thread more than the width because the scan task holds one while it waits for
// records: with 8 cores, 8 parsers can run beside it.
SessionHistory::SessionHistory(QObject* parent)
    : QObject(parent), m_width(std::max(2, QThread::idealThreadCount()))
{
    // A pool of its own, so a long scan never holds up the work that shares
    // the global one: the scan task and its parsers.
    m_pool.setMaxThreadCount(m_width + 1);
    m_pool.setThreadPriority(QThread::LowPriority);
    m_pool.setObjectName(QStringLiteral("session-history"));
}

SessionHistory::~SessionHistory()
{
    // The scan posts its result to this object; it must end first.
    m_pool.waitForDone();
}

SessionHistory& SessionHistory::shared()
{
    // Never destroyed: a scan may still run when the process ends.
    static auto* instance = new SessionHistory;
    return *instance;
}

void SessionHistory::refresh(const QString& configDirectory, Completion completion)
{
    if (completion)
        m_waiters.append(std::move(completion));
    if (m_running)
        return;
    m_running = true;
    const bool firstLoad = !m_index;
    m_pool.start([this, configDirectory, firstLoad, previous = m_entries]() mutable {
        Outcome outcome = update(configDirectory, firstLoad, std::move(previous));
        QMetaObject::invokeMethod(
            this, [this, outcome = std::move(outcome)]() mutable { finish(std::move(outcome)); },
            Qt::QueuedConnection);
    });
}

SessionHistory::Outcome SessionHistory::update(const QString& configDirectory, bool firstLoad, Entries previous)
{
    const QString cacheFile = HistoryCache::location(configDirectory);
    // On a first load the cache is read while the transcripts are listed.
    QList<File> files;
    // With a count of 1 only the listing runs, and `previous` stays as passed in. The two jobs
    // write different variables, and both are done before the scan reads them.
    runInParallel(m_pool, firstLoad ? 2 : 1, [&](std::size_t job) {
        if (job == 0)
            files = SessionHistoryParser::listTranscripts(configDirectory, &m_pool);
        else
            previous = HistoryCache::load(cacheFile, &m_pool);
    });
    ScanResult result = scan(files, previous, m_pool, m_width);
    const QList<HistorySession> sessions = result.entries.values();
    if (result.changed)
        HistoryCache::save(cacheFile, sessions);
    // A first load builds an index even if nothing changed, since there is none yet to keep;
    // otherwise an unchanged scan leaves it empty and the present index stays.
    Outcome outcome{std::move(result.entries), std::nullopt};
    if (result.changed || firstLoad)
        outcome.index = HistoryIndex::build(sessions, &m_pool);
    return outcome;
}

void SessionHistory::sessions(const QString& configDirectory, std::function<void(QList<HistorySession>)> done)
{
    QPointer<SessionHistory> self(this);
    refresh(configDirectory, [self, done = std::move(done)](bool) {
        done(self && self->m_index ? self->m_index->sessions() : QList<HistorySession>());
    });
}

SessionHistory::ScanResult SessionHistory::scan(const QList<File>& files, const Entries& previous,
                                                QThreadPool& pool, int width)
{
    ScanResult result;
    QList<File> toParse;
    for (const File& file : files) {
        // Only the size decides: a file touched at the same size is not read.
        auto known = previous.constFind(file.path);
        if (known != previous.constEnd() && known->size == file.size) {
            HistorySession session = *known;
            session.lastActive = file.mtime;
            result.entries.insert(file.path, std::move(session));
        } else {
            toParse.append(file);
        }
    }
    // The size comparison catches removed files: 10 known records and 9 listed files, all
    // unchanged, leave 9 entries against 10.
    result.changed = !toParse.isEmpty() || result.entries.size() != previous.size();

    // Shared with the tasks, because the last one may still be inside put(), about to notify, when
    // the scan has its record and returns.
    auto finished = std::make_shared<Finished>();
    qsizetype next = 0;
    int running = 0;
    auto startNext = [&] {
        const File& file = toParse[next++];
        auto known = previous.constFind(file.path);
        std::optional<HistorySession> before;
        if (known != previous.constEnd())
            before = *known;
        ++running;
        pool.start([finished, file, before = std::move(before)] {
            finished->put(SessionHistoryParser::parse(file, before));
        });
    };
    // Needs a width of at least 1, or nothing would be started and the files to parse would be
    // missing from the result.
    while (running < width && next < toParse.size())
        startNext();
    // Every record taken makes room for one more task, so no more than `width` are outstanding.
    // With 20 files and a width of 8, 8 start at once and the other 12 follow one by one.
    while (running > 0) {
        HistorySession session = finished->take();
        --running;
        const QString path = session.path;
        result.entries.insert(path, std::move(session));
        if (next < toParse.size())
            startNext();
    }
    return result;
}

void SessionHistory::finish(Outcome outcome)
{
    m_entries = std::move(outcome.entries);
    const bool newIndex = outcome.index.has_value();
    if (outcome.index)
        m_index = std::move(outcome.index);
    // The flag is cleared and the list emptied before any completion runs, so a completion may
    // call refresh() again: that starts a new scan and queues into the fresh list, not the one
    // being walked.
    m_running = false;
    const QList<Completion> waiters = std::exchange(m_waiters, {});
    for (const Completion& completion : waiters)
        completion(newIndex);
}

}  // namespace quenmar
