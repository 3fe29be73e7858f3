#pragma once

#include "workspace/TileHitRegion.h"

#include <QString>

#include <optional>

namespace quenmar {

// The answer of a workspace hit test: the region and the session it belongs
// to, which is missing only over empty space.
struct TileHit {
    std::optional<QString> key;
    TileHitRegion region = TileHitRegion::none;

    bool operator==(const TileHit&) const = default;
};

}  // namespace quenmar
