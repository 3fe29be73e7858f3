#pragma once

#include "extensionviews/InstallError.h"

#include <QString>

#include <expected>

namespace quenmar {

// Moves the folder `source` to the new path `target`, copying it where the
// two lie on different file systems; a half-made copy is removed again.
std::expected<void, InstallError> moveFolder(const QString& source, const QString& target);

// Removes `path` with everything below it, also where an archive left
// folders without write permission; failures are ignored.
void removeFolderTree(const QString& path);

// `what` failed on `path`, as an error carrying the system's reason.
InstallError fileError(const char* what, const QString& path, const QString& reason);

}  // namespace quenmar
