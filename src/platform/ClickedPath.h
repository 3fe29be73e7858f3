#pragma once

#include <QString>

namespace quenmar {

// What a token clicked in a terminal means: a link to open, an existing file
// or folder, or nothing.
struct ClickedPath {
    enum class Kind { link, file, none };
    Kind kind = Kind::none;
    QString text;  // the link unchanged, or the standardised absolute path
    bool isFolder = false;

    bool operator==(const ClickedPath&) const = default;
};

ClickedPath resolveClickedPath(const QString& token, const QString& baseFolder, const QString& homeFolder);

// Whether a token is a link: it begins with a scheme ("https://", "mailto:" …).
bool isLinkToken(const QString& token);

// Whether a path should open in the editor rather than the default application:
// folders and files without a zero byte in their first 8192 bytes, never images,
// FIFOs or devices.
bool isTextFile(const QString& path, bool isFolder);

}  // namespace quenmar
