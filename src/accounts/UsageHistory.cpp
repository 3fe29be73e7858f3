#include "accounts/UsageHistory.h"

#include "accounts/UsageLineReader.h"
#include "core/Profile.h"
#include "platform/MainThreadContinuation.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenmar {

UsageHistory::UsageHistory(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

UsageHistory& UsageHistory::shared()
{
    static UsageHistory* history = [] {
        const auto& folder = Profile::currentDataFolder();
        const std::filesystem::path base = folder ? *folder : Profile::current().dataFolder();
        return new UsageHistory(QString::fromStdString((base / fileName).string()));
    }();
    return *history;
}

void UsageHistory::append(const UsageSample& sample)
{
    if (!sample.session && !sample.weekly && !sample.fable)
        return;
    if (m_loaded)
        m_loaded->append(sample);
    const QByteArray line = sample.toJsonLine() + '\n';
    // Append and create, never truncate: an existing history is never replaced.
    // Opening never waits (a FIFO without a reader), and only a regular file
    // takes the line.
    const int fd =
        ::open(m_path.toStdString().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    ::close(fd);
}

QList<UsageSample> UsageHistory::readFile(const QString& path)
{
    QList<UsageSample> samples;
    QFile file;
    if (!openRegularFile(file, path))
        return samples;
    // Read in one piece and walk the lines in place: a year of samples is
    // some hundred thousand lines, and copying each one, or growing the
    // list sample by sample, cost as much as reading the file.
    const QByteArray bytes = file.readAll();
    samples.reserve(bytes.count('\n') + 1);
    UsageLineReader reader;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (end > start) {
            if (auto sample = reader.read(QByteArrayView(bytes).sliced(start, end - start)))
                samples.append(std::move(*sample));
        }
        start = end + 1;
    }
    return samples;
}

QFuture<QList<UsageSample>> UsageHistory::load()
{
    if (m_loaded)
        return QtFuture::makeReadyFuture(*m_loaded);
    return QtConcurrent::run([path = m_path] { return readFile(path); })
        .then(mainThreadContext(), whileAlive(this, [this](const QList<UsageSample>& read) {
            // Two loads may overlap: the first to finish decides.
            if (!m_loaded)
                m_loaded = read;
            return *m_loaded;
        }));
}

}  // namespace quenmar
