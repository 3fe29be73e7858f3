/*
 * Remembers what the last refresh saw and turns the differences into signals through replaceable
 * callbacks. refresh is the entry point: it reports the focus, sets the badge, asks for attention,
 * works out which sessions began waiting or finished, and passes these to update for sounds,
 * notifications and the unseen set. Last, sessions visible in the active window leave that set.
 * After construction the set changes only through setUnseen, which also stores it.
 */
#include "sessions/AttentionTracker.h"

#include "model/HotkeyAction.h"
#include "platform/Localized.h"
#include "platform/LauncherBadge.h"
#include "platform/ScreenReaderAnnouncer.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace quenmar {

namespace {

QString titleOf(const QHash<QString, Session>& sessions, const QString& key)
{
    const auto found = sessions.constFind(key);
    return found == sessions.constEnd() ? QString() : found->title();
}

void alertTopLevelWindows()
{
    // A short urgency hint: the informational request, not one that
    // insists until the window is activated.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isWindow() && window->isVisible())
            QApplication::alert(window, 3000);
}

}  // namespace

AttentionTracker::AttentionTracker(SettingsDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    const QStringList stored = m_defaults.value(unseenKey).toStringList();
    m_unseen = QSet<QString>(stored.begin(), stored.end());
    setBadge = [](int count) {
        // One badge object serves every tracker that keeps this default, and it is created at the
        // first call, not at construction.
        static LauncherBadge badge;
        badge.setCount(count);
    };
    requestAttention = &alertTopLevelWindows;
    announce = [](const QString& text) { ScreenReaderAnnouncer::shared().announce(text); };
}

void AttentionTracker::setUnseen(const QSet<QString>& unseen)
{
    if (unseen == m_unseen)
        return;
    m_unseen = unseen;
    m_defaults.setValue(unseenKey, QStringList(m_unseen.begin(), m_unseen.end()));
}

void AttentionTracker::pruneUnseen(const QHash<QString, Session>& sessions)
{
    QSet<QString> kept;
    for (const QString& key : m_unseen)
        if (sessions.contains(key))
            kept.insert(key);
    setUnseen(kept);
}

std::pair<QSet<QString>, QSet<QString>> AttentionTracker::refresh(const QHash<QString, Session>& sessions,
                               const QHash<QString, SessionStatus>& statuses, const QStringList& waitingKeys,
                               const std::optional<QString>& focusedKey, const QSet<QString>& visibleKeys,
                               bool windowIsKey)
{
    std::optional<Session> focused;
    if (focusedKey && sessions.contains(*focusedKey))
        focused = sessions.value(*focusedKey);
    noteFocus(focused);

    const QSet<QString> waiting(waitingKeys.begin(), waitingKeys.end());
    // The union counts a session once when it is both waiting and unseen: waiting {a, b} and
    // unseen {b, c} give 3.
    setBadge(int((waiting | m_unseen).size()));
    if (!windowIsKey && !(waiting - m_lastWaitingIds).isEmpty())
        requestAttention();
    // Remembered even while the window is active, so a session that began waiting then does not
    // request attention later just because the window lost focus.
    m_lastWaitingIds = waiting;

    const auto [becameWaiting, finished] = Feedback::statusTransitions(m_lastStatuses, statuses);
    m_lastStatuses = statuses;
    update(becameWaiting, finished, sessions, statuses, windowIsKey, visibleKeys);

    if (windowIsKey && m_unseen.intersects(visibleKeys))
        setUnseen(m_unseen - visibleKeys);
    return {becameWaiting, finished};
}

// Losing focus leaves the remembered pair alone, so returning to the same session stays silent,
// while a changed active worktree fires again. Both values are stored before the hook runs, so a
// nested call does not repeat it.
void AttentionTracker::noteFocus(const std::optional<Session>& session)
{
    if (!fireFocusHook || !session)
        return;
    const bool sameSession = m_hookFocus == session->id;
    if (sameSession && m_hookFocusWorktree == session->activeWorktree)
        return;
    m_hookFocus = session->id;
    m_hookFocusWorktree = session->activeWorktree;
    fireFocusHook(*session);
}

QString AttentionTracker::waitingTip()
{
    const QString colour = localized("Gelb heißt: Claude wartet auf dich.");
    const std::optional<QString> key = HotkeyAction(HotkeyAction::nextWaiting).hotkey();
    if (!key)
        return colour;
    return colour + u' ' + localized("%1 springt zur nächsten wartenden Session.").arg(*key);
}

void AttentionTracker::update(const QSet<QString>& becameWaiting, const QSet<QString>& finished,
                              const QHash<QString, Session>& sessions,
                              const QHash<QString, SessionStatus>& statuses, bool windowIsKey,
                              const QSet<QString>& visibleKeys)
{
    auto seen = [&](const QString& key) { return windowIsKey && visibleKeys.contains(key); };

    // The flag is stored before the tip appears, so only the first wait shows it, across later
    // runs too.
    if (!becameWaiting.isEmpty() && !m_defaults.value(tipShownKey).toBool()) {
        m_defaults.setValue(tipShownKey, true);
        showTip(waitingTip());
    }

    // Announcements come for seen sessions too; the sound, the notifications and the unseen mark
    // below are for the others.
    for (const QString& key : becameWaiting)
        announce(localized("%1 wartet").arg(titleOf(sessions, key)));
    for (const QString& key : finished)
        announce(localized("%1 fertig").arg(titleOf(sessions, key)));

    auto anyUnseen = [&](const QSet<QString>& keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return !seen(key); });
    };
    // Waiting wins: if one session starts waiting and another finishes, both unseen, only the
    // waiting sound plays.
    if (anyUnseen(becameWaiting))
        play(Feedback::Sound::waiting);
    else if (anyUnseen(finished))
        play(Feedback::Sound::done);

    for (const auto& [keys, waiting] : {std::pair{&becameWaiting, true}, std::pair{&finished, false}})
        for (const QString& key : *keys)
            if (!seen(key) && sessions.contains(key))
                notify(key, sessions.value(key), waiting);

    QSet<QString> fresh;
    for (const QString& key : becameWaiting | finished)
        if (!seen(key))
            fresh.insert(key);
    if (!fresh.isEmpty() && !m_unseen.contains(fresh))
        setUnseen(m_unseen | fresh);

    // A session that is running again drops out of the unseen set. A missing status counts as
    // idle, so its key stays.
    QSet<QString> stillUnseen;
    for (const QString& key : m_unseen)
        if (statuses.value(key, SessionStatus::idle) != SessionStatus::running)
            stillUnseen.insert(key);
    setUnseen(stillUnseen);
}

void AttentionTracker::showTip(const QString& text)
{
    m_tip = text;
    onTip(text);
    // Timers are not cancelled, so each checks that its own text is still showing. If tip A
    // appears at 0 s and tip B at 5 s, A's timer at 12 s finds B and leaves it, and B's own clears
    // it at 17 s.
    QTimer::singleShot(tipDuration, this, [self = QPointer<AttentionTracker>(this), text] {
        if (!self || self->m_tip != text)
            return;
        self->m_tip.reset();
        self->onTip(std::nullopt);
    });
}

void AttentionTracker::dismissTip()
{
    m_tip.reset();
    onTip(std::nullopt);
}

}  // namespace quenmar
