#pragma once

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace quenmar {

// Puts `quenmar` into ~/.local/bin as a symbolic link to the running
// executable, so the command-line client is at hand in every terminal.
struct CommandLineInstaller {
    // What the message after the installation says.
    struct Outcome {
        bool installed = false;
        QString title;
        QString text;
    };

    static std::filesystem::path linkPath(const std::filesystem::path& home);

    // Changes nothing but that one link; a plain file or folder in its
    // place is left alone and named in the failure.
    static Outcome install(const std::optional<std::string>& executable, const std::filesystem::path& home);
};

}  // namespace quenmar
