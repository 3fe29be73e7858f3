#pragma once

#include "core/Clock.h"

#include <QFuture>
#include <QObject>

#include <chrono>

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
};

}  // namespace quenmar
