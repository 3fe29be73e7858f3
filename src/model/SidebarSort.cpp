/*
 * Orders groups and their sessions by name or by status, or leaves them as they came. sortGroups
 * works on a copy: it sorts the session keys inside each group first and the groups afterwards.
 * flatSessions instead gives up the grouping and orders pairs of session and group, falling back
 * to a saved order when the mode is off. Both rely on sessionPrecedes, so two sessions compare
 * alike in either view, and the sorts are stable, so ties keep their incoming order.
 */
#include "model/SidebarSort.h"

#include <QCollator>

#include <algorithm>

namespace quenmar {

namespace {

// The comparison a file browser uses for names: numbers by value, case only
// as a last resort. The C locale collates bytewise, so it falls back to the
// root collation there.
QCollator& nameCollator()
{
    // Each thread gets its own collator, as one QCollator must not be used by several threads at
    // once. The default locale is read at a thread's first comparison, so a later change of it
    // does not reach that thread. Numeric mode puts "tab 9" before "tab 10".
    thread_local QCollator collator = [] {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    return collator;
}

bool namePrecedes(const QString& a, const QString& b)
{
    return nameCollator().compare(a, b) < 0;
}

// The default rank lies one past the highest value of statusRank, so the first known session
// lowers it and an untouched key sorts last.
struct GroupStatusKey {
    int rank = 4;
    double latestStart = 0;
};

// Rank and start are gathered independently: a waiting session started at 100 and an idle one
// started at 200 give rank 0 with latestStart 200.
GroupStatusKey groupStatusKey(const Group& group, const SidebarSort::SessionMap& sessions)
{
    GroupStatusKey key;
    bool any = false;
    for (const QString& id : group.sessionIds) {
        auto found = sessions.constFind(id);
        if (found == sessions.constEnd())
            continue;
        key.rank = std::min(key.rank, SidebarSort::statusRank(found->status()));
        // The first known start is taken as it is, so the default 0 never competes with a real
        // value.
        key.latestStart = any ? std::max(key.latestStart, found->startedAt) : found->startedAt;
        any = true;
    }
    return key;
}

void sortSessionKeys(QStringList& keys, const SidebarSort::SessionMap& sessions, SidebarSort::Mode mode)
{
    // Keys without a session keep their place; the known ones are sorted
    // among the positions they occupy.
    QList<qsizetype> places;
    QList<std::pair<QString, const Session*>> known;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        auto found = sessions.constFind(keys[i]);
        if (found == sessions.constEnd())
            continue;
        places.append(i);
        // The pointer leads into the map itself, which must stay unchanged until the sort is done.
        known.append({keys[i], &*found});
    }
    std::stable_sort(known.begin(), known.end(), [mode](const auto& a, const auto& b) {
        return SidebarSort::sessionPrecedes(*a.second, *b.second, mode);
    });
    // With keys a, x, b and x unknown, places holds 0 and 2; if b precedes a, the result is b, x,
    // a.
    for (qsizetype i = 0; i < places.size(); ++i)
        keys[places[i]] = known[i].first;
}

}  // namespace

QString SidebarSort::modeText(Mode mode)
{
    switch (mode) {
    case Mode::off: return QStringLiteral("off");
    case Mode::alpha: return QStringLiteral("alpha");
    case Mode::status: return QStringLiteral("status");
    }
    return QStringLiteral("off");
}

SidebarSort::Mode SidebarSort::modeFromText(const std::optional<QString>& text)
{
    // Comparing with modeText keeps both directions in step, but a new mode must be entered in
    // allModes as well as in that switch.
    for (Mode mode : allModes)
        if (text && *text == modeText(mode))
            return mode;
    return Mode::off;
}

int SidebarSort::statusRank(SessionStatus status)
{
    switch (status) {
    case SessionStatus::waiting: return 0;
    case SessionStatus::error: return 1;
    case SessionStatus::running: return 2;
    case SessionStatus::idle: return 3;
    }
    return 3;
}

// Any mode but alpha compares by status, off included, so callers handle off before they sort with
// this.
bool SidebarSort::sessionPrecedes(const Session& a, const Session& b, Mode mode)
{
    if (mode == Mode::alpha)
        return namePrecedes(a.title(), b.title());
    const int rankA = statusRank(a.status()), rankB = statusRank(b.status());
    if (rankA != rankB)
        return rankA < rankB;
    return a.startedAt > b.startedAt;
}

QList<Group> SidebarSort::sortGroups(const QList<Group>& groups, const SessionMap& sessions, Mode mode)
{
    if (mode == Mode::off)
        return groups;
    QList<Group> sorted = groups;
    for (Group& group : sorted)
        sortSessionKeys(group.sessionIds, sessions, mode);
    if (mode == Mode::alpha) {
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Group& a, const Group& b) { return namePrecedes(a.name, b.name); });
        return sorted;
    }
    // The keys are computed once per group, not anew in each comparison.
    QList<std::pair<GroupStatusKey, Group>> keyed;
    for (const Group& group : sorted)
        keyed.append({groupStatusKey(group, sessions), group});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.rank != b.first.rank)
            return a.first.rank < b.first.rank;
        return a.first.latestStart > b.first.latestStart;
    });
    sorted.clear();
    for (auto& entry : keyed)
        sorted.append(entry.second);
    return sorted;
}

QList<SidebarSort::FlatEntry> SidebarSort::flatSessions(const QList<Group>& groups,
                                                         const SessionMap& sessions, Mode mode,
                                                         const QStringList& savedFlatOrder)
{
    QList<FlatEntry> entries;
    // A session listed in two groups yields two entries, and a key without a session yields none.
    for (const Group& group : groups)
        for (const QString& key : group.sessionIds)
            if (auto found = sessions.constFind(key); found != sessions.constEnd())
                entries.append({*found, group});
    if (mode != Mode::off) {
        std::stable_sort(entries.begin(), entries.end(), [mode](const FlatEntry& a, const FlatEntry& b) {
            return sessionPrecedes(a.first, b.first, mode);
        });
        return entries;
    }
    // A key saved twice counts at its first position.
    QHash<QString, qsizetype> position;
    // For a, b, a the third step looks up a, finds 0 and stores 0 again, not 2.
    for (qsizetype i = 0; i < savedFlatOrder.size(); ++i)
        position.insert(savedFlatOrder[i], position.value(savedFlatOrder[i], i));
    // Saved positions decide only between two placed sessions; two unplaced ones go newest first.
    std::stable_sort(entries.begin(), entries.end(), [&](const FlatEntry& a, const FlatEntry& b) {
        auto pa = position.constFind(a.first.id), pb = position.constFind(b.first.id);
        const bool placedA = pa != position.constEnd(), placedB = pb != position.constEnd();
        if (placedA && placedB)
            return *pa < *pb;
        if (placedA != placedB)
            return placedB;  // not yet placed sessions come first
        return a.first.startedAt > b.first.startedAt;
    });
    return entries;
}

}  // namespace quenmar
