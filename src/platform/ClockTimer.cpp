/*
 * Turns a clock's deadline into a future: sleep() fixes the deadline once, and check() re-arms
 * single-shot timers until the clock has reached it. The clock is held by reference and must
 * outlive the pending sleep.
 */
#include "platform/ClockTimer.h"

#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace quenmar {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

void check(const Clock& clock, Deadline deadline, QObject* context, std::shared_ptr<QPromise<void>> promise)
{
    // Rounded up, so 0.4 ms left waits 1 ms; truncated to 0, the sleep would end early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.monotonic());
    if (left.count() <= 0) {
        promise->finish();
        return;
    }
    auto wait = left;
    if (ClockTimer::recheck.count() > 0)
        wait = std::min(wait, ClockTimer::recheck);
    // Longer waits are split; a QTimer holds a 32-bit millisecond count.
    wait = std::min(wait, std::chrono::milliseconds(24 * 3600 * 1000));
    QTimer::singleShot(wait, context, [&clock, deadline, context, promise] { check(clock, deadline, context, promise); });
}

}  // namespace

QFuture<void> ClockTimer::sleep(const Clock& clock, std::chrono::duration<double> duration, QObject* context)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // A negative duration counts as zero, and the future is then already finished on return. The
    // deadline is fixed before `onSleep` runs, so a clock moved inside that hook counts towards
    // this sleep.
    const Deadline deadline =
        clock.monotonic() + std::chrono::duration_cast<Deadline::duration>(std::max(duration, decltype(duration){0}));
    if (onSleep)
        onSleep(duration);
    check(clock, deadline, context, std::move(promise));
    return future;
}

}  // namespace quenmar
