/*
 * Defines the common vocabulary in which both channel readers report. They append to a
 * ReaderEvents vector supplied by the caller, so its order is the order in which things were
 * noticed.
 */
#pragma once

#include "extensions/ExtensionKill.h"
#include "extensions/ExtensionMessage.h"

#include <QStringList>

#include <chrono>
#include <variant>
#include <vector>

namespace quenmar {

// What the reader thread of an extension process hands to the main thread.
struct ReaderEvent {
    struct Violation {
        ExtensionKill kill;
        bool operator==(const Violation&) const = default;
    };
    struct Stderr {
        QStringList lines;
        bool operator==(const Stderr&) const = default;
    };
    struct Skipped {
        long long count = 0;
        bool operator==(const Skipped&) const = default;
    };
    // A line that could not be decoded but stayed within the rate limit.
    struct Garbage {
        bool operator==(const Garbage&) const = default;
    };
    // Follows the last skipped count of the log throttle.
    struct Eof {
        bool operator==(const Eof&) const = default;
    };

    std::variant<ExtensionMessage, Violation, Stderr, Skipped, Garbage, Eof> value;

    bool operator==(const ReaderEvent&) const = default;
};

using ReaderEvents = std::vector<ReaderEvent>;
using ReaderTime = std::chrono::steady_clock::time_point;

}  // namespace quenmar
