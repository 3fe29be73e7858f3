#pragma once

#include "core/Clock.h"
#include "model/Session.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

namespace quenmar {

class AttachManager;
class WorkspaceView;

// Ends the Claude processes of sessions nobody has used for the configured
// minutes, keeping their tiles: a pass at once and then every 30 seconds
// while running. The idle time of a session counts from the first pass
// that found it detachable and restarts when one pass does not. Main
// thread only.
class AutoDetacher : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds interval{30};

    struct Hooks {
        // The idle sessions that may be detached (the application's
        // `detachableSessionKeys`).
        std::function<QStringList()> detachable;
        // The focused tile of every main window.
        std::function<QSet<QString>()> focused;
        // Ends one session keeping its screen (`AttachManager::detach`).
        std::function<void(const QString&)> detach;
        // The central refresh, after a pass that detached something.
        std::function<void()> refresh;
    };

    explicit AutoDetacher(Hooks hooks, const Clock& clock = Clock::system(), QObject* parent = nullptr);

    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // One pass; returns the keys it detached.
    QStringList pass();
    const QHash<QString, std::chrono::system_clock::time_point>& idleSince() const { return m_idleSince; }

    // The rule of detachable sessions over a window's copy of the sessions:
    // idle (no status counts as idle), not a plain shell, not remote, with
    // a terminal in the attach manager. None without an attach manager.
    static QStringList detachableKeys(const QHash<QString, Session>& sessions, const AttachManager* attach);
    static QSet<QString> focusedKeys(const QList<WorkspaceView*>& workspaces);

private:
    Hooks m_hooks;
    const Clock& m_clock;
    QTimer m_timer;
    QHash<QString, std::chrono::system_clock::time_point> m_idleSince;
};

}  // namespace quenmar
