#pragma once

#include "history/HistorySession.h"

#include <QString>

#include <optional>

namespace quenmar {

// One result of the history search.
struct HistoryHit {
    HistorySession session;
    // An excerpt of the first prompt that holds the search term; none for
    // an empty query, a loose match, or a term found outside the prompts.
    std::optional<QString> snippet;

    bool operator==(const HistoryHit&) const = default;
};

}  // namespace quenmar
