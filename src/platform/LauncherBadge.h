#pragma once

#include <QDBusConnection>
#include <QString>

namespace quenmar {

// The count on the application's launcher icon, through the
// com.canonical.Unity.LauncherEntry signal that docks and panels listen for.
class LauncherBadge {
public:
    explicit LauncherBadge(QDBusConnection bus = QDBusConnection::sessionBus());

    // A count of 0 hides the badge.
    void setCount(int count);

    static QString applicationUri() { return QStringLiteral("application://de.ostrel.quenmar.desktop"); }
    static QString objectPath() { return QStringLiteral("/de/ostrel/quenmar/LauncherEntry"); }

private:
    QDBusConnection m_bus;
};

}  // namespace quenmar
