#include "platform/WaitingPools.h"

#include <QDeadlineTimer>

namespace quenmar {

namespace {

QThreadPool* makePool(int threads)
{
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    return pool;
}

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
    static QThreadPool* pool = makePool(2);
    return *pool;
}

bool poolWorkEnded(std::chrono::milliseconds limit)
{
    const QDeadlineTimer deadline(limit);
    // The global pool goes with the application object, which waited for it.
    for (QThreadPool* pool : {QThreadPool::globalInstance(), &programPool(), &keyringPool(), &userFilePool()}) {
        if (pool && !pool->waitForDone(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    return true;
}

}  // namespace quenmar
