/*
 * Maps session and tile states to localized words for speech.
 */
#include "ui/SpokenState.h"

#include "platform/Localized.h"

namespace quenmar {

QString spokenStatus(SessionStatus status)
{
    switch (status) {
    case SessionStatus::running: return localized("arbeitet");
    case SessionStatus::waiting: return localized("wartet");
    case SessionStatus::idle: return localized("fertig");
    case SessionStatus::error: return localized("Fehler");
    }
    // Reached only by a value outside the enumeration; it gives an empty text.
    return {};
}

QString spokenTileState(bool attached, bool ended, bool hasRunningShell, SessionStatus status)
{
    // Must precede the plain attached case, which would report an idle session as finished
    // although its shell is still busy. Being attached also outranks having ended.
    if (attached && status == SessionStatus::idle && hasRunningShell)
        return localized("Kommando läuft noch");
    if (attached)
        return spokenStatus(status);
    if (ended)
        return localized("beendet");
    return localized("nicht gestartet");
}

}  // namespace quenmar
