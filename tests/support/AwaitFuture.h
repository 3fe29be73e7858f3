#pragma once

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <type_traits>

namespace quenmar::test {

// Spins the main thread's event loop until the future finishes, so
// continuations bound to main-thread objects run, and returns its result
// (a default one when it did not finish in time).
template <class T>
T await(QFuture<T> future, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, static_cast<int>(limit.count()));
    EXPECT_TRUE(finished) << "the future did not finish in time";
    if constexpr (!std::is_void_v<T>) {
        // An unfinished future would block forever: the test goes on with a default.
        if (!finished || future.isCanceled())
            return T{};
        return future.result();
    }
}

}  // namespace quenmar::test
