#pragma once

#include <QPainterPath>
#include <QRectF>

#include <optional>

namespace quenmar {

// The clip of a tile (in its own coordinates, even-odd) whose top-left point
// lies in the piece that the window's rounded corner at the workspace's
// origin cuts away; nothing when the rounding does not reach the tile.
std::optional<QPainterPath> moduleCornerMask(const QRectF& tile, double scale);

}  // namespace quenmar
