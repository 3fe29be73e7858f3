#pragma once

#include "newsession/QuickStartCandidate.h"

#include <QList>

namespace quenmar {

// The candidates ranked against an idea by their names, and how well the
// best one matched.
struct QuickStartMatch {
    QList<QuickStartCandidate> ranked;
    // 0, 1 or 2; 0 for an empty list.
    int topStrength = 0;
    // Exactly one candidate matched by name in full.
    bool confident = false;

    bool operator==(const QuickStartMatch&) const = default;
};

}  // namespace quenmar
