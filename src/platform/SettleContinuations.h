#pragma once

#include <QDeadlineTimer>

namespace quenmar {

// Lets every continuation still on its way run while the application object
// lives: the pool's tasks end, and what they and earlier steps posted to the
// main thread is delivered (the objects behind it gone, it does nothing). A
// continuation dropped undelivered with the application object would fire
// with no context. For the end of `main`, before the application object goes.
// False when the pool's work has not ended by `deadline`; the process then
// has to end without waiting for it.
bool settleContinuations(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

}  // namespace quenmar
