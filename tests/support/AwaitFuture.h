#pragma once

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace quenmar::test {

// Spins the main thread's event loop until the future finishes, so
// continuations bound to main-thread objects run, and returns its result.
template <class T>
T await(QFuture<T> future, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, static_cast<int>(limit.count())))
        << "the future did not finish in time";
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

}  // namespace quenmar::test
