#pragma once

#include "model/Session.h"
#include "model/SettingsDefaults.h"
#include "sessions/Feedback.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace quenmar {

// Turns changes of the sessions' states into the signals that draw the user
// to a session: announcements, one sound per pass, notifications, the badge,
// an attention request and a first-time tip. It is the only writer of the
// persisted set of sessions the user has not looked at yet. Every outward
// effect goes through a replaceable callback.
class AttentionTracker : public QObject {
    Q_OBJECT
public:
    explicit AttentionTracker(SettingsDefaults& defaults = quenmarSettingsDefaults(), QObject* parent = nullptr);

    const QSet<QString>& unseen() const { return m_unseen; }
    // Writes "sessions.unseen" only when the set really changes.
    void setUnseen(const QSet<QString>& unseen);
    const std::optional<QString>& tip() const { return m_tip; }

    void pruneUnseen(const QHash<QString, Session>& sessions);
    // The waiting and finished signals of one central refresh; answers the
    // sessions that became waiting and those that finished, for the flashes.
    std::pair<QSet<QString>, QSet<QString>> refresh(const QHash<QString, Session>& sessions, const QHash<QString, SessionStatus>& statuses,
                 const QStringList& waitingKeys, const std::optional<QString>& focusedKey,
                 const QSet<QString>& visibleKeys, bool windowIsKey);
    void noteFocus(const std::optional<Session>& session);
    void update(const QSet<QString>& becameWaiting, const QSet<QString>& finished,
                const QHash<QString, Session>& sessions, const QHash<QString, SessionStatus>& statuses,
                bool windowIsKey, const QSet<QString>& visibleKeys);

    // The first-wait tip, naming the current key of the jump to the next
    // waiting session; without a binding it names none.
    static QString waitingTip();
    void showTip(const QString& text);
    void dismissTip();

    std::function<void(const std::optional<QString>&)> onTip = [](const std::optional<QString>&) {};
    std::function<void(const Session&)> fireFocusHook;
    std::function<void(const QString& key, const Session&, bool waiting)> notify =
        [](const QString&, const Session&, bool) {};
    std::function<void(Feedback::Sound)> play = &Feedback::play;
    std::function<void(int)> setBadge;
    std::function<void()> requestAttention;
    std::function<void(const QString&)> announce;

    std::chrono::milliseconds tipDuration{12000};

    static constexpr const char* unseenKey = "sessions.unseen";
    static constexpr const char* tipShownKey = "tip.waiting.shown";

private:
    SettingsDefaults& m_defaults;
    QSet<QString> m_unseen;
    std::optional<QString> m_tip;
    QSet<QString> m_lastWaitingIds;
    QHash<QString, SessionStatus> m_lastStatuses;
    std::optional<QString> m_hookFocus;
    std::optional<QString> m_hookFocusWorktree;
};

}  // namespace quenmar
