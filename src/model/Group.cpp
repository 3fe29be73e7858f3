/*
 * Converts a group to and from its JSON object. Reading is all or nothing: a member of the wrong
 * type makes fromJson() return nothing, so the caller never gets a half-filled group.
 */
#include "model/Group.h"

#include <QJsonArray>

namespace quenmar {

QJsonObject Group::toJson() const
{
    QJsonObject object{{"id", id},
                       {"name", name},
                       {"color", color},
                       {"cwd", cwd},
                       {"sessionIds", QJsonArray::fromStringList(sessionIds)},
                       {"favorite", favorite}};
    // Left out for a local group; fromJson() takes the missing member as no host, so isLocal()
    // holds again after reading.
    if (host)
        object.insert("host", *host);
    return object;
}

std::optional<Group> Group::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Group group;
    for (auto [key, field] : {std::pair{"id", &group.id}, {"name", &group.name},
                              {"color", &group.color}, {"cwd", &group.cwd}}) {
        // A missing member gives an undefined value and fails here like a wrong type, so these
        // four are required; an empty string passes.
        const QJsonValue text = object.value(QLatin1String(key));
        if (!text.isString())
            return std::nullopt;
        *field = text.toString();
    }
    // Missing or null leaves the list empty; another non-array refuses the group, as does a single
    // key that is not a string.
    const QJsonValue sessionIds = object.value("sessionIds");
    if (sessionIds.isArray()) {
        for (const QJsonValue& key : sessionIds.toArray()) {
            if (!key.isString())
                return std::nullopt;
            group.sessionIds.append(key.toString());
        }
    } else if (!sessionIds.isUndefined() && !sessionIds.isNull()) {
        return std::nullopt;
    }
    const QJsonValue favorite = object.value("favorite");
    if (favorite.isBool())
        group.favorite = favorite.toBool();
    else if (!favorite.isUndefined() && !favorite.isNull())
        return std::nullopt;
    const QJsonValue host = object.value("host");
    if (host.isString())
        group.host = host.toString();
    else if (!host.isUndefined() && !host.isNull())
        return std::nullopt;
    return group;
}

}  // namespace quenmar
