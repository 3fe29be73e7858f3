#pragma once

namespace quenmar {

// Lets every continuation still on its way run while the application object
// lives: the pool's tasks end, and what they and earlier steps posted to the
// main thread is delivered (the objects behind it gone, it does nothing). A
// continuation dropped undelivered with the application object would fire
// with no context. For the end of `main`, before the application object goes.
void settleContinuations();

}  // namespace quenmar
