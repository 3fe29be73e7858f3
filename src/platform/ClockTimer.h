#pragma once

#include "core/Clock.h"

#include <QFuture>
#include <QObject>

#include <chrono>
#include <functional>

namespace quenmar {

// Sleeps measured on an injectable clock. The future finishes once the
// clock's monotonic time has moved on by the duration; it is cancelled when
// `context` goes first.
class ClockTimer {
public:
    static QFuture<void> sleep(const Clock& clock, std::chrono::duration<double> duration, QObject* context);

    // How often a pending sleep looks at the clock again at most; zero means
    // only when the clock says it is due. Tests whose clock moves by hand set it.
    static inline std::chrono::milliseconds recheck{0};

    // Told of each sleep as it starts, with its length, on the sleeping
    // thread. A test whose clock moves by hand learns from it that the code
    // now waits on the clock: moved any earlier, the clock would run ahead of
    // a sleep that starts only once, say, an answer has come in.
    static inline std::function<void(std::chrono::duration<double>)> onSleep;
};

}  // namespace quenmar
