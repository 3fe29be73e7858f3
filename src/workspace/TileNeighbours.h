#pragma once

#include "workspace/Direction.h"

#include <QList>
#include <QRectF>

#include <optional>

namespace quenmar {

// How a candidate tile lies beyond the current one in a direction; ordered
// so that the smaller value is the better neighbour.
struct DirectionalDistance {
    bool noOverlap = false;  // shares nothing with the current tile across the direction
    double distance = 0;
    double negatedOverlap = 0;

    auto operator<=>(const DirectionalDistance&) const = default;
};

// Nothing when the candidate does not lie beyond the current tile (with a
// tolerance of one point).
std::optional<DirectionalDistance> directionalDistance(Direction direction, const QRectF& candidate,
                                                       const QRectF& current);

// The tile next to tile `current` in `direction`: overlapping tiles first,
// then the nearest, then the widest overlap, then the lowest index.
std::optional<int> neighbourIndex(int current, const QList<QRectF>& frames, Direction direction);

}  // namespace quenmar
