/*
 * Turns a snapshot of groups, sessions and window state into the reply of `ls`, as rows of text or
 * as JSON, and lists ssh hosts in the same two forms. Both listings index the sessions by key and
 * then walk the groups, so the order comes from the groups alone, and both take the status from
 * statusWord(). Text rows and JSON each pass through a helper that escapes control characters.
 * Nothing here changes the snapshot.
 */
#include "control/ControlListing.h"

#include "core/VisibleControls.h"
#include "model/SessionStatus.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenmar {

namespace {

// The first session of each key wins.
QHash<QString, const Session*> sessionsByKey(const QList<Session>& sessions)
{
    // The values point into the caller's list, so the index is only good while that list lives and
    // stays unchanged.
    QHash<QString, const Session*> index;
    for (const Session& session : sessions)
        if (!index.contains(session.id))
            index.insert(session.id, &session);
    return index;
}

QList<const Session*> groupSessions(const Group& group, const QHash<QString, const Session*>& index)
{
    // A key without a session gives a null pointer and is skipped: a group listing a, b and c,
    // with b unknown, yields a and c in that order.
    QList<const Session*> found;
    for (const QString& key : group.sessionIds)
        if (const Session* session = index.value(key))
            found.append(session);
    return found;
}

QString fromView(std::string_view view)
{
    // A string_view need not end in a zero byte, so the length is passed along.
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

// One field of a row: a line feed in a name must not start a row of its own.
QString field(const QString& text)
{
    return QString::fromStdString(visibleControls(text.toStdString()));
}

QString jsonText(const QJsonDocument& document, QJsonDocument::JsonFormat format)
{
    return QString::fromStdString(jsonWithEscapedControls(document.toJson(format).toStdString()));
}

}  // namespace

QString ControlListing::statusWord(const Session& session) const
{
    // Having a terminal comes first: a key in both sets shows its live status, not "ended".
    if (running.contains(session.id))
        return sessionStatusText(session.status());
    return ended.contains(session.id) ? QStringLiteral("ended") : QStringLiteral("stopped");
}

QString ControlListing::text() const
{
    const auto index = sessionsByKey(sessions);
    QStringList lines;
    for (const Group& group : groups) {
        // Only the first 8 characters of the id are shown; the JSON form carries it whole.
        lines.append(group.id.left(8) + QStringLiteral("  ") + field(group.name)
                     + (group.favorite ? QStringLiteral(" ★") : QString()) + QStringLiteral("  ") + field(group.cwd));
        for (const Session* session : groupSessions(group, index)) {
            // Focus wins over selection, so a tile that is both shows only the star. Without a
            // focused tile the comparison is false for every key.
            const QChar mark = focused == session->id               ? u'*'
                               : selected.contains(session->id) ? u'+'
                                                                : u' ';
            // Padding does not cut: "ended" gets three blanks, while a status longer than 8
            // characters would push its title to the right.
            lines.append(QStringLiteral("  ") + mark + u' ' + session->id.left(8) + QStringLiteral("  ")
                         + statusWord(*session).leftJustified(8, u' ') + QStringLiteral("  ") + field(session->title()));
        }
    }
    return lines.join(u'\n');
}

QString ControlListing::json() const
{
    const auto index = sessionsByKey(sessions);
    QJsonArray groupArray;
    for (const Group& group : groups) {
        QJsonArray sessionArray;
        for (const Session* session : groupSessions(group, index)) {
            QJsonObject entry{{"key", session->id},
                              {"sessionId", session->sessionId},
                              {"title", session->title()},
                              {"cwd", session->cwd},
                              {"status", statusWord(*session)},
                              {"running", running.contains(session->id)},
                              {"shown", selected.contains(session->id)},
                              {"focused", focused == session->id}};
            // Left out when unknown, so readers must treat the field as optional, unlike the ones
            // above.
            if (session->branch)
                entry.insert("branch", *session->branch);
            sessionArray.append(entry);
        }
        groupArray.append(QJsonObject{{"id", group.id},
                                      {"name", group.name},
                                      {"color", group.color},
                                      {"cwd", group.cwd},
                                      {"favorite", group.favorite},
                                      {"sessions", sessionArray}});
    }
    QJsonObject out{{"layout", fromView(rawValue(mode))}, {"groups", groupArray}};
    if (focused)
        out.insert("focused", *focused);
    QString encoded = jsonText(QJsonDocument(out), QJsonDocument::Indented);
    // The indented form ends in a line feed, which is dropped so that the reply ends like text(),
    // without one.
    if (encoded.endsWith(u'\n'))
        encoded.chop(1);
    return encoded;
}

QString ControlListing::sshHosts(bool json, const QStringList& hosts, const QStringList& recent)
{
    // The plain form lists the configured hosts only; recent ones appear just in the JSON.
    if (!json) {
        QStringList lines;
        for (const QString& host : hosts)
            lines.append(field(host));
        return lines.join(u'\n');
    }
    const QJsonObject out{{"hosts", QJsonArray::fromStringList(hosts)}, {"recent", QJsonArray::fromStringList(recent)}};
    return jsonText(QJsonDocument(out), QJsonDocument::Compact);
}

}  // namespace quenmar
