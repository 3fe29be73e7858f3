#pragma once

#include "extensions/ReaderEvent.h"

#include <optional>

namespace quenmar {

// At most 50 items in a window of one second; the rest are dropped and
// counted, and the count is reported when the window has closed.
struct ReaderThrottle {
    static constexpr int perWindow = 50;

    std::optional<ReaderTime> windowStart;  // nothing: the distant past
    int sent = 0;
    long long skipped = 0;

    // Starts a new window when the current one is a second old.
    void roll(ReaderTime now, ReaderEvents& out);
    // Whether one more item may pass now.
    bool admit(ReaderTime now, ReaderEvents& out);
    // When a window holding skipped items closes, if one does.
    std::optional<ReaderTime> deadline() const;
    // Reports skipped items at once.
    void flushSkipped(ReaderEvents& out);
};

}  // namespace quenmar
