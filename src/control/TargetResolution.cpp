/*
 * Finds the one session or group a command means, from an optional word and the caller's and
 * focused session's keys. Exact ids win over id prefixes and case-insensitive names, and several
 * loose matches are an error that lists the candidates. Without a word, a group is found through
 * the session resolved from the keys. Results are copies, so they outlive the lists passed in.
 */
#include "control/TargetResolution.h"

#include <QStringList>

namespace quenmar {

namespace {

std::unexpected<ControlError> failure(const QString& message)
{
    return controlFailure(message.toStdString());
}

QString ambiguous(const QString& word, const QStringList& entries)
{
    return QStringLiteral("„") + word + QStringLiteral("“ ist mehrdeutig: ") + entries.join(QStringLiteral(", "));
}

// The result points into the given list, so it is valid only while that list lives unchanged; null
// means no key or no match.
const Session* sessionWithKey(const QList<Session>& sessions, const std::optional<QString>& key)
{
    if (!key)
        return nullptr;
    for (const Session& session : sessions)
        if (session.id == *key)
            return &session;
    return nullptr;
}

}  // namespace

ControlResult<Session> resolveSessionTarget(const std::optional<QString>& word,
                                            const QList<Session>& sessions,
                                            const std::optional<QString>& callerKey,
                                            const std::optional<QString>& focusedKey)
{
    if (!word) {
        // A caller key that names no session (a stale environment) falls
        // back to the focused session.
        if (const Session* session = sessionWithKey(sessions, callerKey))
            return *session;
        if (const Session* session = sessionWithKey(sessions, focusedKey))
            return *session;
        return failure(QStringLiteral("keine Session angegeben (-t) und keine fokussiert"));
    }

    const QString& w = *word;
    // Exact ids go first, or a full id that also begins another one would count as ambiguous: with
    // ids "ab" and "abc", the word "ab" picks the first.
    for (const Session& session : sessions)
        if (session.id == w || session.sessionId == w)
            return session;

    const QString lowered = w.toLower();
    QList<const Session*> found;
    // One condition per session adds it at most once, even if both its id and title match. With
    // ids "3f21" and "3fa0", "3f" finds two and fails, while "3f2" finds one.
    for (const Session& session : sessions)
        if (session.id.startsWith(w) || session.sessionId.startsWith(w)
            || session.title().toLower() == lowered)
            found.append(&session);

    if (found.size() == 1)
        return *found.front();
    if (found.empty())
        return failure(QStringLiteral("keine Session „") + w + QStringLiteral("“"));
    QStringList keys;
    for (const Session* session : found)
        keys.append(session->id.left(8));
    return failure(ambiguous(w, keys));
}

ControlResult<Group> resolveGroupTarget(const std::optional<QString>& word,
                                        const QList<Group>& groups,
                                        const QList<Session>& sessions,
                                        const std::optional<QString>& callerKey,
                                        const std::optional<QString>& focusedKey)
{
    if (!word) {
        // An error here is passed on as it stands, so a missing session is reported as such and
        // not as a missing group.
        const auto session = resolveSessionTarget(std::nullopt, sessions, callerKey, focusedKey);
        if (!session)
            return std::unexpected(session.error());
        for (const Group& group : groups)
            if (group.sessionIds.contains(session->id))
                return group;
        return failure(QStringLiteral("Session ohne Gruppe"));
    }

    const QString& w = *word;
    for (const Group& group : groups)
        if (group.id == w)
            return group;

    const QString lowered = w.toLower();
    QList<const Group*> found;
    for (const Group& group : groups)
        if (group.id.startsWith(w) || group.name.toLower() == lowered)
            found.append(&group);

    if (found.size() == 1)
        return *found.front();
    if (found.empty())
        return failure(QStringLiteral("keine Gruppe „") + w + QStringLiteral("“"));
    QStringList entries;
    // The name alone may not tell candidates apart, since groups can match by the same name; the
    // id's first eight characters are added.
    for (const Group* group : found)
        entries.append(group->name + QStringLiteral(" (") + group->id.left(8) + u')');
    return failure(ambiguous(w, entries));
}

}  // namespace quenmar
