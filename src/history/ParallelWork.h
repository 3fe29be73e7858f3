#pragma once

#include <QThreadPool>

#include <cstddef>
#include <functional>

namespace quenmar {

// Runs job(0) … job(count - 1) on the calling thread and on as many idle
// threads of `pool` as there are, and returns when all have run. The caller
// works too, so this never waits for a thread the pool cannot give, even
// when called from a task of the same pool.
void runInParallel(QThreadPool& pool, std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace quenmar
