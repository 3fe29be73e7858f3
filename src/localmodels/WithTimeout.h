#pragma once

#include "core/Clock.h"
#include "localmodels/LocalModelError.h"
#include "platform/ClockTimer.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <memory>

namespace quenmar {

// Races `operation` against a limit of `seconds` on `clock`: whichever ends
// first decides, and the loser is cancelled (a cancelled request is aborted).
// The limit passing first fails with LocalModelError::timeout; a cancelled
// operation fails with CancelledFailure. Runs on `context`'s thread; when
// `context` goes first, the race ends as cancelled.
template <class T>
QFuture<LocalResult<T>> withTimeout(const Clock& clock, double seconds, QFuture<LocalResult<T>> operation,
                                    QObject* context)
{
    struct Race {
        QPromise<LocalResult<T>> promise;
        QFuture<LocalResult<T>> operation;
        QFuture<void> limit;
        bool settled = false;

        void settle(LocalResult<T> result)
        {
            if (settled)
                return;
            settled = true;
            operation.cancel();
            limit.cancel();
            promise.addResult(std::move(result));
            promise.finish();
        }
    };
    auto race = std::make_shared<Race>();
    race->operation = operation;
    QFuture<LocalResult<T>> future = race->promise.future();
    race->promise.start();
    race->limit = ClockTimer::sleep(clock, std::chrono::duration<double>(seconds), context);

    auto* answer = new QFutureWatcher<LocalResult<T>>(context);
    QObject::connect(answer, &QFutureWatcherBase::finished, context, [race, answer] {
        answer->deleteLater();
        if (race->operation.isCanceled() || race->operation.resultCount() == 0)
            race->settle(std::unexpected(LocalFailure(CancelledFailure{})));
        else
            race->settle(race->operation.result());
    });
    answer->setFuture(operation);

    auto* limit = new QFutureWatcher<void>(context);
    QObject::connect(limit, &QFutureWatcherBase::finished, context, [race, limit] {
        limit->deleteLater();
        if (race->limit.isCanceled())
            race->settle(std::unexpected(LocalFailure(CancelledFailure{})));
        else
            race->settle(std::unexpected(LocalFailure(LocalModelError::timeout())));
    });
    limit->setFuture(race->limit);
    // Whoever wins, the other side is ended; a caller giving up ends both.
    auto* caller = new QFutureWatcher<LocalResult<T>>(context);
    QObject::connect(caller, &QFutureWatcherBase::canceled, context,
                     [race] { race->settle(std::unexpected(LocalFailure(CancelledFailure{}))); });
    QObject::connect(caller, &QFutureWatcherBase::finished, caller, &QObject::deleteLater);
    caller->setFuture(future);
    return future;
}

}  // namespace quenmar
