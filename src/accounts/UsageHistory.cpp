#include "accounts/UsageHistory.h"

#include "accounts/UsageLineReader.h"
#include "core/FileText.h"
#include "core/Profile.h"
#include "platform/Log.h"
#include "platform/MainThreadContinuation.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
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

namespace {

// The history's lines in blocks, applied as they complete: what one read
// holds is a block and the start of one line, whatever the file holds.
class HistoryReader {
public:
    explicit HistoryReader(const QString& path) : m_path(path) {}

    void read(int fd, QList<UsageSample>& samples)
    {
        QByteArray block(UsageHistory::blockSize, Qt::Uninitialized);
        for (;;) {
            const ssize_t got = ::read(fd, block.data(), static_cast<size_t>(block.size()));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            take(QByteArrayView(block).first(got), samples);
        }
        if (!m_skipping && !m_line.isEmpty())
            apply(m_line, samples);
    }

private:
    void take(QByteArrayView bytes, QList<UsageSample>& samples)
    {
        while (!bytes.isEmpty()) {
            const qsizetype feed = bytes.indexOf('\n');
            const QByteArrayView piece = feed < 0 ? bytes : bytes.first(feed);
            bytes = feed < 0 ? QByteArrayView() : bytes.sliced(feed + 1);
            if (!m_skipping) {
                if (m_line.size() + piece.size() > UsageHistory::lineLimit) {
                    skipLine();
                } else if (m_line.isEmpty() && feed >= 0) {
                    apply(piece, samples);
                    continue;
                } else {
                    m_line += piece;
                }
            }
            if (feed >= 0) {
                if (!m_skipping)
                    apply(m_line, samples);
                m_line.clear();
                m_skipping = false;
            }
        }
    }

    void apply(QByteArrayView line, QList<UsageSample>& samples)
    {
        if (line.isEmpty())
            return;
        if (auto sample = m_reader.read(line))
            samples.append(std::move(*sample));
    }

    void skipLine()
    {
        m_line.clear();
        m_skipping = true;
        if (!std::exchange(m_logged, true))
            qCWarning(lcUsage, "Nutzungsverlauf: Zeile über %lld Bytes in %s übersprungen",
                      static_cast<long long>(UsageHistory::lineLimit), qUtf8Printable(m_path));
    }

    const QString& m_path;
    UsageLineReader m_reader;
    QByteArray m_line;  // the start of a line whose end is still to come
    bool m_skipping = false;
    bool m_logged = false;
};

}  // namespace

QList<UsageSample> UsageHistory::readFile(const QString& path)
{
    QList<UsageSample> samples;
    const auto fd = openRegularFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
    if (!fd)
        return samples;
    struct stat info {};
    // Room for the lines a file of this size usually holds; the list grows
    // beyond it, a damaged file reserves no more.
    if (::fstat(*fd, &info) == 0)
        samples.reserve(std::min<qsizetype>(info.st_size / typicalLine, 1 << 20));
    HistoryReader(path).read(*fd, samples);
    ::close(*fd);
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
