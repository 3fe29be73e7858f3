/*
 * Sends notifications and maps the server's ids back to the caller's keys. post() passes the key's
 * last id so the server can replace that notification, and stores the new id when the reply
 * arrives. The two hashes mirror each other and must change together: one finds the id to replace,
 * the other the key behind a click or a close.
 */
#include "platform/DesktopNotifier.h"
#include "platform/Localized.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace quenmar {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

void DesktopNotifier::post(const QString& key, const QString& title, const QString& body, const QString& thread)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("de.ostrel.quenmar")},
                            {QStringLiteral("category"), QStringLiteral("im")},
                            {QStringLiteral("x-quenmar-thread"), thread}};
    // An id of 0 asks for a new notification, and -1 leaves the display time to the server.
    call << QStringLiteral("Quenmar") << m_idByKey.value(key, 0u) << QString() << title << body
         << QStringList{QStringLiteral("default"), localized("Öffnen")} << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError())
            return;
        const uint id = reply.value();
        // The server may answer with a fresh id instead of replacing. If the key held 7 and the
        // reply says 9, the entry for 7 goes, so a late click on it finds no key.
        if (const auto old = m_idByKey.find(key); old != m_idByKey.end() && *old != id)
            m_keyById.remove(*old);
        m_idByKey.insert(key, id);
        m_keyById.insert(id, key);
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    // Ids without a stored key, and actions other than "default", are ignored.
    const auto found = m_keyById.constFind(id);
    if (found != m_keyById.constEnd() && action == u"default")
        emit activated(*found);
}

void DesktopNotifier::onClosed(uint id, uint)
{
    const QString key = m_keyById.take(id);
    // Removes the key's id only if it is still the closed one; a newer notification keeps its
    // entry.
    if (!key.isEmpty() && m_idByKey.value(key) == id)
        m_idByKey.remove(key);
}

}  // namespace quenmar
