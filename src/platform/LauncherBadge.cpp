/*
 * Broadcasts the badge count as a D-Bus signal, without a reply or any stored state.
 */
#include "platform/LauncherBadge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace quenmar {

LauncherBadge::LauncherBadge(QDBusConnection bus) : m_bus(bus) {}

void LauncherBadge::setCount(int count)
{
    QDBusMessage signal = QDBusMessage::createSignal(objectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // The cast fixes the wire type at 64 bits; a plain int would go out as a 32-bit value.
    const QVariantMap properties{{QStringLiteral("count"), qint64(count)},
                                 {QStringLiteral("count-visible"), count > 0}};
    signal << applicationUri() << properties;
    m_bus.send(signal);
}

}  // namespace quenmar
