#include "model/FolderIndex.h"

#include <QDir>
#include <QFileInfo>

namespace quenmar {

QString FolderIndex::normalizePath(const QString& text, bool keepTrailingSlash)
{
    QString path = text.trimmed();
    if (path == u"~" || path.startsWith(u"~/"))
        path = QDir::homePath() + path.mid(1);
    if (!keepTrailingSlash)
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
    return path;
}

std::optional<QString> FolderIndex::existingFolder(const QString& path)
{
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;
    if (info.isDir())
        return normalizePath(path);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace quenmar
