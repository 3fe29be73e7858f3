#pragma once

#include <cstdint>
#include <optional>

namespace quenmar {

// When the process `pid` started, in seconds since 1970 (to the kernel's
// clock tick); nothing when it does not run or cannot be inspected.
std::optional<double> processStartTime(std::int64_t pid);

}  // namespace quenmar
