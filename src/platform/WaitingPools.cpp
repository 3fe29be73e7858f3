#include "platform/WaitingPools.h"

#include "platform/Localized.h"

#include <QDeadlineTimer>

#include <atomic>

namespace quenmar {

namespace {

QThreadPool* makePool(int threads)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    return pool;
}

std::atomic<int> userReads{0};

const char* const busyText = QT_TR_NOOP("Quenmar ist beschäftigt: %1 Dateien werden noch gelesen (hängt ein "
                                        "Laufwerk?). Später noch einmal versuchen.");

}  // namespace

QThreadPool& programPool()
{
    static QThreadPool* pool = makePool(16);
    return *pool;
}

QThreadPool& keyringPool()
{
    static QThreadPool* pool = makePool(4);
    return *pool;
}

QThreadPool& userFilePool()
{
    // Half of the reads run, the rest wait behind them: two stalled reads
    // still leave two threads for the files that answer.
    static QThreadPool* pool = makePool(userFileReads / 2);
    return *pool;
}

bool startUserFileRead(std::function<void()> read)
{
    if (userReads.fetch_add(1) >= userFileReads) {
        userReads.fetch_sub(1);
        return false;
    }
    userFilePool().start([read = std::move(read)] {
        read();
        userReads.fetch_sub(1);
    });
    return true;
}

int userFileReadsUnderWay()
{
    return userReads.load();
}

QString userFilesBusyText()
{
    return localized(busyText).arg(userFileReads);
}

std::string userFilesBusyGerman()
{
    return QString::fromUtf8(busyText).arg(userFileReads).toStdString();
}

bool poolWorkEnded(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    // The global pool goes with the application object, which waited for it.
    for (QThreadPool* pool : {QThreadPool::globalInstance(), &programPool(), &keyringPool()}) {
        if (pool && !pool->waitForDone(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    return userFileReadsUnderWay() == 0;
}

}  // namespace quenmar
