/*
 * Keeps the ordered list of session groups in memory and writes the whole list to one JSON file
 * after a change. Loading drops repeated session keys, and the methods that assign, move or adopt
 * sessions keep each key in one group. Ids, hosts and keys are compared through the text helpers
 * instead of ==, folders after normalising as well. Lookups hand out copies, so an edited group
 * reaches the store only through update(). When a save is refused or fails, the change stays in
 * memory.
 */
#include "model/GroupStore.h"

#include "model/PathNames.h"
#include "model/TextCompare.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

namespace quenmar {

namespace {

QString newGroupId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

template <class Predicate>
std::optional<Group> firstGroup(const QList<Group>& groups, Predicate matches)
{
    for (const Group& group : groups)
        if (matches(group))
            return group;
    return std::nullopt;
}

// Moves the element at `from` to `to`, `to` counted before the removal.
template <class T>
void moveElement(QList<T>& list, qsizetype from, qsizetype to)
{
    // For [A, B, C, D], from 0 to 2 gives [B, C, A, D] and from 3 to 1 gives [A, D, B, C]: the
    // element ends at index `to` either way.
    T element = list.takeAt(from);
    list.insert(to, std::move(element));
}

}  // namespace

// A given name is taken even when it is empty; the whole path serves when it has no last
// component.
QString groupNameForFolder(const QString& path, const std::optional<QString>& name)
{
    if (name)
        return *name;
    const QString component = lastPathComponent(path);
    return component.isEmpty() ? path : component;
}

GroupStore::GroupStore(const QString& path) : m_path(path)
{
    auto loaded = JSONFile::load<Group>(m_path, 1, [this](const QString& message) { m_lastError = message; });
    m_groups = loaded.items;
    m_protection = loaded.protection;
    // The list is cleaned in memory in any case; where save() refuses, the file keeps its
    // duplicates and the next start cleans them again.
    if (removeDuplicateSessionIds()) {
        qCCritical(lcGroups) << "groups.json: doppelte sessionIds über mehrere Gruppen bereinigt";
        save();
    }
}

// False means the file was not written; nothing is rolled back in m_groups. A refusal returns
// before m_saveState, so only real attempts are recorded there.
bool GroupStore::save()
{
    if (readOnly()) {
        qCCritical(lcGroups).noquote()
            << JSONFile::refusalMessage(QFileInfo(m_path).fileName(), m_protection);
        return false;
    }
    return m_saveState.record(
        JSONFile::save(m_groups, m_path, 1, [this](const QString& message) { m_lastError = message; }));
}

void GroupStore::retrySave()
{
    if (m_saveState.due())
        save();
}

// The first occurrence wins, in group order: [a, b] and [b, c] become [a, b] and [c]. Repeats
// inside one group go too. The caller saves.
bool GroupStore::removeDuplicateSessionIds()
{
    QSet<QString> seen;
    bool changed = false;
    for (Group& group : m_groups) {
        QStringList kept;
        for (const QString& key : group.sessionIds) {
            const QString canonical = canonicalText(key);
            if (seen.contains(canonical)) {
                changed = true;
                continue;
            }
            // The set compares exact strings, so it needs the canonical form; the group keeps the
            // key as it was spelled.
            seen.insert(canonical);
            kept.append(key);
        }
        group.sessionIds = kept;
    }
    return changed;
}

// Gives -1 for an unknown id. An index holds only until groups are removed or reordered.
qsizetype GroupStore::indexOfGroup(const QString& id) const
{
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        if (sameText(m_groups[i].id, id))
            return i;
    return -1;
}

std::optional<Group> GroupStore::groupWithId(const QString& id) const
{
    return firstGroup(m_groups, [&](const Group& g) { return sameText(g.id, id); });
}

std::optional<Group> GroupStore::groupContaining(const QString& sessionKey) const
{
    return firstGroup(m_groups, [&](const Group& g) { return containsText(g.sessionIds, sessionKey); });
}

std::optional<Group> GroupStore::localGroupForFolder(const QString& path) const
{
    // A group stored as "/a/" before folders were normalised is the group of "/a".
    const QString folder = normalizedFolder(path);
    // Remote groups carry the local home folder as cwd, so without isLocal() a lookup for that
    // folder could return one of them.
    return firstGroup(m_groups, [&](const Group& g) { return g.isLocal() && sameText(normalizedFolder(g.cwd), folder); });
}

std::optional<Group> GroupStore::groupForHost(const QString& host) const
{
    return firstGroup(m_groups, [&](const Group& g) { return g.host && sameText(*g.host, host); });
}

QString GroupStore::nextColor() const
{
    QSet<QString> used;
    for (const Group& group : m_groups)
        used.insert(canonicalText(group.color));
    return colorAfter(used, m_groups.size());
}

// The first unused palette colour, else one picked by count: if the palette had 8 entries, all
// used, 10 groups would give entry 2.
QString GroupStore::colorAfter(const QSet<QString>& usedColors, qsizetype groupCount)
{
    for (const char* color : palette)
        if (!usedColors.contains(canonicalText(QLatin1String(color))))
            return QLatin1String(color);
    return QLatin1String(palette[groupCount % palette.size()]);
}

// Only builds the group; add() stores it. Two calls without an add() between them get the same
// colour.
Group GroupStore::makeGroup(const QString& cwd, const std::optional<QString>& name) const
{
    return localGroup(cwd, name, nextColor());
}

Group GroupStore::makeRemoteGroup(const QString& host) const
{
    return remoteGroup(host, nextColor());
}

Group GroupStore::localGroup(const QString& cwd, const std::optional<QString>& name, const QString& color)
{
    const QString folder = normalizedFolder(cwd);
    return Group{newGroupId(), groupNameForFolder(folder, name), color, folder, {}, false, std::nullopt};
}

// The host doubles as the group's name.
Group GroupStore::remoteGroup(const QString& host, const QString& color)
{
    return Group{newGroupId(), host, color, QDir::homePath(), {}, false, host};
}

void GroupStore::add(const Group& group)
{
    m_groups.append(group);
    save();
}

// Replaces the whole stored group, its session keys included; an unknown id changes and saves
// nothing.
void GroupStore::update(const Group& group)
{
    const qsizetype index = indexOfGroup(group.id);
    if (index < 0)
        return;
    m_groups[index] = group;
    save();
}

// The group's sessions become ungrouped, so adoptUngrouped() gives them a home again if they are
// still in its list.
void GroupStore::removeGroup(const QString& id)
{
    m_groups.removeIf([&](const Group& g) { return sameText(g.id, id); });
    save();
}

void GroupStore::toggleFavorite(const QString& id)
{
    const qsizetype index = indexOfGroup(id);
    if (index < 0)
        return;
    m_groups[index].favorite = !m_groups[index].favorite;
    save();
}

// Neither saves nor drops groups it empties, so indexes into m_groups stay valid; saving is left
// to the caller.
void GroupStore::removeKeyEverywhere(const QString& sessionKey)
{
    for (Group& group : m_groups)
        group.sessionIds.removeIf([&](const QString& key) { return sameText(key, sessionKey); });
}

void GroupStore::assignSession(const QString& sessionKey, const QString& groupId)
{
    if (m_groups.isEmpty())
        return;
    // Taking the key out first keeps it in one group and puts it last in the target, even if it
    // was already there.
    removeKeyEverywhere(sessionKey);
    const qsizetype index = indexOfGroup(groupId);
    if (index < 0)
        return;
    m_groups[index].sessionIds.append(sessionKey);
    save();
}

void GroupStore::removeSession(const QString& sessionKey)
{
    removeKeyEverywhere(sessionKey);
    save();
}

bool GroupStore::moveSessions(const QStringList& sessionKeys, const QString& groupId)
{
    const qsizetype target = indexOfGroup(groupId);
    if (target < 0)
        return false;
    QStringList moving;
    // Keys already in the target keep their place and repeats count once: target [a] with keys [a,
    // b, b, c] moves [b, c] and ends as [a, b, c].
    for (const QString& key : sessionKeys)
        if (!containsText(m_groups[target].sessionIds, key) && !containsText(moving, key))
            moving.append(key);
    if (moving.isEmpty())
        return false;
    for (const QString& key : moving)
        removeKeyEverywhere(key);
    // Must come before the pruning, which can shift `target` and would drop the target itself if
    // it were still empty.
    m_groups[target].sessionIds.append(moving);
    pruneEmptyGroups();
    save();
    return true;
}

// Works only within one group: when the target key is not in the group holding the session,
// nothing changes.
void GroupStore::reorderSession(const QString& sessionKey, const QString& targetKey)
{
    for (Group& group : m_groups) {
        const qsizetype from = indexOfText(group.sessionIds, sessionKey);
        if (from < 0)
            continue;
        const qsizetype to = indexOfText(group.sessionIds, targetKey);
        if (to < 0 || to == from)
            return;
        moveElement(group.sessionIds, from, to);
        save();
        return;
    }
}

void GroupStore::moveGroup(const QString& groupId, const QString& targetGroupId)
{
    const qsizetype from = indexOfGroup(groupId);
    const qsizetype to = indexOfGroup(targetGroupId);
    if (from < 0 || to < 0 || from == to)
        return;
    moveElement(m_groups, from, to);
    save();
}

// Puts each session without a group into the one for its host or folder, making that group if
// needed. Returns whether anything changed; an empty list returns before the pruning, so empty
// groups survive it.
bool GroupStore::adoptUngrouped(const QList<Session>& sessions)
{
    if (sessions.isEmpty())
        return false;
    // Hashed by canonical text, so a list of any length costs one pass over
    // the sessions and one over the groups.
    QSet<QString> grouped;
    // Values are indexes into m_groups. They hold throughout the loop because groups are only
    // appended there; pruning waits until after it.
    QHash<QString, qsizetype> folderGroup;
    QHash<QString, qsizetype> hostGroup;
    QSet<QString> usedColors;
    auto note = [&](qsizetype index) {
        const Group& group = m_groups[index];
        if (group.host)
            hostGroup.insert(canonicalText(*group.host), index);
        else
            folderGroup.insert(canonicalText(normalizedFolder(group.cwd)), index);
        usedColors.insert(canonicalText(group.color));
    };
    for (qsizetype i = m_groups.size() - 1; i >= 0; --i) {
        for (const QString& key : std::as_const(m_groups[i].sessionIds))
            grouped.insert(canonicalText(key));
        // From the last to the first: the first group of a folder wins.
        note(i);
    }
    bool changed = false;
    for (const Session& session : sessions) {
        const QString key = canonicalText(session.id);
        if (grouped.contains(key))
            continue;
        // Noted at once, so a session listed twice is adopted only once.
        grouped.insert(key);
        changed = true;
        const auto& homes = session.host ? hostGroup : folderGroup;
        const auto home = homes.constFind(canonicalText(session.host ? *session.host : normalizedFolder(session.cwd)));
        if (home != homes.constEnd()) {
            m_groups[*home].sessionIds.append(session.id);
            continue;
        }
        const QString color = colorAfter(usedColors, m_groups.size());
        Group group = session.host ? remoteGroup(*session.host, color) : localGroup(session.cwd, std::nullopt, color);
        group.sessionIds = {session.id};
        m_groups.append(group);
        // Lets later sessions find the new group: of two ungrouped ones in the same new folder,
        // the first makes the group and the second joins it. Its colour counts as used too.
        note(m_groups.size() - 1);
    }
    const qsizetype before = m_groups.size();
    pruneEmptyGroups();
    // Pruning alone also counts as a change, seen by the smaller group count.
    if (!changed && m_groups.size() == before)
        return false;
    save();
    return true;
}

// Favourites stay even when empty. Removal shifts indexes, and the caller must save.
void GroupStore::pruneEmptyGroups()
{
    m_groups.removeIf([](const Group& g) { return g.sessionIds.isEmpty() && !g.favorite; });
}

}  // namespace quenmar
