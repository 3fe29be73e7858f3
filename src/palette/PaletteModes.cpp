/*
 * Turns the palette's text into its lines. The first character picks the mode: ">" commands, "/"
 * terminal text, "#" history, "@" remote hosts; other text searches groups and sessions, and empty
 * text lists the sessions. Hosts, remote sessions and the history refresh are slow, so a mark in
 * PaletteCaches is set before each request and later calls do not repeat it. Until there is a
 * result a loading line stands in, and lines() has to be asked again once it arrives. The lines
 * carry closures that do their work when run.
 */
#include "palette/PaletteModes.h"

#include "model/FuzzyMatch.h"
#include "model/PathNames.h"
#include "model/TextCompare.h"
#include "platform/Localized.h"
#include "ui/EditGroupModel.h"
#include "ui/RelativeDate.h"

#include <QDateTime>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace quenmar {
namespace {

// The first `count` characters as the reader counts them.
QString firstCharacters(const QString& text, int count)
{
    // A character takes at least one code unit, so a text this short needs no scan.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int taken = 0; taken < count; ++taken) {
        end = finder.toNextBoundary();
        // The text ran out before the count was reached.
        if (end == -1)
            return text;
    }
    return text.left(end);
}

// Counts as the reader does: "ab" has its first boundary at 1 of 2 and passes, while one emoji
// made of two code units has it at 2 of 2 and does not.
bool hasTwoCharacters(const QString& text)
{
    if (text.size() < 2)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype first = finder.toNextBoundary();
    return first != -1 && first < text.size();
}

QString shortPath(const QString& path)
{
    return EditGroupModel::abbreviateHome(path);
}

QString preview(const PaletteSource::SessionEntry& entry)
{
    // The last line of output says most about a session; one without any shows its folder.
    const QString text = entry.lines.isEmpty() ? shortPath(entry.session.cwd) : entry.lines.last();
    return firstCharacters(text, PaletteModes::previewLength);
}

bool haystackMatches(const QString& query, const Session& session)
{
    return fuzzyMatch(query, session.title() + u' ' + session.cwd);
}

// `first` is the index of a known hit, or -1 for none. Hits do not overlap: "aa" is found twice in
// "aaaa", at 0 and 2. The query must not be empty, or the search would stop advancing;
// terminalItems() sees to that.
int countOccurrences(const QString& line, const QString& query, qsizetype first)
{
    int count = 0;
    for (qsizetype at = first; at >= 0; at = line.indexOf(query, at + query.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

QSet<QString> keysOf(const QList<PaletteItem>& items)
{
    QSet<QString> keys;
    // Group headers and past sessions that are not live have no key and are skipped.
    for (const PaletteItem& item : items)
        if (item.sessionKey)
            keys.insert(*item.sessionKey);
    return keys;
}

// A line that only informs: running it does nothing.
PaletteItem inertItem(const QString& label, const QString& sub)
{
    return {label, sub, std::nullopt, std::nullopt, std::nullopt, 0, [] {}};
}

}  // namespace

// remoteError can stay, since remoteItems() reads it only for a host that has an answer, and
// storeRemote() writes both together.
void PaletteCaches::reset()
{
    remoteCache.clear();
    buffersCache.reset();
    hostsAsked = false;
    hostsCache.reset();
    historyRefreshed = false;
}

PaletteModes::PaletteModes(const PaletteSource& source, PaletteCaches& caches, Completions completions,
                           const Clock& clock)
    : m_source(source), m_caches(caches), m_completions(std::move(completions)), m_clock(clock)
{
}

// The second part is the set of sessions the lines point at. Modes that do not look for sessions
// give no set, which differs from the empty set of a search without hits.
PaletteModes::Lines PaletteModes::lines(const QString& text)
{
    if (text.isEmpty())
        return {defaultItems(), std::nullopt};
    const QString rest = text.mid(1);
    switch (text.front().unicode()) {
    case u'>':
        return {commandItems(trimBlanks(rest)), std::nullopt};
    case u'/': {
        // Not trimmed, unlike commands and history: blanks are part of the text looked for.
        QList<PaletteItem> items = terminalItems(rest);
        return {items, keysOf(items)};
    }
    case u'#': {
        QList<PaletteItem> items = historyItems(trimBlanks(rest));
        return {items, keysOf(items)};
    }
    case u'@':
        return {remoteItems(rest), std::nullopt};
    default: {
        QList<PaletteItem> items = searchItems(text);
        return {items, keysOf(items)};
    }
    }
}

QList<PaletteItem> PaletteModes::commandItems(const QString& query) const
{
    QList<PaletteItem> items;
    for (const PaletteCommand& command : m_source.commands) {
        if (query.isEmpty() || fuzzyMatch(query, command.title))
            items.append({command.title, localized("Kommando"), std::nullopt, std::nullopt, std::nullopt, 0,
                          command.action});
    }
    return items;
}

PaletteItem PaletteModes::sessionItem(const PaletteSource::SessionEntry& entry, int indent) const
{
    const QString key = entry.session.id;
    // The closure copies callback and key, so the line can be run after this object and the entry
    // are gone.
    return {entry.session.title(), preview(entry), std::nullopt, entry.session.status(), key, indent,
            [onFocus = m_source.onFocusSession, key] { onFocus(key); }};
}

PaletteItem PaletteModes::groupItem(const Group& group) const
{
    return {QStringLiteral("▾ ") + group.name, shortPath(group.cwd), std::nullopt, std::nullopt, std::nullopt, 0,
            [onFit = m_source.onFitGroup, id = group.id] { onFit(id); }};
}

QList<PaletteItem> PaletteModes::defaultItems() const
{
    QList<PaletteSource::SessionEntry> entries = m_source.sessions;
    // Waiting sessions come first and both halves keep their order: A, B waiting, C, D waiting
    // becomes B, D, A, C.
    std::stable_partition(entries.begin(), entries.end(), [](const PaletteSource::SessionEntry& entry) {
        return entry.session.status() == SessionStatus::waiting;
    });
    QList<PaletteItem> items;
    items.reserve(entries.size());
    for (const PaletteSource::SessionEntry& entry : entries) {
        PaletteItem item = sessionItem(entry, 0);
        // This list has no group headers, so the group's name goes in the right column.
        if (entry.group)
            item.group = entry.group->name;
        items.append(std::move(item));
    }
    return items;
}

QList<PaletteSource::SessionEntry> PaletteModes::sessionsInGroup(const QString& groupId) const
{
    QList<PaletteSource::SessionEntry> entries;
    for (const PaletteSource::SessionEntry& entry : m_source.sessions)
        if (entry.group && entry.group->id == groupId)
            entries.append(entry);
    return entries;
}

// Three passes set the order. A group whose name matches comes first with its whole set of
// sessions, then groups where only sessions match, with just those, and last the sessions without
// a group. `named` keeps a group from the first pass out of the second.
QList<PaletteItem> PaletteModes::searchItems(const QString& query) const
{
    QList<PaletteItem> items;
    QSet<QString> named;
    for (const Group& group : m_source.groups) {
        if (!fuzzyMatch(query, group.name))
            continue;
        named.insert(group.id);
        items.append(groupItem(group));
        for (const PaletteSource::SessionEntry& entry : sessionsInGroup(group.id))
            items.append(sessionItem(entry, 1));
    }
    for (const Group& group : m_source.groups) {
        if (named.contains(group.id))
            continue;
        QList<PaletteItem> found;
        for (const PaletteSource::SessionEntry& entry : sessionsInGroup(group.id))
            if (haystackMatches(query, entry.session))
                found.append(sessionItem(entry, 1));
        if (found.isEmpty())
            continue;
        items.append(groupItem(group));
        items.append(found);
    }
    for (const PaletteSource::SessionEntry& entry : m_source.sessions)
        if (!entry.group && haystackMatches(query, entry.session))
            items.append(sessionItem(entry, 0));
    return items;
}

PaletteItem PaletteModes::hostItem(const QString& host, const QString& detail,
                                   const std::shared_ptr<const PaletteSource::Connect>& connect)
{
    // No session name is passed on, which leaves the choice to the connect callback.
    return {host, detail.arg(host), std::nullopt, std::nullopt, std::nullopt, 0,
            [connect, host] { (*connect)(host, std::nullopt); }};
}

QList<PaletteItem> PaletteModes::remoteItems(const QString& query)
{
    // The mark is set before the request, so further typing does not ask again while the answer is
    // under way. The callback holds a copy of the completion, not this object, which may be gone
    // by then.
    if (!std::exchange(m_caches.hostsAsked, true)) {
        auto done = m_completions.hosts;
        m_source.hosts([done](QStringList hosts) {
            if (done)
                done(std::move(hosts));
        });
    }
    QList<PaletteItem> items;
    const qsizetype colon = query.indexOf(u':');
    if (colon < 0) {
        if (!m_caches.hostsCache)
            return {inertItem(localized("lädt …"), localized("Hosts aus ~/.ssh/config"))};
        // Shared by every line: a config may name ten thousand hosts.
        const QString detail = localized("ssh · ⏎ tmux attach · „%1:“ wählt die Session");
        const auto connect = std::make_shared<const PaletteSource::Connect>(m_source.onConnect);
        // Without a filter the final size is known.
        if (query.isEmpty())
            items.reserve(m_caches.hostsCache->size());
        for (const QString& host : std::as_const(*m_caches.hostsCache))
            if (query.isEmpty() || fuzzyMatch(query, host))
                items.append(hostItem(host, detail, connect));
        return items;
    }
    // The first colon divides: "box: dev" gives host "box" and session "dev". Later colons belong
    // to the session name.
    const QString host = query.left(colon);
    const QString want = trimBlanks(query.mid(colon + 1));
    const auto connect = m_source.onConnect;
    // Offered before the host has answered, so a new session can be started without waiting for
    // the list.
    if (!want.isEmpty())
        items.append({localized("Neu: %1").arg(want), localized("tmux new -As auf %1").arg(host), std::nullopt,
                      std::nullopt, std::nullopt, 0, [connect, host, want] { connect(host, want); }});
    // A missing entry means the host was not asked; an entry without a value means the answer is
    // still due.
    if (!m_caches.remoteCache.contains(host)) {
        m_caches.remoteCache.insert(host, std::nullopt);
        auto remote = m_completions.remote;
        m_source.remoteSessions(host, [remote, host](std::optional<QStringList> names) {
            if (remote)
                remote(host, std::move(names));
        });
    }
    // Three states follow: no value is still loading, an empty list is a failure or no server, and
    // names become lines.
    const std::optional<QStringList> names = m_caches.remoteCache.value(host);
    if (!names) {
        items.append(inertItem(localized("lädt …"), localized("tmux ls auf %1").arg(host)));
    } else if (names->isEmpty()) {
        const QString label = m_caches.remoteError.value(host) ? localized("%1 nicht erreichbar").arg(host)
                                                               : localized("kein tmux-Server auf %1").arg(host);
        items.append(inertItem(label, localized("„Neu: …“ versucht es trotzdem")));
    } else {
        for (const QString& name : *names)
            if (want.isEmpty() || fuzzyMatch(want, name))
                items.append({name, localized("tmux-Session auf %1").arg(host), std::nullopt, std::nullopt,
                              std::nullopt, 0, [connect, host, name] { connect(host, name); }});
    }
    return items;
}

// A failure arrives as no value but is stored as an empty list plus the error flag; stored as it
// came, it would look like a request still under way.
void PaletteModes::storeRemote(PaletteCaches& caches, const QString& host, const std::optional<QStringList>& names)
{
    caches.remoteCache.insert(host, names.value_or(QStringList()));
    caches.remoteError.insert(host, !names.has_value());
}

QList<PaletteItem> PaletteModes::historyItems(const QString& query)
{
    // The refresh is started once, but the index is read on each call, so an index already there
    // is searched while newer entries are still being read.
    if (!m_caches.historyRefreshed) {
        m_caches.historyRefreshed = true;
        auto done = m_completions.history;
        m_source.refreshHistory([done](bool changed) {
            if (done)
                done(changed);
        });
    }
    const std::optional<HistoryIndex> index = m_source.history();
    if (!index)
        return {inertItem(localized("Verlauf wird eingelesen …"),
                          localized("beim ersten Mal einmalig alle Transcripts, danach nur neue"))};
    QList<PaletteItem> items;
    for (const HistoryHit& hit : index->search(query, historyLimit))
        items.append(historyItem(hit));
    return items;
}

PaletteItem PaletteModes::historyItem(const HistoryHit& hit) const
{
    const HistorySession& session = hit.session;
    // The time is in seconds and is multiplied before the cast, so a fraction is kept to the
    // millisecond.
    const QDateTime active = QDateTime::fromMSecsSinceEpoch(qint64(session.lastActive * 1000));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now().time_since_epoch()).count());
    PaletteItem item;
    item.label = session.displayTitle();
    item.sub = hit.snippet.value_or(shortPath(session.cwd));
    item.group = lastPathComponent(session.cwd) + QStringLiteral(" · ") + shortRelativeDate(active, now);
    // A past session that is still open takes the live one's status and id, so it can be
    // highlighted like any other.
    if (const auto live = m_source.liveBySessionId.constFind(session.sessionId);
        live != m_source.liveBySessionId.constEnd()) {
        item.status = live->status();
        item.sessionKey = live->id;
    }
    item.run = [resume = m_source.onResumeHistory, session] { resume(session); };
    return item;
}

QList<PaletteItem> PaletteModes::terminalItems(const QString& query)
{
    if (!hasTwoCharacters(query))
        return {};
    // The buffers are fetched once and kept until the caches are reset, so further typing searches
    // the same text.
    if (!m_caches.buffersCache)
        m_caches.buffersCache = m_source.buffers();
    QList<PaletteItem> items;
    for (const PaletteSource::SessionEntry& entry : std::as_const(*m_caches.buffersCache)) {
        // Hits in the session's earlier lines, which makes it the index of the next line's first
        // hit. With query "foo" and lines "foo foo", "bar", "Foo", the two items get 0 and 2.
        int seen = 0;
        const QString key = entry.session.id;
        const QString title = entry.session.title();
        const std::optional<QString> group =
            entry.group ? std::optional<QString>(entry.group->name) : std::nullopt;
        for (const QString& line : entry.lines) {
            // Must ignore case just as countOccurrences() does, or the indices would drift.
            const qsizetype first = line.indexOf(query, 0, Qt::CaseInsensitive);
            if (first < 0)
                continue;
            items.append({trimBlanks(line), title, group, entry.session.status(), key, 0,
                          [find = m_source.onFindInSession, key, query, seen] { find(key, query, seen); }});
            // The limit covers the sessions together, so one with many hits can use it up before
            // later ones are searched.
            if (items.size() == terminalLineLimit)
                return items;
            seen += countOccurrences(line, query, first);
        }
    }
    return items;
}

}  // namespace quenmar
