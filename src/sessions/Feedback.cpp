/*
 * Plays feedback sounds, tracks the reduce-motion preference and compares session statuses to find
 * those that began to wait or finished. Sounds and motion share one process-wide state, whose
 * function fields take the place of the real player and desktop setting when they are set. A
 * change on the desktop runs through refreshReduceMotion, which updates the cached value and tells
 * listeners through notifier(). The status comparison uses none of that state.
 */
#include "sessions/Feedback.h"

#include "platform/ReduceMotionSetting.h"
#include "platform/SoundPlayer.h"

#include <QCoreApplication>

namespace quenmar {

namespace {

struct FeedbackState {
    std::function<void(const QString&, double)> output;
    std::function<bool()> reduceMotionSource;
    // Empty until the first read, afterwards the cached answer that reduceMotion() returns.
    std::optional<bool> reduceMotion;
    // Created on the first desktop read. The application object is its parent and deletes it.
    ReduceMotionSetting* desktopSetting = nullptr;
    bool observing = false;
};

FeedbackState& state()
{
    static FeedbackState s;
    return s;
}

void playThroughCanberra(const QString& themeSound, double volume)
{
    // Built at the first sound that really goes to the desktop, so a replaced output avoids
    // creating it.
    static SoundPlayer player;
    player.play(themeSound, volume);
}

bool readReduceMotion()
{
    auto& s = state();
    if (s.reduceMotionSource)
        return s.reduceMotionSource();
    if (!s.desktopSetting)
        s.desktopSetting = new ReduceMotionSetting(QCoreApplication::instance());
    return s.desktopSetting->reduceMotion();
}

}  // namespace

QString Feedback::themeSoundName(Sound sound)
{
    // The closest freedesktop theme sounds to the short system sounds the
    // feedback was designed around.
    switch (sound) {
    case Sound::waiting: return QStringLiteral("message-new-instant");
    case Sound::done: return QStringLiteral("complete");
    case Sound::open: return QStringLiteral("service-login");
    case Sound::close: return QStringLiteral("service-logout");
    case Sound::toggle: return QStringLiteral("audio-volume-change");
    }
    return {};
}

void Feedback::setSoundOutput(std::function<void(const QString&, double)> output)
{
    state().output = std::move(output);
}

void Feedback::play(Sound sound)
{
    const Level level = Settings::sounds();
    if (level == Level::off)
        return;
    // With `important`, `waiting` and `done` still sound, while `open`, `close` and `toggle` end
    // here.
    if (level == Level::important && sound != Sound::waiting && sound != Sound::done)
        return;
    const QString name = themeSoundName(sound);
    if (state().output)
        state().output(name, volume);
    else
        playThroughCanberra(name, volume);
}

void Feedback::observeReduceMotion()
{
    auto& s = state();
    // Must come before the connect: this read is what creates desktopSetting. If a replacement
    // source is set and no desktop setting exists yet, there is nothing to connect.
    s.reduceMotion = readReduceMotion();
    // A plain function cannot be connected uniquely, so a flag keeps repeated calls to one connection.
    if (s.desktopSetting && !s.observing) {
        QObject::connect(s.desktopSetting, &ReduceMotionSetting::changed, &notifier(),
                         &Feedback::refreshReduceMotion);
        s.observing = true;
    }
}

void Feedback::refreshReduceMotion()
{
    auto& s = state();
    const bool now = readReduceMotion();
    if (s.reduceMotion == now)
        return;
    // Stored before the signal goes out, so a slot that calls reduceMotion() gets the new value.
    s.reduceMotion = now;
    emit notifier().reduceMotionChanged();
}

bool Feedback::reduceMotion()
{
    auto& s = state();
    if (!s.reduceMotion)
        s.reduceMotion = readReduceMotion();
    return *s.reduceMotion;
}

// Leaves the cached value alone. The new source counts from the next refreshReduceMotion() or
// observeReduceMotion(), or at once if nothing was cached.
void Feedback::setReduceMotionSource(std::function<bool()> source)
{
    state().reduceMotionSource = std::move(source);
}

std::pair<QSet<QString>, QSet<QString>> Feedback::statusTransitions(
    const QHash<QString, SessionStatus>& oldStatuses, const QHash<QString, SessionStatus>& newStatuses)
{
    QSet<QString> becameWaiting, finished;
    if (oldStatuses.isEmpty())
        return {becameWaiting, finished};
    for (auto it = newStatuses.cbegin(); it != newStatuses.cend(); ++it) {
        const auto old = oldStatuses.constFind(it.key());
        // A session that is new in this pass has no earlier status and is skipped. Keys that
        // vanished are not visited, as the loop walks the new map.
        if (old == oldStatuses.constEnd() || *old == *it)
            continue;
        // Waiting counts from whatever status came before, finishing only from running. With a:
        // running and b: waiting before, a: idle and b: idle now, `a` is finished and `b` is in
        // neither set.
        if (*it == SessionStatus::waiting)
            becameWaiting.insert(it.key());
        else if (*old == SessionStatus::running && *it == SessionStatus::idle)
            finished.insert(it.key());
    }
    return {becameWaiting, finished};
}

Feedback& Feedback::notifier()
{
    // Not deleted on purpose: it outlives the static objects destroyed at exit, so late users
    // still find it.
    static Feedback* instance = new Feedback;
    return *instance;
}

}  // namespace quenmar
