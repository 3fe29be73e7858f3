/*
 * Converts a closed session to JSON and back, refusing on the way in a closing time that is not a
 * number or a session that Session::fromJson() rejects.
 */
#include "model/ClosedSession.h"

namespace quenmar {

QJsonObject ClosedSession::toJson() const
{
    return {{QStringLiteral("session"), session.toJson()}, {QStringLiteral("closedAt"), closedAt}};
}

std::optional<ClosedSession> ClosedSession::fromJson(const QJsonValue& value)
{
    // toObject() gives an empty object for other values, so the lookup may precede the type check.
    const QJsonObject object = value.toObject();
    const QJsonValue closedAt = object.value(QStringLiteral("closedAt"));
    if (!value.isObject() || !closedAt.isDouble())
        return std::nullopt;
    auto session = Session::fromJson(object.value(QStringLiteral("session")));
    if (!session)
        return std::nullopt;
    return ClosedSession{*session, closedAt.toDouble()};
}

}  // namespace quenmar
