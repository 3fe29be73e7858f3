#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

namespace quenmar {

// Posts desktop notifications through org.freedesktop.Notifications on the
// session bus. Each key shows at most its latest notification: a new post
// for the same key replaces the earlier one. A click ("default" action)
// reports the key through `activated` on the main thread.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Asynchronous; a missing notification server is ignored.
    void post(const QString& key, const QString& title, const QString& body, const QString& thread);

signals:
    void activated(const QString& key);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QHash<QString, uint> m_idByKey;
    QHash<uint, QString> m_keyById;
};

}  // namespace quenmar
