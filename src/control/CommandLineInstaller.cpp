/*
 * Creates or re-points the symbolic link to the app and turns the result into a message for the
 * user. install() works out the link's place and lets placeLink() do the file work, whose error
 * text becomes the body of the failure message.
 */
#include "control/CommandLineInstaller.h"

#include "platform/Localized.h"
#include "platform/LocalizedSystemError.h"

#include <expected>

namespace quenmar {

namespace fs = std::filesystem;

namespace {

// The link's target, or nothing when no symbolic link is there.
std::optional<fs::path> linkTarget(const fs::path& link)
{
    // Reading fails both for a missing path and for a plain file, so placeLink() has to tell these
    // two apart itself. A link whose target is gone still counts as a link.
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    if (error)
        return std::nullopt;
    return target;
}

std::expected<void, QString> placeLink(const std::optional<std::string>& executable, const fs::path& link)
{
    const auto systemText = [](const std::error_code& error) {
        return std::unexpected(localizedSystemError(error));
    };
    if (!executable || executable->empty())
        return std::unexpected(localized("Pfad der App unbekannt"));

    std::error_code error;
    fs::create_directories(link.parent_path(), error);
    if (error)
        return systemText(error);

    if (const auto target = linkTarget(link)) {
        // Compared as written: a link to an older copy is re-pointed.
        if (target->string() != *executable && !fs::remove(link, error))
            return systemText(error);
    } else if (fs::exists(fs::symlink_status(link, error))) {
        // symlink_status() looks at the entry itself without following it, so whatever is found
        // here is not a link.
        return std::unexpected(localized("%1 existiert schon und ist kein Symlink").arg(QString::fromStdString(link.string())));
    }

    // A link still here already has the right target, since one with another target was removed
    // above.
    if (linkTarget(link))
        return {};
    fs::create_symlink(*executable, link, error);
    if (error)
        return systemText(error);
    return {};
}

}  // namespace

fs::path CommandLineInstaller::linkPath(const fs::path& home)
{
    return home / ".local/bin/quenmar";
}

CommandLineInstaller::Outcome CommandLineInstaller::install(const std::optional<std::string>& executable,
                                                            const fs::path& home)
{
    const fs::path link = linkPath(home);
    const auto placed = placeLink(executable, link);
    if (!placed)
        return {false, localized("Installation fehlgeschlagen"), placed.error()};
    return {true, localized("Kommandozeilen-Tool installiert"),
            localized("%1 zeigt auf diese App. `quenmar help` listet die Befehle. In Sessions dieser App steht der Pfad "
                      "zusätzlich in $QUENMAR.")
                .arg(QString::fromStdString(link.string()))};
}

}  // namespace quenmar
