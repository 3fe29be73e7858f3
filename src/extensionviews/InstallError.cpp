/*
 * Picks the German sentence for a failed search or installation by its kind; only `occupied` and
 * `system` make use of `detail`.
 */
#include "extensionviews/InstallError.h"

#include "platform/Localized.h"

namespace quenmar {

QString InstallError::description() const
{
    switch (kind) {
    case Kind::occupied:
        return localized("Name %1 ist schon von einer anderen Extension belegt, erst entfernen").arg(detail);
    case Kind::download:
        return localized("Download von GitHub fehlgeschlagen");
    case Kind::extract:
        return localized("Archiv ließ sich nicht entpacken");
    case Kind::empty:
        return localized("Repo enthält keine Extension (quenmar.json fehlt)");
    case Kind::tooLarge:
        // Matches `largestTarball` in GitHubExtensions.h: 26,214,400 / 1,048,576 = 25, so the two
        // change together.
        return localized("Repo ist zu groß (über %1 MB)").arg(25);
    case Kind::unsafeEntries:
        return localized("Archiv enthält unzulässige Einträge");
    case Kind::unpackedTooLarge:
        return localized("Repo ist entpackt zu groß (über %1 MB)").arg(100);
    case Kind::system:
        return detail;
    }
    // Reached only by a value outside the enumeration.
    return detail;
}

}  // namespace quenmar
