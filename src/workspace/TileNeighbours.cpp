/*
 * Finds the tile that a step in a direction leads to. neighbourIndex measures the other tiles
 * against the current one with directionalDistance and keeps the smallest result, so the field
 * order of DirectionalDistance is the ranking. Without a qualifying tile the answer is empty.
 */
#include "workspace/TileNeighbours.h"

#include <algorithm>

namespace quenmar {

std::optional<DirectionalDistance> directionalDistance(Direction direction, const QRectF& candidate,
                                                       const QRectF& current)
{
    constexpr double tolerance = 1;
    // The length both spans share, negative when they lie apart: 0 to 100 against 110 to 200 gives
    // −10.
    const double acrossY = std::min(candidate.bottom(), current.bottom()) - std::max(candidate.top(), current.top());
    const double acrossX = std::min(candidate.right(), current.right()) - std::max(candidate.left(), current.left());

    bool qualifies = false;
    double distance = 0;
    double overlap = 0;
    switch (direction) {
    case Direction::left:
        qualifies = candidate.right() <= current.left() + tolerance;
        distance = current.left() - candidate.right();
        overlap = acrossY;
        break;
    case Direction::right:
        qualifies = candidate.left() >= current.right() - tolerance;
        distance = candidate.left() - current.right();
        overlap = acrossY;
        break;
    case Direction::up:
        qualifies = candidate.bottom() <= current.top() + tolerance;
        distance = current.top() - candidate.bottom();
        overlap = acrossX;
        break;
    case Direction::down:
        qualifies = candidate.top() >= current.bottom() - tolerance;
        distance = candidate.top() - current.bottom();
        overlap = acrossX;
        break;
    }
    if (!qualifies)
        return std::nullopt;
    // The overlap is negated because smaller wins: 80 shared points become −80 and beat −30. Tiles
    // that merely touch, with an overlap of 0, count as not overlapping.
    return DirectionalDistance{overlap <= 0, distance, -overlap};
}

std::optional<int> neighbourIndex(int current, const QList<QRectF>& frames, Direction direction)
{
    if (current < 0 || current >= frames.size())
        return std::nullopt;
    std::optional<int> best;
    std::optional<DirectionalDistance> bestDistance;
    for (int i = 0; i < frames.size(); ++i) {
        if (i == current)
            continue;
        const auto distance = directionalDistance(direction, frames[i], frames[current]);
        // Strictly smaller, so a later tile that ties does not displace an earlier one.
        if (distance && (!bestDistance || *distance < *bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace quenmar
