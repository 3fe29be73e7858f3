#pragma once

#include "accounts/LimitSource.h"
#include "accounts/UsageSample.h"
#include "core/Clock.h"
#include "history/HistorySession.h"
#include "stats/PromptEvent.h"
#include "stats/StatsComputation.h"
#include "stats/StatsSnapshot.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;

namespace quenmar {

class OverlayPanel;

// The state behind the statistics overlay: the user's choices, the inputs
// read from the three sources, and the last computed snapshot. While started
// it re-reads the sources every 15 seconds and takes the overlay's keys. The
// heavy work runs in pool tasks; only the latest requested snapshot is shown.
class StatsModel : public QObject {
    Q_OBJECT
public:
    struct Sources {
        // Read on the main thread at every computation.
        std::function<QList<LimitSource>()> limits = [] { return QList<LimitSource>(); };
        std::function<QFuture<QList<UsageSample>>()> samples;
        std::function<QFuture<QList<HistorySession>>()> sessions;
    };
    // Runs one computation off the main thread; tests answer it by hand.
    using Computation = std::function<QFuture<StatsSnapshot>(StatsInputs, double now, StatsCalendar)>;

    static constexpr std::chrono::seconds refreshInterval{15};

    explicit StatsModel(Sources sources, const Clock& clock = Clock::system(), QObject* parent = nullptr);

    // Sources that answer empty lists: the model until the services run.
    static Sources emptySources();

    // The overlay opened in `panel`: a refresh now and 15 s after each one,
    // and the panel's keys go through `handleKey`.
    void start(OverlayPanel* panel);
    // Ends the refreshes and gives the keys back; choices and data stay.
    void stop();
    bool isStarted() const { return m_started; }

    const std::optional<StatsSnapshot>& snapshot() const { return m_snapshot; }
    bool readingPrompts() const { return m_readingPrompts; }
    StatsRange range() const { return m_range; }
    const QSet<QString>& filter() const { return m_filter; }
    ProjectSort sort() const { return m_sort; }
    const std::optional<QString>& cursor() const { return m_cursor; }
    int generation() const { return m_generation; }

    void setRange(StatsRange range);
    void setFilter(const QSet<QString>& filter);
    void setSort(ProjectSort sort);
    void setCursor(const std::optional<QString>& cursor);
    void toggleFilter(const QString& project);

    // Computes a new snapshot from the current inputs.
    void rebuild(std::function<void()> done = nullptr);
    // The overlay's keys; true when taken. Nothing is taken while a
    // modifier is held.
    bool handleKey(QKeyEvent* event);

    void setComputation(Computation computation) { m_compute = std::move(computation); }

signals:
    // A choice, the snapshot or the reading state changed.
    void changed();
    // The cursor moved to a project (not to none).
    void cursorMoved(const QString& project);
    // One reading of the sources ended; the next waits 15 s from here.
    void refreshed();

private:
    void refresh(int run);
    void reload(int run, std::function<void()> done);
    // The second half of `reload`: the prompt events from the transcripts.
    void readPrompts(int run, std::function<void()> done);
    void moveCursor(int step);

    Sources m_sources;
    const Clock& m_clock;
    Computation m_compute;
    std::optional<StatsSnapshot> m_snapshot;
    bool m_readingPrompts = true;
    StatsRange m_range = StatsRange::week;
    QSet<QString> m_filter;
    ProjectSort m_sort = ProjectSort::count;
    std::optional<QString> m_cursor;
    QList<UsageSample> m_samples;
    QList<PromptEvent> m_events;
    int m_generation = 0;
    int m_run = 0;
    bool m_started = false;
    QPointer<OverlayPanel> m_panel;
};

}  // namespace quenmar
