#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// A named group of sessions: the sessions of one project folder, or of one
// remote host when `host` is set.
struct Group {
    QString id;
    QString name;
    QString color;  // "#rrggbb"
    QString cwd;
    QStringList sessionIds;
    bool favorite = false;
    std::optional<QString> host;

    bool isLocal() const { return !host.has_value(); }

    QJsonObject toJson() const;
    static std::optional<Group> fromJson(const QJsonValue& value);

    bool operator==(const Group&) const = default;
};

}  // namespace quenmar
