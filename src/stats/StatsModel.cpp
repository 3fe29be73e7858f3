/*
 * Drives the overlay's data from the main thread. A refresh reads the samples, rebuilds, reads the
 * sessions, turns them into events in the pool, rebuilds again and then sleeps until the next
 * round; user choices start rebuilds of their own. Two counters keep late answers apart: m_run
 * tells which start a refresh loop belongs to, and m_generation which rebuild is the newest.
 * Continuations return to the main thread before they touch the members, so these need no lock.
 */
#include "stats/StatsModel.h"

#include "platform/ClockTimer.h"
#include "platform/MainThreadContinuation.h"
#include "stats/PoolTask.h"
#include "ui/OverlayPanel.h"

#include <QKeyEvent>

#include <chrono>

namespace quenmar {

namespace {

template <class T>
QFuture<T> readyFuture(T value)
{
    return QtFuture::makeReadyFuture(std::move(value));
}

double secondsNow(const Clock& clock)
{
    return std::chrono::duration<double>(clock.now().time_since_epoch()).count();
}

std::optional<StatsRange> rangeOfDigit(const QString& text)
{
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    if (!isNumber || value < 1 || value > 4)
        return std::nullopt;
    // The cast relies on the enum's order: 1 is day and 4 is year.
    return static_cast<StatsRange>(value - 1);
}

}  // namespace

StatsModel::StatsModel(Sources sources, const Clock& clock, QObject* parent)
    : QObject(parent), m_sources(std::move(sources)), m_clock(clock)
{
    // Calling an empty std::function throws, so missing sources are replaced by ones answering
    // empty lists; emptySources counts on this.
    if (!m_sources.limits)
        m_sources.limits = [] { return QList<LimitSource>(); };
    if (!m_sources.samples)
        m_sources.samples = [] { return readyFuture(QList<UsageSample>()); };
    if (!m_sources.sessions)
        m_sources.sessions = [] { return readyFuture(QList<HistorySession>()); };
    m_compute = [](StatsInputs inputs, double now, StatsCalendar calendar) {
        // The task owns its inputs and doesn't touch the model, which may be gone before the task
        // ends.
        return inPool([inputs = std::move(inputs), now, calendar] { return computeSnapshot(inputs, now, calendar); });
    };
}

StatsModel::Sources StatsModel::emptySources()
{
    return {};
}

void StatsModel::start(OverlayPanel* panel)
{
    if (m_started)
        return;
    m_started = true;
    const int run = ++m_run;
    if (!m_readingPrompts) {
        m_readingPrompts = true;
        emit changed();
    }
    m_panel = panel;
    if (panel) {
        // The hook holds a guarded pointer, so a panel that outlives the model finds it null and
        // the key is not taken.
        panel->keyHook = [self = QPointer<StatsModel>(this)](QKeyEvent* event) {
            return self && self->handleKey(event);
        };
    }
    refresh(run);
}

void StatsModel::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // Makes a sleeping refresh return at its first check. A reading under way still stores its
    // data but isn't followed by another.
    ++m_run;
    if (m_panel)
        m_panel->keyHook = nullptr;
    m_panel.clear();
}

void StatsModel::refresh(int run)
{
    if (run != m_run)
        return;
    QPointer<StatsModel> self(this);
    reload(run, [self, run] {
        if (!self)
            return;
        emit self->refreshed();
        // A slot of refreshed() may have called stop, so the run is checked again before the next
        // sleep.
        if (run != self->m_run)
            return;
        ClockTimer::sleep(self->m_clock, refreshInterval, self)
            .then(mainThreadContext(), whileAlive(self, [self, run] { self->refresh(run); }));
    });
}

// The limits are shown as soon as the samples are in: their snapshot is
// published before the transcripts are read, which take longer.
void StatsModel::reload(int run, std::function<void()> done)
{
    QPointer<StatsModel> self(this);
    m_sources.samples().then(mainThreadContext(), whileAlive(this, [self, run, done](QList<UsageSample> samples) {
        self->m_samples = std::move(samples);
        // From the second round on, this rebuild uses the events of the previous reading until the
        // new ones arrive.
        self->rebuild([self, run, done] {
            if (self)
                self->readPrompts(run, done);
        });
    }));
}

void StatsModel::readPrompts(int run, std::function<void()> done)
{
    QPointer<StatsModel> self(this);
    m_sources.sessions().then(mainThreadContext(), whileAlive(this, [self, run, done](QList<HistorySession> sessions) {
        inPool([sessions = std::move(sessions)] { return promptEvents(sessions); })
            .then(mainThreadContext(), whileAlive(self, [self, run, done](QList<PromptEvent> events) {
                self->m_events = std::move(events);
                // A reading from an earlier run must not clear the flag that a newer start has
                // set.
                if (run == self->m_run && self->m_readingPrompts) {
                    self->m_readingPrompts = false;
                    emit self->changed();
                }
                self->rebuild(done);
            }));
    }));
}

void StatsModel::rebuild(std::function<void()> done)
{
    const int generation = ++m_generation;
    StatsInputs inputs{m_range, m_samples, m_sources.limits(), m_events, m_filter, m_sort};
    // The time is read here: a pool task may outlive the clock it was given.
    m_compute(std::move(inputs), secondsNow(m_clock), StatsCalendar::current())
        .then(mainThreadContext(), whileAlive(this, [this, generation, done](StatsSnapshot snapshot) {
            // Answers can arrive out of order; one with an older number is dropped, so it can't
            // replace the result for a later choice.
            if (generation == m_generation && m_snapshot != snapshot) {
                m_snapshot = std::move(snapshot);
                emit changed();
            }
            // Runs for a dropped answer too: the refresh chain waits on it, and a choice made
            // during a reading would otherwise end the refreshes.
            if (done)
                done();
        }));
}

void StatsModel::setRange(StatsRange range)
{
    if (range == m_range)
        return;
    m_range = range;
    // Announces the choice at once; the snapshot is still the old one until the rebuild answers.
    emit changed();
    rebuild();
}

void StatsModel::setFilter(const QSet<QString>& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit changed();
    rebuild();
}

void StatsModel::setSort(ProjectSort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit changed();
    rebuild();
}

void StatsModel::setCursor(const std::optional<QString>& cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    emit changed();
    if (cursor)
        emit cursorMoved(*cursor);
}

void StatsModel::toggleFilter(const QString& project)
{
    // Works on a copy because setFilter compares with m_filter; editing the member first would
    // look like no change.
    QSet<QString> filter = m_filter;
    if (!filter.remove(project))
        filter.insert(project);
    setFilter(filter);
}

bool StatsModel::handleKey(QKeyEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // KeypadModifier isn't in the set, so keypad keys still work.
    constexpr auto held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->modifiers() & held)
        return false;
    switch (event->key()) {
    case Qt::Key_Left: setRange(shorterRange(m_range)); return true;
    case Qt::Key_Right: setRange(longerRange(m_range)); return true;
    case Qt::Key_Up: moveCursor(-1); return true;
    case Qt::Key_Down: moveCursor(1); return true;
    case Qt::Key_Space:
        if (m_cursor)
            toggleFilter(*m_cursor);
        return true;
    case Qt::Key_Backspace: setFilter({}); return true;
    default: break;
    }
    if (const auto range = rangeOfDigit(event->text())) {
        setRange(*range);
        return true;
    }
    if (event->text() == u"s") {
        setSort(nextSort(m_sort));
        return true;
    }
    return false;
}

void StatsModel::moveCursor(int step)
{
    QStringList names;
    if (m_snapshot) {
        for (const ProjectCount& project : m_snapshot->projects)
            names.append(project.name);
    }
    if (names.isEmpty()) {
        setCursor(std::nullopt);
        return;
    }
    const qsizetype at = m_cursor ? names.indexOf(*m_cursor) : -1;
    // With no cursor, or one whose project has left the list, down enters at the first name and up
    // at the last.
    if (at < 0) {
        setCursor(step > 0 ? names.first() : names.last());
        return;
    }
    setCursor(names[std::clamp<qsizetype>(at + step, 0, names.size() - 1)]);
}

}  // namespace quenmar
