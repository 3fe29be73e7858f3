/*
 * Picks one translated label for the state an extension is in, testing case by case and falling
 * through to the label for Off.
 */
#include "extensions/ExtensionState.h"

#include "platform/Localized.h"

namespace quenmar {

QString ExtensionState::label() const
{
    if (const auto* failed = std::get_if<Failed>(&value))
        return localized("Fehler: %1").arg(failed->text.shown());
    if (is<Starting>())
        return localized("Startet");
    if (is<Running>())
        return localized("Läuft");
    if (is<Reloading>())
        return localized("Lädt neu");
    return localized("Aus");
}

}  // namespace quenmar
