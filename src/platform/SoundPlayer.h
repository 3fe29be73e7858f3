#pragma once

#include <QString>

struct ca_context;

namespace quenmar {

// Plays sounds of the freedesktop sound theme through libcanberra. Every
// play is independent, so the same sound may overlap itself.
class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // `volume` is linear, 0 to 1. Returns false when nothing could be played
    // (no such sound in the theme, no sound device).
    bool play(const QString& themeSoundName, double volume);

    // Whether the freedesktop theme has a sound of that name installed.
    static bool themeHas(const QString& themeSoundName);

private:
    ca_context* m_context = nullptr;
};

}  // namespace quenmar
