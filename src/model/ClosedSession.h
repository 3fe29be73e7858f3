#pragma once

#include "model/Session.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace quenmar {

// A session as it was when it was removed, kept in closed.json.
struct ClosedSession {
    Session session;
    double closedAt = 0;  // seconds since 1970

    QJsonObject toJson() const;
    // Both keys are required.
    static std::optional<ClosedSession> fromJson(const QJsonValue& value);

    bool operator==(const ClosedSession&) const = default;
};

}  // namespace quenmar
