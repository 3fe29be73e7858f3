#include "accounts/UsageHistory.h"

#include "core/FileText.h"
#include "core/Profile.h"
#include "platform/MainThreadContinuation.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <utility>

#include <fcntl.h>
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
    const int fd = ::open(m_path.toStdString().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    ::close(fd);
}

QList<UsageSample> UsageHistory::readFile(const QString& path)
{
    QList<UsageSample> samples;
    const auto text = readFileText(path.toStdString());
    if (!text)
        return samples;
    const QByteArray bytes = QByteArray::fromRawData(text->data(), static_cast<qsizetype>(text->size()));
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        if (auto sample = UsageSample::fromJson(line))
            samples.append(std::move(*sample));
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
