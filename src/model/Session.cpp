/*
 * Derives what a session shows from its fields and turns it into JSON and back. A host outranks
 * everything else, both for the kind and for the default title; after it the prefix of the id
 * decides. toJson and fromJson must name the same keys. Only stored fields pass through them, so a
 * session read back has no pid, raw status or first prompt until something sets them again.
 */
#include "model/Session.h"

#include "model/PathNames.h"

#include <cmath>
#include <limits>

namespace quenmar {

namespace {

// Rounds halves away from zero and saturates instead of overflowing, so an
// absurd start time still yields some text.
qint64 roundedCount(double value)
{
    const double rounded = std::round(value);
    // Written as a negated comparison so that NaN, which compares false with everything, ends here
    // too and never reaches the cast. The bound 9.2e18 lies just below the largest qint64, about
    // 9.22e18.
    if (!(rounded < 9.2e18))
        return std::numeric_limits<qint64>::max();
    if (!(rounded > -9.2e18))
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

bool readOptionalText(const QJsonObject& object, const char* key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent key and a null both leave `out` unset and count as success; only a value of
    // another type fails.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

void writeOptionalText(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

}  // namespace

Session::Kind Session::kind() const
{
    if (host)
        return Kind::remote;
    if (id.startsWith(u"shell-"))
        return Kind::shell;
    if (id.startsWith(u"pi-"))
        return Kind::pi;
    return Kind::claude;
}

QString Session::defaultTitle() const
{
    // A remote session never looks at its local title, name or prompt.
    if (host)
        return tmuxSession.value_or(*host);
    if (id.startsWith(u"shell-"))
        return lastPathComponent(cwd);
    if (localTitle)
        return *localTitle;
    if (!name.isEmpty())
        return name;
    if (firstPrompt)
        return *firstPrompt;
    // The start of the id tells apart untitled sessions of one folder.
    return lastPathComponent(cwd) + QStringLiteral(" \u00B7 ") + id.left(4);
}

QString Session::title() const
{
    return customName ? *customName : defaultTitle();
}

QString Session::relativeAge(const QDateTime& now) const
{
    const double seconds = now.toMSecsSinceEpoch() / 1000.0 - startedAt / 1000.0;
    const qint64 minutes = roundedCount(seconds / 60.0);
    // Each unit is rounded from the rounded minutes: 59.5 minutes count as 60 and give 1h, 90 give
    // 2h, 1439 give 24h and 1440 give 1d. A start in the future gives 0m.
    if (minutes <= 59)
        return QString::number(std::max<qint64>(minutes, 0)) + u'm';
    if (minutes <= 1439)
        return QString::number(roundedCount(minutes / 60.0)) + u'h';
    return QString::number(roundedCount(minutes / 1440.0)) + u'd';
}

QJsonObject Session::toJson() const
{
    QJsonObject object{
        {"id", id}, {"cwd", cwd}, {"startedAt", startedAt}, {"sessionId", sessionId}, {"name", name}};
    writeOptionalText(object, "customName", customName);
    writeOptionalText(object, "localTitle", localTitle);
    writeOptionalText(object, "host", host);
    writeOptionalText(object, "tmuxSession", tmuxSession);
    writeOptionalText(object, "model", model);
    return object;
}

std::optional<Session> Session::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value("id"), cwd = object.value("cwd"),
                     startedAt = object.value("startedAt"), sessionId = object.value("sessionId"),
                     name = object.value("name");
    // A missing key reads as undefined and fails its type check, so all five fields are required.
    if (!id.isString() || !cwd.isString() || !startedAt.isDouble() || !sessionId.isString() ||
        !name.isString())
        return std::nullopt;
    Session session;
    session.id = id.toString();
    session.cwd = cwd.toString();
    session.startedAt = startedAt.toDouble();
    session.sessionId = sessionId.toString();
    session.name = name.toString();
    // One optional field of the wrong type discards the whole session.
    if (!readOptionalText(object, "customName", session.customName) ||
        !readOptionalText(object, "localTitle", session.localTitle) ||
        !readOptionalText(object, "host", session.host) ||
        !readOptionalText(object, "tmuxSession", session.tmuxSession) ||
        !readOptionalText(object, "model", session.model))
        return std::nullopt;
    return session;
}

}  // namespace quenmar
