/*
 * Works on paths purely as text, without asking the file system whether they exist.
 */
#include "model/PathNames.h"

#include "core/FolderPath.h"

#include <QDir>

namespace quenmar {

QString lastPathComponent(const QString& path)
{
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == u'/')
        --end;
    if (end == 0)
        return path.isEmpty() ? QString() : QStringLiteral("/");
    // "/home/u//" has end 7 and slash 5, which leaves "u". Without a slash the index is -1, and
    // the name starts at 0.
    const qsizetype slash = path.lastIndexOf(u'/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

QString normalizedFolder(const QString& path)
{
    return QString::fromStdString(tidyFolderPath(path.toStdString()));
}

QString abbreviateHome(const QString& path, const QString& home)
{
    if (home.isEmpty() || home == u"/")
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The slash after home is kept, so with home "/home/al" the path "/home/al/x" becomes "~/x".
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

QString abbreviateHome(const QString& path)
{
    return abbreviateHome(path, QDir::homePath());
}

}  // namespace quenmar
