/*
 * Builds the icon from the carried PNGs, leaving out a size whose resource is absent.
 */
#include "app/ApplicationIcon.h"

#include <QFile>

namespace quenmar {

QString ApplicationIcon::pixmapPath(int size)
{
    // Both %1 places take the size: 48 gives :/icons/48x48/apps/de.ostrel.quenmar.png.
    return QStringLiteral(":/icons/%1x%1/apps/%2.png").arg(size).arg(QLatin1StringView(name));
}

QIcon ApplicationIcon::load()
{
    QIcon icon;
    for (const int size : sizes) {
        const QString path = pixmapPath(size);
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}

}  // namespace quenmar
