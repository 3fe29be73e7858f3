#pragma once

#include <QString>

#include <cstdint>

namespace quenmar {

// A download's state as the server last reported it; "success" at the end.
struct PullProgress {
    QString status;
    std::int64_t completed = 0;
    std::int64_t total = 0;  // 0 when the server did not tell

    bool operator==(const PullProgress&) const = default;
};

}  // namespace quenmar
