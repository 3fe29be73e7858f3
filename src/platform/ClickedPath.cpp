/*
 * Decides what a token clicked in a terminal refers to and whether the result is text.
 * resolveClickedPath() tries a link first, then existing paths; isTextFile() judges by name before
 * it looks at content.
 */
#include "platform/ClickedPath.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace quenmar {

namespace {

QString expandHome(const QString& candidate, const QString& homeFolder)
{
    // "~/a" with the home "/home/x" becomes "/home/x/a"; "~name/a" stays as it is and is later
    // taken as relative.
    if (candidate == u"~" || candidate.startsWith(u"~/"))
        return homeFolder + candidate.mid(1);
    return candidate;
}

// Drops "." components, resolves "..", collapses doubled slashes and drops a
// trailing slash.
QString standardised(const QString& path)
{
    return QDir::cleanPath(path);
}

}  // namespace

bool isLinkToken(const QString& token)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://|mailto:|tel:|file:)"));
    return scheme.match(token).hasMatch();
}

ClickedPath resolveClickedPath(const QString& token, const QString& baseFolder, const QString& homeFolder)
{
    static const QRegularExpression lineAndColumn(QStringLiteral(":[0-9]+(?::[0-9]+)?$"));
    if (isLinkToken(token))
        return {ClickedPath::Kind::link, token, false};

    // The whole token is tried first, so a file really named "a:12" wins over "a".
    // "src/a.cpp:12:5" gives the second candidate "src/a.cpp"; the position itself is not
    // returned.
    QStringList candidates{token};
    if (const auto match = lineAndColumn.match(token); match.hasMatch())
        candidates.append(token.left(match.capturedStart()));

    for (const QString& candidate : candidates) {
        const QString expanded = expandHome(candidate, homeFolder);
        const QString absolute = expanded.startsWith(u'/') ? expanded : baseFolder + u'/' + expanded;
        const QString path = standardised(absolute);
        const QFileInfo info(path);
        if (info.exists())
            return {ClickedPath::Kind::file, path, info.isDir()};
    }
    return {};
}

bool isTextFile(const QString& path, bool isFolder)
{
    if (isFolder)
        return true;
    static const QMimeDatabase mimeTypes;
    // Goes by the extension alone, without reading content. An SVG is therefore refused as an
    // image although it is text; an unknown extension falls through to the byte check.
    const QMimeType byName = mimeTypes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (byName.isValid() && !byName.isDefault() &&
        (byName.name().startsWith(u"image/") || byName.inherits(QStringLiteral("image/*"))))
        return false;
    // Clicked in a terminal, on the main thread: a FIFO or a device must
    // not be opened, let alone read.
    QFile file;
    // Only a non-regular file makes a refusal answer false; any other refusal, such as a missing
    // file, counts as text.
    if (const auto opened = openRegularFile(file, path); !opened)
        return opened.error() != FileRefusal::notRegular;
    const QByteArray head = file.read(8192);
    // An empty file is text. UTF-16 text with Latin letters is not, as it contains zero bytes.
    return !head.contains('\0');
}

}  // namespace quenmar
