/*
 * Holds one libcanberra context for the player's lifetime and hands it each sound by its event
 * name. If the context can't be created it stays null, and `play` then returns false. `themeHas`
 * needs no context, as it only looks for the sound's file.
 */
#include "platform/SoundPlayer.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <canberra.h>

#include <cmath>

namespace quenmar {

SoundPlayer::SoundPlayer()
{
    if (ca_context_create(&m_context) != CA_SUCCESS)
        m_context = nullptr;
    else
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Quenmar", CA_PROP_APPLICATION_ID,
                                "de.ostrel.quenmar", nullptr);
}

SoundPlayer::~SoundPlayer()
{
    if (m_context)
        ca_context_destroy(m_context);
}

bool SoundPlayer::play(const QString& themeSoundName, double volume)
{
    if (!m_context)
        return false;
    // canberra takes the volume in decibels.
    const QByteArray decibels = QByteArray::number(20.0 * std::log10(std::max(volume, 0.001)), 'f', 2);
    // Kept in a local so the pointer passed below stays valid throughout the call.
    const QByteArray name = themeSoundName.toUtf8();
    return ca_context_play(m_context, 0, CA_PROP_EVENT_ID, name.constData(), CA_PROP_CANBERRA_VOLUME,
                           decibels.constData(), CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr) ==
           CA_SUCCESS;
}

bool SoundPlayer::themeHas(const QString& themeSoundName)
{
    // Only the stereo `.oga` file counts; `locate` searches the user's data folder and the
    // system's.
    const QString relative = QStringLiteral("sounds/freedesktop/stereo/") + themeSoundName + QStringLiteral(".oga");
    return !QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative).isEmpty();
}

}  // namespace quenmar
