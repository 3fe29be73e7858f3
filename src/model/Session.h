#pragma once

#include "model/SessionStatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quenmar {

// One session: a tile of the workspace and a row of the tree. The first
// seven fields and the last three are stored; the rest is run-time state.
struct Session {
    QString id;
    QString cwd;
    double startedAt = 0;  // milliseconds since 1970
    QString sessionId;
    QString name;
    std::optional<QString> customName;
    std::optional<QString> localTitle;

    std::optional<QString> rawStatus;
    std::optional<qint64> pid;
    std::optional<QString> waitingFor;
    std::optional<QString> branch;
    std::optional<QString> activeWorktree;
    std::optional<QString> firstPrompt;
    bool hasRunningShell = false;

    std::optional<QString> host;
    std::optional<QString> tmuxSession;
    std::optional<QString> model;

    enum class Kind { remote, shell, pi, claude };
    Kind kind() const;

    SessionStatus status() const { return mapStatusWord(rawStatus); }
    QString defaultTitle() const;
    QString title() const;
    // The short age such as 5m, 3h or 2d at the instant `now`.
    QString relativeAge(const QDateTime& now) const;

    QJsonObject toJson() const;
    static std::optional<Session> fromJson(const QJsonValue& value);

    bool operator==(const Session&) const = default;
};

}  // namespace quenmar

// Its members move as plain bytes, so a long list grows without moving each
// session (the registry may hold a hundred thousand).
Q_DECLARE_TYPEINFO(quenmar::Session, Q_RELOCATABLE_TYPE);
