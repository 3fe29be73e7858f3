#pragma once

#include "core/Error.h"

#include <QString>

namespace quenmar {

// Hands files, folders and links to the desktop: the program the user chose
// for their kind opens them, not as our child.
class Opener {
public:
    // A file, folder or URL with its default application (`xdg-open`); the
    // target reaches it as one word, never read as an option.
    static Result<void> open(const QString& target);
    // The folder in the file manager (its ShowFolders call on the session
    // bus), else with the folder's default application.
    static void showFolder(const QString& folder);
};

}  // namespace quenmar
