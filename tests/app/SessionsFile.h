#pragma once

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace quenmar::test {

// The profile's sessions.json with one session per key, all in the home folder.
inline void writeSessions(const TempHome& home, const QStringList& keys)
{
    const QString folder = QString::fromStdString(home.home().string());
    QJsonArray list;
    for (const QString& key : keys)
        list.append(QJsonObject{{"id", key}, {"cwd", folder}, {"startedAt", 1.7e12}, {"sessionId", ""}, {"name", key}});
    writeFile(home.dataFolder() / "sessions.json", QJsonDocument(list).toJson().toStdString());
}

}  // namespace quenmar::test
