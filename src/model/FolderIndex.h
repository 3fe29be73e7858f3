#pragma once

#include <QString>

#include <optional>

namespace quenmar {

// The folders the user works in.
class FolderIndex {
public:
    // Blanks and line breaks trimmed at both ends, a leading "~" or "~/" made
    // the home folder, and trailing slashes dropped (a lone "/" stays) unless
    // `keepTrailingSlash`. Touches no file; the result may be relative or
    // empty.
    static QString normalizePath(const QString& text, bool keepTrailingSlash = false);

    // The folder an absolute path names or lies in: a folder (or a link to
    // one) gives its normalised path, a file its parent folder; nothing for a
    // relative path or one that names nothing.
    static std::optional<QString> existingFolder(const QString& path);
};

}  // namespace quenmar
