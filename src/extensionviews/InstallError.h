#pragma once

#include <QString>

namespace quenmar {

// Why a catalogue search or an installation failed.
struct InstallError {
    enum class Kind {
        occupied,          // `detail`: the folder name
        download,
        extract,
        empty,
        tooLarge,
        unsafeEntries,     // the archive would write devices, links or outside its folder
        unpackedTooLarge,  // the archive expands beyond what an extension needs
        system,            // a network, file or tool failure; `detail`: its message
    };

    Kind kind = Kind::download;
    QString detail;

    // The German text shown after the caller's prefix.
    QString description() const;

    bool operator==(const InstallError&) const = default;
};

}  // namespace quenmar
