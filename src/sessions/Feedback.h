#pragma once

#include "model/SessionStatus.h"
#include "model/Settings.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quenmar {

class ReduceMotionSetting;

// Short audible feedback, the desktop's reduce-motion preference, and the
// status transitions that decide which sessions deserve attention.
class Feedback : public QObject {
    Q_OBJECT
public:
    enum class Sound { waiting, done, open, close, toggle };
    // Stored under "sounds"; a missing or unknown text reads as `all`.
    using Level = Settings::SoundLevel;

    // The freedesktop theme sound that stands in for each sound.
    static QString themeSoundName(Sound sound);
    static constexpr double volume = 0.3;

    // What actually makes the sound (libcanberra unless replaced, as tests do).
    static void setSoundOutput(std::function<void(const QString& themeSound, double volume)> output);
    static void play(Sound sound);

    static void observeReduceMotion();
    static void refreshReduceMotion();
    static bool reduceMotion();
    // For tests: read the preference from this source instead of the desktop.
    static void setReduceMotionSource(std::function<bool()> source);

    // Keys whose status changed to waiting, and keys that went from running
    // to idle. An empty old map gives nothing: the first pass raises nothing.
    static std::pair<QSet<QString>, QSet<QString>> statusTransitions(
        const QHash<QString, SessionStatus>& oldStatuses, const QHash<QString, SessionStatus>& newStatuses);

    // Emits reduceMotionChanged once per real change of the preference.
    static Feedback& notifier();

signals:
    void reduceMotionChanged();

private:
    Feedback() = default;
};

}  // namespace quenmar
