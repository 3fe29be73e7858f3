/*
 * Gives each kill reason its own translatable end report, with the figures written into the text,
 * so a changed limit means a changed text here. The switch has no default label, which lets
 * compiler warnings point out an enumerator without a case.
 */
#include "extensions/ExtensionKill.h"

#include "platform/Localized.h"

namespace quenmar {

DeferredText killText(ExtensionKill kill)
{
    switch (kill) {
    case ExtensionKill::noReady:
        return DeferredText::translated(QT_TR_NOOP("Startet nicht (kein Ready binnen 3 s)"));
    case ExtensionKill::noPong:
        return DeferredText::translated(QT_TR_NOOP("Antwortet nicht mehr (kein Pong binnen 5 s)"));
    case ExtensionKill::flood:
        return DeferredText::translated(QT_TR_NOOP("Zu viele Nachrichten (mehr als 50 pro Sekunde)"));
    case ExtensionKill::longLine:
        return DeferredText::translated(QT_TR_NOOP("Nachricht zu groß (über 1 MB)"));
    case ExtensionKill::inputFull:
        return DeferredText::translated(QT_TR_NOOP("Nimmt keine Nachrichten mehr an (über 1 MB unverarbeitet)"));
    }
    return {};
}

}  // namespace quenmar
