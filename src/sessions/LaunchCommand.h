#pragma once

#include <QString>
#include <QStringList>

namespace quenmar {

// How a session's process is started.
struct LaunchCommand {
    QString executable;
    QStringList arguments;
    QString processName;  // the child's argv[0]

    bool operator==(const LaunchCommand&) const = default;
};

}  // namespace quenmar
