/*
 * Reads and replaces one small text file, either blocking or as a pool task. readNow() and
 * writeNow() do the work; read() and write() run the same functions through onPool(), each on its
 * own copy of the object, so the original may be gone before the task starts. Reading turns each
 * failure into an empty result, while writing first makes sure the folder exists.
 */
#include "platform/ClaudeLoginFile.h"

#include "core/AtomicFile.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

#include <QPromise>
#include <QThreadPool>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace quenmar {

namespace {

template <class T, class Work>
QFuture<T> onPool(Work work)
{
    // Shared because the task may be stored as a copyable function, while a QPromise can only be
    // moved.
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
    // Missing parents get default permissions; only the last folder is private, and mkdir sets its
    // mode at creation, so it is never open to others in between. EEXIST covers another process
    // making the folder since the check above. A folder that already exists keeps its mode.
    return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(folder, error));
}

}  // namespace

ClaudeLoginFile::ClaudeLoginFile(QString folder) : m_folder(std::move(folder)) {}

QString ClaudeLoginFile::path() const { return m_folder + u'/' + QLatin1StringView(fileName); }

std::optional<QString> ClaudeLoginFile::readNow() const
{
    const auto bytes = readRegularFile(path().toStdString(), sizeLimit);
    if (!bytes) {
        // A missing file is the ordinary state before a login, so it goes unlogged.
        if (bytes.error() != FileRefusal::missing)
            qCWarning(lcAccounts).noquote() << QStringLiteral("Anmeldedatei %1: keine Anmeldung")
                                                   .arg(refusalText(bytes.error(), sizeLimit));
        return std::nullopt;
    }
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
    // `bytes` must stay a named local, since the view only points into it.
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
