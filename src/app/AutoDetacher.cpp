/*
 * Each timer pass first brings the table of idle start times in line with the sessions now
 * detachable, then compares those times with the configured limit. Sessions past the limit and
 * without focus go to the detach hook one by one, followed by a single refresh. The hooks may be
 * unset; each is tested before its call.
 */
#include "app/AutoDetacher.h"

#include "model/Settings.h"
#include "platform/Log.h"
#include "sessions/AttachManager.h"
#include "workspace/WorkspaceView.h"

namespace quenmar {

AutoDetacher::AutoDetacher(Hooks hooks, const Clock& clock, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_clock(clock)
{
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &AutoDetacher::pass);
}

void AutoDetacher::start()
{
    pass();
    m_timer.start();
}

void AutoDetacher::stop()
{
    m_timer.stop();
}

QStringList AutoDetacher::pass()
{
    const auto now = m_clock.now();
    const QStringList keys = m_hooks.detachable ? m_hooks.detachable() : QStringList();
    const QSet<QString> detachable(keys.begin(), keys.end());
    // Forgetting a key that is no longer listed makes its idle time start from zero when it
    // returns. This runs before the setting is read, so idle time also builds up while detaching
    // is switched off.
    m_idleSince.removeIf([&](const auto& entry) { return !detachable.contains(entry.key()); });
    for (const QString& key : detachable) {
        if (!m_idleSince.contains(key))
            m_idleSince.insert(key, now);
    }

    const int minutes = Settings::autoDetachMinutes();
    if (minutes < 1)
        return {};
    const QSet<QString> focused = m_hooks.focused ? m_hooks.focused() : QSet<QString>();
    const auto limit = std::chrono::minutes(minutes);
    QStringList due;
    for (const QString& key : detachable) {
        // Focus only holds the detach back, it does not reset the idle time. With a limit of 10
        // minutes, a session idle since 12:00 and focused until 12:15 is due at the first pass
        // after that.
        if (!focused.contains(key) && now - m_idleSince.value(key, now) >= limit)
            due << key;
    }
    if (due.isEmpty())
        return {};
    qCInfo(lcApp).noquote() << QStringLiteral("automatisch getrennt nach %1 min: %2 Session(s)").arg(minutes).arg(due.size());
    for (const QString& key : due) {
        if (m_hooks.detach)
            m_hooks.detach(key);
    }
    if (m_hooks.refresh)
        m_hooks.refresh();
    return due;
}

QStringList AutoDetacher::detachableKeys(const QHash<QString, Session>& sessions, const AttachManager* attach)
{
    QStringList keys;
    if (!attach)
        return keys;
    for (auto it = sessions.begin(); it != sessions.end(); ++it) {
        const Session& session = it.value();
        // The attach manager must hold a terminal for the key; an idle session without one is not
        // listed.
        if (session.status() == SessionStatus::idle && !it.key().startsWith(u"shell-") && !session.host &&
            attach->terminal(it.key()))
            keys << it.key();
    }
    return keys;
}

QSet<QString> AutoDetacher::focusedKeys(const QList<WorkspaceView*>& workspaces)
{
    QSet<QString> keys;
    for (const WorkspaceView* workspace : workspaces) {
        if (workspace && workspace->focused)
            keys.insert(*workspace->focused);
    }
    return keys;
}

}  // namespace quenmar
