#pragma once

#include "history/HistoryIndex.h"
#include "history/HistorySession.h"
#include "history/SessionHistoryParser.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace quenmar {

// An up-to-date picture of every Claude Code transcript below one
// configuration folder, and the search index over it. Lives on the main
// thread; a refresh scans in the background (one scan at a time), parses
// only what changed since the last scan or the cache of the last run, and
// hands the result back here.
class SessionHistory : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(bool newIndex)>;
    using Entries = QHash<QString, HistorySession>;

    explicit SessionHistory(QObject* parent = nullptr);
    ~SessionHistory() override;

    // The one instance of the process, made on first use on the main thread.
    static SessionHistory& shared();

    // Queues `completion` (may be empty) and starts a scan unless one runs;
    // a running scan serves the request, also for another folder. Each
    // completion learns, on the main thread, whether a new index came.
    void refresh(const QString& configDirectory, Completion completion = {});

    // Refreshes, then hands over the indexed sessions, most recent first
    // (none when there is no index, or this history is gone by then).
    void sessions(const QString& configDirectory, std::function<void(QList<HistorySession>)> done);

    // The index of the last scan that built one; none before the first.
    const std::optional<HistoryIndex>& index() const { return m_index; }
    const Entries& entries() const { return m_entries; }
    bool isRunning() const { return m_running; }

    // Parses the listed transcripts whose size is not the one in
    // `previous`, at most max(2, cores) at a time in `pool`; `changed` tells
    // whether anything was parsed or went away.
    struct ScanResult {
        Entries entries;
        bool changed = false;
    };
    static ScanResult scan(const QList<SessionHistoryParser::File>& files, const Entries& previous,
                           QThreadPool& pool, int width);

private:
    // What a scan hands to the main thread: the new entries, and an index
    // when one was built.
    struct Outcome {
        Entries entries;
        std::optional<HistoryIndex> index;
    };

    // The scan task, on the pool (it reads no field but the pool and its
    // width): the previous state (the cache on a first load), the scan, the
    // cache, the index.
    Outcome update(const QString& configDirectory, bool firstLoad, Entries previous);
    void finish(Outcome outcome);

    std::optional<HistoryIndex> m_index;
    Entries m_entries;
    bool m_running = false;
    QList<Completion> m_waiters;
    QThreadPool m_pool;
    int m_width;
};

}  // namespace quenmar
