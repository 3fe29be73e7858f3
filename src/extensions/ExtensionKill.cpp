#include "extensions/ExtensionKill.h"

#include "platform/Localized.h"

namespace quenmar {

QString killText(ExtensionKill kill)
{
    switch (kill) {
    case ExtensionKill::noReady:
        return localized("Startet nicht (kein Ready binnen 3 s)");
    case ExtensionKill::noPong:
        return localized("Antwortet nicht mehr (kein Pong binnen 5 s)");
    case ExtensionKill::flood:
        return localized("Zu viele Nachrichten (mehr als 50 pro Sekunde)");
    case ExtensionKill::longLine:
        return localized("Nachricht zu groß (über 1 MB)");
    case ExtensionKill::inputFull:
        return localized("Nimmt keine Nachrichten mehr an (über 1 MB unverarbeitet)");
    }
    return {};
}

}  // namespace quenmar
