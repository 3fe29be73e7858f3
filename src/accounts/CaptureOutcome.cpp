/*
 * Maps the outcome of a capture to the localized title and detail to show, or to nothing when
 * there is no failure to tell.
 */
#include "accounts/CaptureOutcome.h"

#include "platform/Localized.h"

namespace quenmar {

std::optional<CaptureFailure> captureFailure(CaptureOutcome outcome)
{
    switch (outcome) {
    case CaptureOutcome::stored:
        return std::nullopt;
    case CaptureOutcome::noLogin:
        return CaptureFailure{
            localized("Kein angemeldeter Claude-Account gefunden"),
            localized("Melde dich zuerst in einer Session mit „claude“ an, dann versuch es erneut.")};
    case CaptureOutcome::notStored:
        return CaptureFailure{localized("Konto konnte nicht gespeichert werden"),
                              localized("Der Schlüsselbund ist nicht erreichbar; die Anmeldung von Claude Code "
                                        "bleibt unverändert.")};
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers that
    // check switches can point out an enumerator added later.
    return std::nullopt;
}

}  // namespace quenmar
