/*
 * Keeps the recent hosts in the settings and checks host names; `rememberRemoteHost` stores what
 * it is given, so the check is a separate call to make beforehand.
 */
#include "model/RecentHosts.h"

#include "platform/Localized.h"

#include "model/Settings.h"

#include <QSet>

namespace quenmar {

QStringList recentRemoteHosts()
{
    return Settings::remoteRecent();
}

QStringList offeredRemoteHosts(const QStringList& configured)
{
    QStringList hosts = recentRemoteHosts();
    // Holds the recent hosts only, taken before the loop appends to `hosts`.
    const QSet<QString> recent(hosts.begin(), hosts.end());
    hosts.reserve(hosts.size() + configured.size());
    for (const QString& host : configured)
        if (!recent.contains(host))
            hosts.append(host);
    return hosts;
}

void rememberRemoteHost(const QString& host)
{
    QStringList hosts = recentRemoteHosts();
    // Removing the host first keeps it from appearing twice. With 20 other hosts stored, the list
    // grows to 21 and the cut drops the oldest.
    hosts.removeAll(host);
    hosts.prepend(host);
    Settings::setRemoteRecent(hosts.mid(0, maxRecentHosts));
}

std::expected<QString, QString> checkedRemoteHost(const QString& host)
{
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(localized("Kein Host angegeben."));
    // Tested after trimming, so " -x" is refused too.
    if (trimmed.startsWith(u'-'))
        return std::unexpected(localized("Ungültiger Host „%1“: ein Host darf nicht mit „-“ beginnen.").arg(trimmed));
    return trimmed;
}

}  // namespace quenmar
