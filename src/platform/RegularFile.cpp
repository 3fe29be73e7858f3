#include "platform/RegularFile.h"

#include "platform/Localized.h"

#include <QFile>

#include <unistd.h>

namespace quenmar {

QString refusalText(FileRefusal refusal, std::int64_t limit)
{
    switch (refusal) {
    case FileRefusal::missing:
        return localized("nicht vorhanden");
    case FileRefusal::notRegular:
        return localized("keine gewöhnliche Datei");
    case FileRefusal::tooLarge:
        if (limit >= (1 << 20))
            return localized("größer als %1 MiB").arg(limit >> 20);
        return localized("größer als %1 Bytes").arg(limit);
    case FileRefusal::unreadable:
        return localized("nicht lesbar");
    }
    return {};
}

std::expected<void, FileRefusal> openRegularFile(QFile& file, const QString& path)
{
    const auto fd = openRegularFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
    if (!fd)
        return std::unexpected(fd.error());
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return std::unexpected(FileRefusal::unreadable);
    }
    return {};
}

}  // namespace quenmar
