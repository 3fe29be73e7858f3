#include "platform/SettleContinuations.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace quenmar {

bool settleContinuations(QDeadlineTimer deadline)
{
    // A delivered step may start or post the next; a few rounds see a chain
    // of them through.
    for (int round = 0; round < 8; ++round) {
        if (!QThreadPool::globalInstance()->waitForDone(static_cast<int>(deadline.remainingTime())))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return true;
}

}  // namespace quenmar
