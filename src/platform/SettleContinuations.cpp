#include "platform/SettleContinuations.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace quenmar {

void settleContinuations()
{
    // A delivered step may start or post the next; a few rounds see a chain
    // of them through.
    for (int round = 0; round < 8; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

}  // namespace quenmar
