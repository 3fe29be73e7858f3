#include "platform/ClaudeLoginFile.h"

#include "core/AtomicFile.h"
#include "platform/Log.h"

#include <QPromise>
#include <QThreadPool>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenmar {

namespace {

template <class T, class Work>
QFuture<T> onPool(Work work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

bool ensureFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    if (folder.has_parent_path())
        std::filesystem::create_directories(folder.parent_path(), error);
    return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(folder, error));
}

// Nothing when the file holds more than `limit` bytes after all (it grew
// after the size was checked) or a read fails.
std::optional<std::string> readAll(int fd, qint64 limit)
{
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
        if (static_cast<qint64>(text.size()) > limit) {
            qCWarning(lcAccounts, "Anmeldedatei größer als %lld Bytes: keine Anmeldung", static_cast<long long>(limit));
            return std::nullopt;
        }
    }
}

// Reads at most `limit` bytes of a regular file. Opening never waits (a FIFO
// without a writer) and a device or an endless file is refused before any
// read, so a hostile link cannot hang or exhaust the reader.
std::optional<std::string> readRegularFile(const std::string& path, qint64 limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            qCWarning(lcAccounts, "Anmeldedatei nicht lesbar (errno %d): keine Anmeldung", errno);
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qCWarning(lcAccounts, "Anmeldedatei ist keine gewöhnliche Datei: keine Anmeldung");
    } else if (info.st_size > limit) {
        qCWarning(lcAccounts, "Anmeldedatei größer als %lld Bytes: keine Anmeldung", static_cast<long long>(limit));
    } else {
        text = readAll(fd, limit);
    }
    ::close(fd);
    return text;
}

}  // namespace

ClaudeLoginFile::ClaudeLoginFile(QString folder) : m_folder(std::move(folder)) {}

QString ClaudeLoginFile::path() const { return m_folder + u'/' + QLatin1StringView(fileName); }

std::optional<QString> ClaudeLoginFile::readNow() const
{
    const auto bytes = readRegularFile(path().toStdString(), sizeLimit);
    if (!bytes)
        return std::nullopt;
    QString text = QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()));
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

bool ClaudeLoginFile::writeNow(const QString& text) const
{
    const std::filesystem::path folder = m_folder.toStdString();
    if (!ensureFolder(folder))
        return false;
    const QByteArray bytes = text.toUtf8();
    return writeFileAtomically(path().toStdString(), std::string_view(bytes.constData(), bytes.size())).has_value();
}

QFuture<std::optional<QString>> ClaudeLoginFile::read() const
{
    return onPool<std::optional<QString>>([file = *this] { return file.readNow(); });
}

QFuture<bool> ClaudeLoginFile::write(const QString& text) const
{
    return onPool<bool>([file = *this, text] { return file.writeNow(text); });
}

}  // namespace quenmar
