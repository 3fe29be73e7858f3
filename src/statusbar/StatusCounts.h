#pragma once

namespace quenmar {

// How many sessions are in each state, as the status bar and the summaries
// count them.
struct StatusCounts {
    int running = 0;   // working
    int waiting = 0;   // waiting for the user
    int idle = 0;      // finished
    int error = 0;     // failed
    int detached = 0;  // without a terminal

    int total() const { return running + waiting + idle + error + detached; }
    bool operator==(const StatusCounts&) const = default;
};

}  // namespace quenmar
