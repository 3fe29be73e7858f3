/*
 * Turns prompt history, usage samples and limit sources into the snapshot the statistics show.
 * Sessions are first flattened by promptEvents into one event per distinct time. computeSnapshot
 * then cuts the events to the window, assigns colour slots and builds the bars and the project
 * list, while the limit curves come from the samples. One slot table serves both bars and list, so
 * a project has the same colour in both. The current time is passed in rather than read here.
 */
#include "stats/StatsComputation.h"

#include "stats/LimitCurves.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <map>
#include <unordered_set>

namespace quenmar {

namespace {

// Matches the seven palette entries of slotColor, which wraps by remainder; with more slots two
// projects would share a colour.
constexpr int slotCount = 7;
constexpr double thirtyDays = 2'592'000;

using Slots = QHash<QString, int>;

// Slots by the last 30 days' prompts, then all prompts, then name: the
// same for every range, so a project keeps its colour when the range changes.
Slots globalSlots(const QList<PromptEvent>& events, double now)
{
    struct Tally {
        qint64 recent = 0;
        qint64 total = 0;
    };
    QHash<QString, Tally> tallies;
    for (const PromptEvent& event : events) {
        Tally& tally = tallies[event.project];
        ++tally.total;
        if (event.time >= now - thirtyDays)
            ++tally.recent;
    }
    QStringList names = tallies.keys();
    // Names are unique keys, so the last comparison settles every tie and the result doesn't
    // depend on the hash's iteration order. The lookups find existing keys; an insertion here
    // could move the tallies that x and y refer to.
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const Tally& x = tallies[a];
        const Tally& y = tallies[b];
        if (x.recent != y.recent)
            return x.recent > y.recent;
        if (x.total != y.total)
            return x.total > y.total;
        return a < b;
    });
    Slots table;
    for (int i = 0; i < std::min<qsizetype>(slotCount, names.size()); ++i)
        table.insert(names[i], i);
    return table;
}

// Under a filter the chosen projects keep their colours, and those without
// one take the free slots, busiest first.
Slots slotsInUse(const Slots& global, const QSet<QString>& filter, const QList<PromptEvent>& inRange)
{
    if (filter.isEmpty())
        return global;
    Slots kept;
    for (auto it = global.begin(); it != global.end(); ++it) {
        if (filter.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    // Chosen projects without a slot start at zero, so those with no prompts in the range still
    // queue, behind the busier ones.
    QHash<QString, qint64> counts;
    for (const QString& name : filter) {
        if (!kept.contains(name))
            counts.insert(name, 0);
    }
    for (const PromptEvent& event : inRange) {
        if (counts.contains(event.project))
            ++counts[event.project];
    }
    QStringList waiting = counts.keys();
    std::sort(waiting.begin(), waiting.end(), [&](const QString& a, const QString& b) {
        if (counts[a] != counts[b])
            return counts[a] > counts[b];
        return a < b;
    });
    QList<int> used = kept.values();
    qsizetype next = 0;
    // Say the filter holds a project with slot 0 and two without, with 9 and 4 prompts: these take
    // slots 1 and 2. Once all seven are used, the rest go without.
    for (int slot = 0; slot < slotCount && next < waiting.size(); ++slot) {
        if (!used.contains(slot))
            kept.insert(waiting[next++], slot);
    }
    return kept;
}

std::optional<int> slotOf(const Slots& table, const QString& project)
{
    const auto it = table.constFind(project);
    return it == table.constEnd() ? std::nullopt : std::optional(it.value());
}

QList<PromptBar> promptBars(const QList<PromptEvent>& shown, const Slots& table, StatsRange range, double from,
                            double now, const StatsCalendar& calendar)
{
    const BucketStarts buckets(calendar, range, from, now);
    std::map<double, QHash<QString, qint64>> perBucket;
    for (const PromptEvent& event : shown) {
        // Projects without a slot are pooled under the empty key and become one segment per
        // bucket.
        const QString key = table.contains(event.project) ? event.project : QString();
        ++perBucket[buckets.startOf(event.time)][key];
    }
    QList<PromptBar> bars;
    for (const auto& [start, counts] : perBucket) {
        const double end = calendar.bucketEnd(range, start);
        QStringList keys = counts.keys();
        // A key without a slot ranks 7, after slots 0 to 6, and so is stacked on top.
        const auto rank = [&](const QString& key) { return slotOf(table, key).value_or(slotCount); };
        std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) { return rank(a) < rank(b); });
        qint64 total = 0;
        for (const QString& key : keys) {
            // A segment starts where the one below it ended: counts of 3 and 2 give 0 to 3 and 3
            // to 5.
            const qint64 high = total + counts.value(key);
            bars.append({start, end, key, key.isEmpty() ? std::nullopt : slotOf(table, key), total, high});
            total = high;
        }
    }
    return bars;
}

// The order a file browser uses: numbers by value, case ignored.
QCollator nameCollator()
{
    QLocale locale;
    // The C locale belongs to no language, so US English supplies the sorting rules instead.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QList<ProjectCount> projectList(const QList<PromptEvent>& inRange, const Slots& table, const QSet<QString>& filter,
                                ProjectSort sort)
{
    QHash<QString, ProjectCount> byName;
    // Counts the window's events before the filter, so projects left out of it stay in the list,
    // marked as not included and without a slot.
    for (const PromptEvent& event : inRange) {
        ProjectCount& project = byName[event.project];
        project.name = event.project;
        ++project.count;
        project.last = std::max(project.last, event.time);
    }
    QList<ProjectCount> projects;
    for (ProjectCount project : std::as_const(byName)) {
        project.included = filter.isEmpty() || filter.contains(project.name);
        project.slot = project.included ? slotOf(table, project.name) : std::nullopt;
        projects.append(project);
    }
    const QCollator collator = nameCollator();
    const auto byNameOrder = [&](const ProjectCount& a, const ProjectCount& b) {
        return collator.compare(a.name, b.name) < 0;
    };
    // Equal counts or equal times leave the switch and fall back to the name.
    std::sort(projects.begin(), projects.end(), [&](const ProjectCount& a, const ProjectCount& b) {
        switch (sort) {
        case ProjectSort::count:
            if (a.count != b.count)
                return a.count > b.count;
            break;
        case ProjectSort::recent:
            if (a.last != b.last)
                return a.last > b.last;
            break;
        case ProjectSort::name: break;
        }
        return byNameOrder(a, b);
    });
    return projects;
}

}  // namespace

// For /src/app/.claude/worktrees/fix the cut leaves /src/app, and the project is app. Just the
// last part of the path counts, so folders of that name in different places share one project.
QString projectOf(const QString& cwd)
{
    static const QString worktrees = QStringLiteral("/.claude/worktrees/");
    const qsizetype at = cwd.indexOf(worktrees);
    const QString folder = at < 0 ? cwd : cwd.left(at);
    return folder.section(u'/', -1);
}

QList<PromptEvent> promptEvents(const QList<HistorySession>& sessions)
{
    std::unordered_set<double> taken;
    QList<PromptEvent> events;
    for (const HistorySession& session : sessions) {
        const QString project = projectOf(session.cwd);
        for (const double time : session.promptTimes) {
            // insert reports false for a time already seen, whichever session had it, so the first
            // session in the list keeps the prompt. Times must match exactly to count as the same.
            if (taken.insert(time).second)
                events.append({time, project});
        }
    }
    return events;
}

StatsSnapshot computeSnapshot(const StatsInputs& inputs, double now, const StatsCalendar& calendar)
{
    StatsSnapshot snapshot;
    snapshot.range = inputs.range;
    snapshot.now = now;
    snapshot.from = now - rangeSpan(inputs.range);
    snapshot.filter = inputs.filter;
    snapshot.sort = inputs.sort;

    // `inRange` holds the window's events for the project list and the free slots; `shown` is the
    // part that passes the filter, for the bars and the total.
    QList<PromptEvent> inRange;
    QList<PromptEvent> shown;
    for (const PromptEvent& event : inputs.events) {
        if (event.time < snapshot.from || event.time > now)
            continue;
        inRange.append(event);
        if (inputs.filter.isEmpty() || inputs.filter.contains(event.project))
            shown.append(event);
    }
    const Slots table = slotsInUse(globalSlots(inputs.events, now), inputs.filter, inRange);
    for (const LimitSource& source : inputs.sources)
        snapshot.limits.append(limitCurves(source, inputs.samples, inputs.range, snapshot.from, now));
    snapshot.bars = promptBars(shown, table, inputs.range, snapshot.from, now, calendar);
    snapshot.projects = projectList(inRange, table, inputs.filter, inputs.sort);
    snapshot.promptTotal = shown.size();
    snapshot.days = calendar.dayMarks(inputs.range, snapshot.from, now);
    return snapshot;
}

}  // namespace quenmar
