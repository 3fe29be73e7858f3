#include "model/SettingsFile.h"

#include "core/AtomicFile.h"
#include "core/PrivateFolder.h"
#include "model/JSONFile.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenmar {

namespace {

SettingsFile::Stamp stampOf(const struct stat& info)
{
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino), static_cast<qint64>(info.st_size),
            static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

// A link (a dotfiles folder, say) stays a link: the file it leads to is
// the one replaced.
std::filesystem::path writeTarget(const QString& path)
{
    const std::filesystem::path given = QFile::encodeName(path).toStdString();
    std::error_code error;
    if (!std::filesystem::is_symlink(given, error))
        return given;
    const std::filesystem::path target = std::filesystem::weakly_canonical(given, error);
    return error ? given : target;
}

// Whether `basis` is still what the path holds: the same file, unchanged,
// or still nothing.
bool stillAt(const std::filesystem::path& target, const SettingsFile::Found& basis)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return errno == ENOENT && basis.missing();
    return basis.stamp && stampOf(info) == *basis.stamp;
}

mode_t modeOf(const SettingsFile::Found& basis)
{
    struct stat info {};
    if (basis.file && ::fstat(basis.file->handle(), &info) == 0)
        return info.st_mode & 0777;
    return 0600;
}

// Writes all of `bytes` to the open descriptor and syncs it; the
// descriptor stays open.
bool writeSynced(int fd, const QByteArray& bytes)
{
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return false;
    return out.write(bytes) == bytes.size() && ::fsync(fd) == 0;
}

using Outcome = SettingsFile::Replaced::Outcome;

// Puts the new file where there was none, never over one that appeared.
Outcome placeNew(const std::filesystem::path& temporary, const std::filesystem::path& target)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Outcome::written;
    if (errno == EEXIST)
        return Outcome::moved;
    if (errno != EINVAL && errno != ENOSYS)
        return Outcome::failed;
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? Outcome::written : Outcome::failed;
}

}  // namespace

bool SettingsFile::Found::sameAs(const Found& other) const
{
    if (missing() || other.missing())
        return missing() == other.missing();
    return stamp && other.stamp && stamp->sameFile(*other.stamp) && refusal == other.refusal && bytes == other.bytes;
}

SettingsFile::SettingsFile(QString path, qint64 sizeLimit) : m_path(std::move(path)), m_sizeLimit(sizeLimit) {}

SettingsFile::Found SettingsFile::read() const
{
    auto file = std::make_shared<QFile>();
    if (const auto opened = openRegularFile(*file, m_path); !opened)
        return Found{opened.error(), {}, {}, {}};
    return readOpened(std::move(file));
}

SettingsFile::Found SettingsFile::readAgain(const Found& found) const
{
    return found.file ? readOpened(found.file) : found;
}

SettingsFile::Found SettingsFile::readOpened(std::shared_ptr<QFile> file) const
{
    Found found{{}, {}, {}, file};
    struct stat info {};
    if (::fstat(file->handle(), &info) != 0 || !file->seek(0)) {
        found.refusal = FileRefusal::unreadable;
        return found;
    }
    found.stamp = stampOf(info);
    if (info.st_size > m_sizeLimit) {
        found.refusal = FileRefusal::tooLarge;
        return found;
    }
    // One byte more tells a file that grew past the limit while it was read.
    found.bytes = file->read(m_sizeLimit + 1);
    if (file->error() != QFileDevice::NoError)
        found.refusal = FileRefusal::unreadable;
    else if (found.bytes.size() > m_sizeLimit)
        found.refusal = FileRefusal::tooLarge;
    if (found.refusal)
        found.bytes.clear();
    return found;
}

SettingsFile::Replaced SettingsFile::replace(const QByteArray& text, const Found& basis) const
{
    const std::filesystem::path target = writeTarget(m_path);
    const std::filesystem::path folder = target.parent_path();
    (void)createPrivateFolders(folder);
    std::string temporary = (folder / ("." + target.filename().string() + ".new-XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    Replaced replaced;
    if (fd < 0) {
        replaced.error = errno;
        return replaced;
    }
    const mode_t mode = modeOf(basis);
    if (!((mode == 0600 || ::fchmod(fd, mode) == 0) && writeSynced(fd, text))) {
        replaced.error = errno;
    } else {
        // The last look before the rename: a file changed since it was read
        // is read again, not replaced.
        if (!stillAt(target, basis))
            replaced.outcome = Outcome::moved;
        else if (basis.missing())
            replaced.outcome = placeNew(temporary, target);
        else
            replaced = exchange(QString::fromStdString(temporary), QString::fromStdString(target.string()));
    }
    struct stat info {};
    if (replaced.outcome == Outcome::written && ::fstat(fd, &info) == 0)
        replaced.stamp = stampOf(info);
    ::close(fd);
    if (replaced.outcome == Outcome::written)
        syncFolder(folder);
    else
        ::unlink(temporary.c_str());
    if (replaced.outcome == Outcome::failed && replaced.error == 0)
        replaced.error = errno;
    return replaced;
}

// Swaps the new file and the one at the path, so the temporary name then
// holds exactly what was there: a file put there at the last moment is not
// lost but handed back. Where the file system cannot swap, a plain rename.
SettingsFile::Replaced SettingsFile::exchange(const QString& temporary, const QString& target) const
{
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(target);
    Replaced replaced;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT)
            replaced.outcome = Outcome::moved;
        else if ((errno == EINVAL || errno == ENOSYS) && ::rename(from.constData(), to.constData()) == 0)
            replaced.outcome = Outcome::written;
        return replaced;
    }
    replaced.outcome = Outcome::written;
    auto file = std::make_shared<QFile>();
    const auto opened = openRegularFile(*file, temporary);
    if (!opened && opened.error() == FileRefusal::missing)
        return replaced;
    replaced.displacedRefusal = opened ? FileRefusal::unreadable : opened.error();
    if (opened) {
        Found displaced = readOpened(std::move(file));
        if (!displaced.refusal) {
            ::unlink(from.constData());
            replaced.displaced = std::move(displaced);
            return replaced;
        }
        replaced.displacedRefusal = *displaced.refusal;
    }
    // Not a file that can be taken: it stays whole under a name of its own.
    replaced.displacedAside = JSONFile::quarantineCorruptFile(temporary, m_path);
    return replaced;
}

std::optional<QString> SettingsFile::setAside() const
{
    return JSONFile::quarantineCorruptFile(m_path);
}

std::optional<QString> SettingsFile::setAsideCopy(const QByteArray& bytes) const
{
    // Far beyond any real day, as for a file moved aside.
    constexpr int attempts = 1000;
    for (int number = 1; number <= attempts; ++number) {
        const QString aside = JSONFile::quarantinePath(m_path, number);
        const int fd = ::open(QFile::encodeName(aside).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return std::nullopt;
        const bool written = writeSynced(fd, bytes);
        ::close(fd);
        if (written)
            return aside;
        ::unlink(QFile::encodeName(aside).constData());
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quenmar
