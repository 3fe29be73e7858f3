/*
 * Reads files through a descriptor that the path overload of `openRegularFile` has already
 * checked, so check and reading concern the same file. `readRegularFile` opens through the `QFile`
 * overload and then reads in chunks, holding the limit at each step. Failures travel up as a
 * `FileRefusal`, which `refusalText` turns into words.
 */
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
        // Whole MiB, rounded down: 5242880 gives "5 MiB", 1572864 gives "1 MiB", and 1048575 is
        // still told in bytes.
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
    // On success `file` owns the descriptor and closes it; on failure it is still ours to close.
    if (!file.open(*fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(*fd);
        return std::unexpected(FileRefusal::unreadable);
    }
    return {};
}

std::expected<QByteArray, FileRefusal> readRegularFile(const QString& path, std::int64_t limit)
{
    QFile file;
    if (const auto opened = openRegularFile(file, path); !opened)
        return std::unexpected(opened.error());
    // Spares reading a file already known to be too large; the reported size can be outdated, so
    // the loop checks again.
    if (file.size() > limit)
        return std::unexpected(FileRefusal::tooLarge);
    QByteArray bytes;
    bytes.reserve(file.size());
    char chunk[65536];
    for (;;) {
        const qint64 count = file.read(chunk, sizeof chunk);
        if (count < 0)
            return std::unexpected(FileRefusal::unreadable);
        if (count == 0)
            return bytes;
        // Checked before appending: with a limit of 100000, chunks of 65536 and 40000 bytes make
        // 105536 and are refused; exactly 100000 passes.
        if (bytes.size() + count > limit)
            return std::unexpected(FileRefusal::tooLarge);
        bytes.append(chunk, count);
    }
}

}  // namespace quenmar
